/*
 * Filters outside text byte by byte, matching the UTF-8 forms of unwanted characters without
 * decoding the rest. The terminal form runs the display form first, so a NUL is already gone there
 * and leaves no space.
 */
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
        // The bound keeps all three reads inside the text; a sequence cut off at the end is copied
        // as it stands.
        if (i + 2 < text.size() &&
            IsDirectionControl(static_cast<unsigned char>(c), static_cast<unsigned char>(text[i + 1]),
                               static_cast<unsigned char>(text[i + 2]))) {
            // Three bytes replace three, so the result never outgrows the reserved size.
            shown += kReplacement;
            i += 2;
            continue;
        }
        shown += c;
    }
    return shown;
}

std::string OutsideTextForTerminal(std::string_view text) {
    const std::string shown = OutsideTextForDisplay(text);
    std::string line;
    line.reserve(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto c = static_cast<unsigned char>(shown[i]);
        if (c < 0x20 || c == 0x7F) {
            // One space per byte: CR LF becomes two spaces.
            line += ' ';
        } else if (c == 0xC2 && i + 1 < shown.size() && static_cast<unsigned char>(shown[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(shown[i + 1]) <= 0x9F) {
            // C1 controls are C2 80 to C2 9F in UTF-8; C2 A0, the no-break space, falls outside
            // and is kept.
            line += kReplacement;
            ++i;
        } else {
            line += shown[i];
        }
    }
    return line;
}

} // namespace vexlor
