/*
 * Rewrites phone numbers held as text: ValidNumber edits one in place for dialling, while
 * PrettyNumber returns a grouped copy for display and hands back unchanged what does not parse as
 * an integer.
 */
#include "pdu/PhoneNumber.h"

#include <charconv>
#include <cstdint>

namespace vexlor {
namespace {

// A decimal integer with an optional sign, within the signed 64-bit range.
bool IsDecimalInteger(const std::string& text, std::int64_t& value) {
    std::size_t start = 0;
    if (!text.empty() && text[0] == '+')
        start = 1;
    // from_chars takes a minus but no plus, so without this test "+-5" would pass as a number.
    if (start < text.size() && text[start] == '-' && start == 1)
        return false;
    const char* begin = text.data() + start;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(begin, end, value);
    // Trailing characters, an empty text and a value beyond 64 bits are all refused.
    return error == std::errc{} && ptr == end && begin != end;
}

} // namespace

void ValidNumber(std::string& number) {
    if (!number.empty() && number[0] == '+')
        number.erase(0, 1);
    // The length is tested after the plus is gone, so "+81234567890" also becomes "71234567890".
    if (number.size() == 11 && number[0] == '8')
        number[0] = '7';
}

std::string PrettyNumber(const std::string& number) {
    std::int64_t value = 0;
    if (!IsDecimalInteger(number, value) || value == -1)
        return number;
    std::string result;
    result.reserve(number.size() + 4);
    const std::size_t size = number.size();
    for (std::size_t fromEnd = 1; fromEnd <= size; ++fromEnd) {
        result.insert(result.begin(), number[size - fromEnd]);
        const bool groupEnds = fromEnd == 2 || fromEnd == 4 || fromEnd == 7 || fromEnd == 10;
        // No dash goes before the first character: "1234567" gives "123-45-67".
        if (groupEnds && fromEnd < size)
            result.insert(result.begin(), '-');
    }
    return result;
}

} // namespace vexlor
