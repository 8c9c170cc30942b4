#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 helpers of the codec: message text is UTF-8 inside the program.
namespace vexlor {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The code point that starts at `pos`, advancing `pos` past it. A malformed sequence gives U+FFFD and
// advances by one byte, so every input ends.
char32_t NextCodePoint(std::string_view text, std::size_t& pos);

void AppendUtf8(std::string& out, char32_t codePoint);

// Writes the code point's UTF-8 bytes (one to four) and returns the position after them.
char* WriteUtf8(char* out, char32_t codePoint);

// UTF-16 code units the code point takes: 2 above U+FFFF, else 1.
inline std::size_t Utf16Units(char32_t codePoint) {
    return codePoint > 0xFFFF ? 2 : 1;
}

} // namespace vexlor
