/*
 * Narrows a view from both ends without copying; the result points into the caller's text.
 */
#include "base/TextTrim.h"

namespace vexlor {
namespace {

// The cast keeps UTF-8 bytes from 0x80 up from comparing as negative.
bool IsBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

} // namespace

std::string_view TrimBlankView(std::string_view text) {
    while (!text.empty() && IsBlankOrControl(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlankOrControl(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string TrimBlanks(std::string_view text) {
    return std::string(TrimBlankView(text));
}

} // namespace vexlor
