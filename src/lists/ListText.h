#pragma once

#include <string>
#include <string_view>

namespace vexlor {

// Without leading and trailing blanks and control characters (every character up to the space), as
// names and texts are trimmed throughout the list side.
std::string TrimBlanks(std::string_view text);

// Characters of a message text as the editor counts them toward its limit: every Unicode character
// counts one, every line break two (a CR LF pair, or a lone LF or CR).
std::size_t EditorTextLength(std::string_view text);

// The placeholder of user column k: "[№k]".
std::string Placeholder(int column);

} // namespace vexlor
