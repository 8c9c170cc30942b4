#pragma once

#include <string>
#include <string_view>

namespace vexlor {

// Without leading and trailing blanks and control characters (every character up to the space), the
// way names, texts, IMEIs and modem answers are trimmed throughout the program.
std::string_view TrimBlankView(std::string_view text);
std::string TrimBlanks(std::string_view text);

} // namespace vexlor
