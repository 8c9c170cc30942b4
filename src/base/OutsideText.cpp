#include "base/OutsideText.h"

namespace vexlor {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// Whether three UTF-8 bytes are one of U+202A-U+202E (E2 80 AA-AE) or U+2066-U+2069 (E2 81 A6-A9).
bool IsDirectionControl(unsigned char first, unsigned char second, unsigned char third) {
    if (first != 0xE2)
        return false;
    return (second == 0x80 && third >= 0xAA && third <= 0xAE) ||
           (second == 0x81 && third >= 0xA6 && third <= 0xA9);
}

} // namespace

std::string OutsideTextForDisplay(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\0')
            continue;
        if (i + 2 < text.size() &&
            IsDirectionControl(static_cast<unsigned char>(c), static_cast<unsigned char>(text[i + 1]),
                               static_cast<unsigned char>(text[i + 2]))) {
            shown += kReplacement;
            i += 2;
            continue;
        }
        shown += c;
    }
    return shown;
}

} // namespace vexlor
