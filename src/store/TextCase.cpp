#include "store/TextCase.h"

#include <cstdint>

namespace vexlor {
namespace {

char32_t UpperCodePoint(char32_t c) {
    if (c >= U'a' && c <= U'z')
        return c - 0x20;
    if (c >= 0x0430 && c <= 0x044F) // а .. я
        return c - 0x20;
    if (c >= 0x0450 && c <= 0x045F) // ѐ ё ђ ѓ є ѕ і ї ј љ њ ћ ќ ѝ ў џ
        return c - 0x50;
    if (c == 0x0491) // ґ
        return 0x0490;
    return c;
}

void AppendTwoByteUtf8(std::string& out, char32_t c) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
}

} // namespace

std::string UpperCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        if (byte < 0x80) {
            out.push_back(static_cast<char>(UpperCodePoint(byte)));
            continue;
        }
        // Every letter to fold beyond ASCII is a two-byte sequence (U+0400..U+04FF).
        const bool twoByte = (byte & 0xE0) == 0xC0 && i + 1 < text.size() &&
                             (static_cast<std::uint8_t>(text[i + 1]) & 0xC0) == 0x80;
        if (!twoByte) {
            out.push_back(text[i]);
            continue;
        }
        const char32_t c =
            (static_cast<char32_t>(byte & 0x1F) << 6) | (static_cast<std::uint8_t>(text[i + 1]) & 0x3F);
        if (c < 0x80) { // an overlong form: not ours to repair
            out.push_back(text[i]);
            out.push_back(text[i + 1]);
        } else {
            AppendTwoByteUtf8(out, UpperCodePoint(c));
        }
        ++i;
    }
    return out;
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
    return UpperCase(a) == UpperCase(b);
}

} // namespace vexlor
