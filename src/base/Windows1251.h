#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vexlor {

// Text for files exchanged with other programs (list files, journal exports). Inside the program text
// is UTF-8.

// UTF-8 to Windows-1251; a character the code page cannot hold, and each malformed UTF-8 sequence (as
// ReadUtf8Char delimits it), becomes "?".
std::string Utf8ToWindows1251(std::string_view utf8);
// The same, appended to `out`, for writers that convert piece by piece; gives how many "?" stand for
// characters the code page could not hold, so that a writer can say so.
std::size_t AppendWindows1251(std::string_view utf8, std::string& out);

// Windows-1251 to UTF-8; the one byte the code page leaves undefined (0x98) becomes "?".
std::string Windows1251ToUtf8(std::string_view bytes);

// The text of a file that may be UTF-8 (with or without a byte-order mark) or Windows-1251, as UTF-8:
// valid UTF-8 is taken as such, anything else as Windows-1251.
std::string DecodeExchangeText(std::string_view bytes);

} // namespace vexlor
