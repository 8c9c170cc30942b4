#include "lists/NumberRule.h"

#include <cctype>
#include <cstdint>
#include <limits>

namespace vexlor {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

bool ValidHex(std::string_view digits) {
    if (digits.empty())
        return false;
    std::size_t significant = 0;
    for (const char c : digits) {
        if (!IsHexDigit(c))
            return false;
        if (significant > 0 || c != '0')
            ++significant;
    }
    return significant <= 16;
}

bool ValidDecimal(std::string_view digits, bool negative) {
    if (digits.empty())
        return false;
    const std::uint64_t limit = negative
                                    ? std::uint64_t{1} << 63
                                    : static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (!IsDigit(c))
            return false;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (limit - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

} // namespace

bool IsValidListNumber(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    const std::string_view rest = text.substr(at);
    if (!rest.empty() && rest[0] == '$')
        return ValidHex(rest.substr(1));
    if (!rest.empty() && (rest[0] == 'x' || rest[0] == 'X'))
        return ValidHex(rest.substr(1));
    if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X'))
        return ValidHex(rest.substr(2));
    return ValidDecimal(rest, negative);
}

} // namespace vexlor
