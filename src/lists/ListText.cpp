/*
 * Measures and checks the texts entered for a list, working on UTF-8 bytes without decoding them.
 */
#include "lists/ListText.h"

namespace vexlor {
std::size_t EditorTextLength(std::string_view text) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((static_cast<unsigned char>(c) & 0xC0) == 0x80)
            continue; // continuation byte of a character already counted
        // The pair is taken in one step, so "a\r\nb" gives 1 + 2 + 1 = 4; without the extra ++i
        // the LF would add two more.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            length += 2;
            ++i;
        } else if (c == '\r' || c == '\n') {
            length += 2;
        } else {
            ++length;
        }
    }
    return length;
}

std::string Placeholder(int column) {
    return "[№" + std::to_string(column) + "]";
}

std::string ListNameRefusal(std::string_view trimmedName) {
    if (trimmedName.empty())
        return "Укажите имя.";
    for (const char c : trimmedName)
        if (c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f')
            return kListNameOneLineText;
    return {};
}

} // namespace vexlor
