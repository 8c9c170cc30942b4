#include "lists/NumberRule.h"

namespace vexlor {

namespace {

constexpr std::size_t kMaxDigits = 20;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

bool IsValidListNumber(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.size() > kMaxDigits)
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace vexlor
