// Modem output of any shape through the answer readers, the memory listing readers and the result-line
// splitter: a value, never a crash.
#include "link/ModemAnswers.h"
#include "link/ModemMemoryLines.h"
#include "link/ResultLines.h"
#include "link/UnsolicitedLines.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Runs one input, byte for byte, through each reader in turn and traps when a result breaks a
// bound: extracted text may not be longer than the input, a listed index may not be negative, and
// a message read as number 3 must keep that number. The splitter works on its own copy, because
// the buffer and the pending byte are carried from call to call until NextResultLine returns
// false. A send reference must convert with std::stoi and stay within 256, so text that is no
// number throws and ends the run too.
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
    for (const vexlor::MemoryMessage& message : vexlor::ParseMessageListing(input))
        if (message.index < 0 || message.pdu.size() > input.size())
            __builtin_trap();
    vexlor::MemoryMessage read;
    if (vexlor::ParseReadMessage(input, 3, read) && (read.index != 3 || read.pdu.size() > input.size()))
        __builtin_trap();
    std::string memory;
    int index = -1;
    if (vexlor::ParseNewMessageIndication(input, memory, index) && index < 0)
        __builtin_trap();
    return 0;
}
