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

// Gives the digits of a number written with separators, or nothing when the text breaks the rule.
std::optional<std::string> DigitsOf(std::string_view text) {
    std::string digits;
    bool bracketUsed = false;
    bool inBracket = false;
    // What stood just before: nothing yet (or only "+"), a digit, a bracket, a space, "-" or ".".
    enum class Last { Start, Digit, Open, Close, Space, Dash } last = Last::Start;
    for (const char c : text) {
        if (IsDigit(c)) {
            if (digits.size() == kMaxDigits)
                return std::nullopt;
            digits.push_back(c);
            last = Last::Digit;
        } else if (c == '(') {
            // One pair of brackets, anywhere a group may start.
            if (bracketUsed)
                return std::nullopt;
            bracketUsed = inBracket = true;
            last = Last::Open;
        } else if (c == ')') {
            if (!inBracket || last != Last::Digit)
                return std::nullopt;
            inBracket = false;
            last = Last::Close;
        } else if (c == ' ') {
            // Spaces between groups; never inside the brackets' own edges.
            if (last == Last::Start || last == Last::Open || last == Last::Dash)
                return std::nullopt;
            last = Last::Space;
        } else if (c == '-' || c == '.') {
            // One dash or dot between two groups ("123-45", "(916)-123").
            if (last != Last::Digit && last != Last::Close)
                return std::nullopt;
            last = Last::Dash;
        } else {
            return std::nullopt;
        }
    }
    if (inBracket || last != Last::Digit || digits.empty())
        return std::nullopt;
    return digits;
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
    std::optional<std::string> digits = DigitsOf(text);
    if (!digits)
        return std::nullopt;
    if (options.trunkEightIsRussian && digits->size() == kRussianLength && digits->front() == '8')
        digits->front() = '7';
    return plus ? "+" + *digits : *digits;
}

} // namespace vexlor
