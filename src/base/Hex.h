#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Hex-form helpers shared by the builders and parsers: two digits per octet, upper case when written,
// either case when read.
namespace vexlor::hex {

inline constexpr char kDigits[] = "0123456789ABCDEF";

inline constexpr std::array<std::int8_t, 256> kValues = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    for (int i = 0; i < 10; ++i)
        values['0' + i] = static_cast<std::int8_t>(i);
    for (int i = 0; i < 6; ++i) {
        values['A' + i] = static_cast<std::int8_t>(10 + i);
        values['a' + i] = static_cast<std::int8_t>(10 + i);
    }
    return values;
}();

// -1 for a character that is not a hex digit.
inline int DigitValue(char c) {
    return kValues[static_cast<unsigned char>(c)];
}

// A non-hex character counts as 0.
inline unsigned DigitOrZero(char c) {
    const int value = DigitValue(c);
    return value < 0 ? 0u : static_cast<unsigned>(value);
}

// Octet number `index` of the hex form; the caller checks that both digits exist.
inline std::uint8_t OctetAt(std::string_view hex, std::size_t index) {
    return static_cast<std::uint8_t>(DigitOrZero(hex[2 * index]) << 4 | DigitOrZero(hex[2 * index + 1]));
}

inline void AppendOctet(std::string& out, unsigned octet) {
    out.push_back(kDigits[(octet >> 4) & 0xF]);
    out.push_back(kDigits[octet & 0xF]);
}

inline void AppendUnit(std::string& out, unsigned unit) {
    AppendOctet(out, (unit >> 8) & 0xFF);
    AppendOctet(out, unit & 0xFF);
}

} // namespace vexlor::hex
