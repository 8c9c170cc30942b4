// Modem output of any shape through the answer readers and the result-line splitter: a value, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "link/ModemAnswers.h"
#include "link/ResultLines.h"
#include "link/UnsolicitedLines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const vexlor::SignalReading signal = vexlor::PowerLevel(input);
    (void)vexlor::ShowSignalLevel(signal.rssi, signal.ber);
    const std::string imei = vexlor::ExtractImei(input);
    if (imei.size() > input.size())
        __builtin_trap();
    const std::string stripped = vexlor::StripUnsolicitedLines(input);
    if (stripped.size() > input.size())
        __builtin_trap();

    std::string buffer = input;
    std::uint8_t pending = 0;
    vexlor::ResultLineKind kind{};
    std::string text;
    while (vexlor::NextResultLine(buffer, pending, kind, text)) {
        if (kind == vexlor::ResultLineKind::SendReference && std::stoi(text) > 256)
            __builtin_trap();
    }
    buffer = input;
    pending = 0;
    while (vexlor::NextResultLine(buffer, pending, text)) {
    }
    return 0;
}
