#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 helpers: text is UTF-8 inside the program.
namespace vexlor {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// One character read from UTF-8 text.
struct Utf8Char {
    char32_t codePoint = kReplacementCharacter; // kReplacementCharacter when not valid
    std::size_t length = 1;                     // bytes taken, at least 1
    bool valid = false;
};

// Reads the character that starts at `pos` (which must lie inside `text`). A malformed sequence is read
// as one invalid character: a lead byte of a two- to four-byte sequence together with the continuation
// bytes that follow it (up to the length the lead announces), any other byte alone. Overlong forms,
// surrogates and values past U+10FFFF are invalid.
Utf8Char ReadUtf8Char(std::string_view text, std::size_t pos);

// The code point that starts at `pos`, advancing `pos` past it; a malformed sequence gives U+FFFD.
inline char32_t NextCodePoint(std::string_view text, std::size_t& pos) {
    const Utf8Char c = ReadUtf8Char(text, pos);
    pos += c.length;
    return c.codePoint;
}

// Whether the bytes are well-formed UTF-8 throughout.
bool IsValidUtf8(std::string_view bytes);

void AppendUtf8(std::string& out, char32_t codePoint);

// Writes the code point's UTF-8 bytes (one to four) and returns the position after them.
char* WriteUtf8(char* out, char32_t codePoint);

// UTF-16 code units the code point takes: 2 above U+FFFF, else 1.
inline std::size_t Utf16Units(char32_t codePoint) {
    return codePoint > 0xFFFF ? 2 : 1;
}

} // namespace vexlor
