#include "lists/NumberRule.h"

namespace vexlor {

namespace {

constexpr std::size_t kMaxDigits = 20;
constexpr std::size_t kRussianLength = 11;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Appends the digits of a number written with separators to `out`; false when the text breaks the rule.
bool AppendDigits(std::string_view text, std::string& out) {
    std::size_t digits = 0;
    bool bracketUsed = false;
    bool inBracket = false;
    // What stood just before: nothing yet (or only "+"), a digit, a bracket, a space, "-" or ".".
    enum class Last { Start, Digit, Open, Close, Space, Dash } last = Last::Start;
    for (const char c : text) {
        if (IsDigit(c)) {
            if (digits == kMaxDigits)
                return false;
            ++digits;
            out.push_back(c);
            last = Last::Digit;
        } else if (c == '(') {
            // One pair of brackets, anywhere a group may start.
            if (bracketUsed)
                return false;
            bracketUsed = inBracket = true;
            last = Last::Open;
        } else if (c == ')') {
            if (!inBracket || last != Last::Digit)
                return false;
            inBracket = false;
            last = Last::Close;
        } else if (c == ' ') {
            // Spaces between groups; never inside the brackets' own edges.
            if (last == Last::Start || last == Last::Open || last == Last::Dash)
                return false;
            last = Last::Space;
        } else if (c == '-' || c == '.') {
            // One dash or dot between two groups ("123-45", "(916)-123").
            if (last != Last::Digit && last != Last::Close)
                return false;
            last = Last::Dash;
        } else {
            return false;
        }
    }
    return !inBracket && last == Last::Digit && digits > 0;
}

std::string_view WithoutBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

bool IsValidListNumber(std::string_view text) {
    return NormalisedListNumber(text, NumberOptions{}).has_value();
}

std::optional<std::string> NormalisedListNumber(std::string_view text, const NumberOptions& options) {
    text = WithoutBlanks(text);
    const bool plus = !text.empty() && text.front() == '+';
    if (plus)
        text.remove_prefix(1);
    std::string number;
    number.reserve(text.size() + 1);
    if (plus)
        number.push_back('+');
    if (!AppendDigits(text, number))
        return std::nullopt;
    const std::size_t first = plus ? 1 : 0;
    if (options.trunkEightIsRussian && number.size() - first == kRussianLength && number[first] == '8')
        number[first] = '7';
    return number;
}

} // namespace vexlor
