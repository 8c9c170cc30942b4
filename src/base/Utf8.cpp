/*
 * Decodes, checks and encodes UTF-8 one character at a time. Reading and validation share
 * ReadUtf8Char, so both follow the same rules, and its length of at least 1 guarantees that loops
 * over text advance.
 */
#include "base/Utf8.h"

namespace vexlor {

Utf8Char ReadUtf8Char(std::string_view text, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80)
        return {lead, 1, true};
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // 0xC0 and 0xC1 could only start overlong forms, and leads from 0xF5 up would pass U+10FFFF,
    // so they are refused below.
    if (lead >= 0xC2 && lead < 0xE0) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return {}; // a continuation byte without a lead, or a byte that never starts a character
    }
    std::size_t taken = 1;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC. A byte that is no
    // continuation is not consumed and is read next as a character of its own.
    while (taken < length && pos + taken < text.size()) {
        const auto next = static_cast<unsigned char>(text[pos + taken]);
        if ((next & 0xC0) != 0x80)
            break;
        value = (value << 6) | (next & 0x3F);
        ++taken;
    }
    // Cut short, overlong, a surrogate or past U+10FFFF: one invalid character over what was taken.
    if (taken < length || value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return {kReplacementCharacter, taken, false};
    return {value, length, true};
}

bool IsValidUtf8(std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // ASCII bytes skip the full decoding.
        if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const Utf8Char c = ReadUtf8Char(bytes, pos);
        if (!c.valid)
            return false;
        pos += c.length;
    }
    return true;
}

// The caller provides room for up to four bytes. The value is not checked: surrogates are encoded
// like other three-byte values.
char* WriteUtf8(char* out, char32_t cp) {
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
    char bytes[4];
    out.append(bytes, static_cast<std::size_t>(WriteUtf8(bytes, cp) - bytes));
}

} // namespace vexlor
