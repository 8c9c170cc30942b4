#pragma once

#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>

namespace vexlor {

// One value for a marker of FillIn: a text as it is, a whole number in decimal digits.
class FillInValue {
public:
    FillInValue(std::string_view text) : m_text(text) {}
    FillInValue(const std::string& text) : m_text(text) {}
    FillInValue(const char* text) : m_text(text) {}
    template <std::integral Number>
    requires(!std::same_as<Number, bool> && !std::same_as<Number, char>) FillInValue(Number number)
        : m_text(std::to_string(number)) {}

    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

// The pattern with its markers "%s" and "%d" replaced in order by the values, and "%%" by "%": the one
// way the program's message and log patterns are filled in. A value goes in as it is (a "%s" inside it
// stays text), a marker left without a value stays as written, a value left without a marker is dropped,
// and the result has no length limit.
std::string FillIn(std::string_view pattern, std::initializer_list<FillInValue> values);

// Whether the text is the pattern filled in with some values: it holds the pattern's fixed pieces in
// their order, the first at its start and the last at its end.
bool FitsPattern(std::string_view text, std::string_view pattern);

} // namespace vexlor
