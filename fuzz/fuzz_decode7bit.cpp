// Any hex text and septet count: text and a flag, never a crash.
#include "FuzzInput.h"
#include "pdu/GsmText.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const unsigned skip = data[0] % 16;
    const unsigned septets = data[1];
    const std::string hex = PduTextFromFuzzInput(data + 2, size - 2);
    std::string text;
    vexlor::Decode7bitText(hex, septets, text);
    vexlor::Decode7bitText(hex, skip, septets, text);
    return 0;
}
