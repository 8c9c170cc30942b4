#pragma once

#include <string>
#include <string_view>

namespace vexlor {

// Upper case of UTF-8 text with the letters that the Windows-1251 code page holds: Latin a-z and the
// Cyrillic letters (а-я, ё and the other Cyrillic letters of the code page). Every other byte is kept,
// so invalid UTF-8 passes through unchanged. The database's upper() and the program's own
// case-insensitive name comparisons both use it, so they always agree.
std::string UpperCase(std::string_view text);

// Equal without regard to letter case, by the rule above.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);

} // namespace vexlor
