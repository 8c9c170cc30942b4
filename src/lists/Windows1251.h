#pragma once

#include <string>
#include <string_view>

namespace vexlor {

// Text for files exchanged with other programs. Inside the program text is UTF-8.

// UTF-8 to Windows-1251; a character the code page cannot hold (and a broken UTF-8 sequence) becomes "?".
std::string Utf8ToWindows1251(std::string_view utf8);
// Windows-1251 to UTF-8; the one byte the code page leaves undefined (0x98) becomes "?".
std::string Windows1251ToUtf8(std::string_view bytes);
bool IsValidUtf8(std::string_view bytes);

// The text of a file that may be UTF-8 (with or without a byte-order mark) or Windows-1251, as UTF-8:
// valid UTF-8 is taken as such, anything else as Windows-1251.
std::string DecodeExchangeText(std::string_view bytes);

} // namespace vexlor
