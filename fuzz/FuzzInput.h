#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Most fuzz inputs are turned into hex digits octet by octet, so that the fuzzer shapes the PDU's octets
// directly; an input whose first byte is even is passed as raw text, for everything a hex reader must
// survive.
inline std::string PduTextFromFuzzInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return {};
    if ((data[0] & 1) == 0)
        return std::string(reinterpret_cast<const char*>(data + 1), size - 1);
    const char* digits = (data[0] & 2) ? "0123456789abcdef" : "0123456789ABCDEF";
    std::string text;
    text.reserve(2 * size);
    for (std::size_t i = 1; i < size; ++i) {
        text.push_back(digits[data[i] >> 4]);
        text.push_back(digits[data[i] & 0xF]);
    }
    return text;
}
