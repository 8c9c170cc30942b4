#pragma once

#include "base/TextTrim.h"

#include <string>
#include <string_view>

namespace vexlor {

// Characters of a message text as the editor counts them toward its limit: every Unicode character
// counts one, every line break two (a CR LF pair, or a lone LF or CR).
std::size_t EditorTextLength(std::string_view text);

// The placeholder of user column k: "[№k]".
std::string Placeholder(int column);

} // namespace vexlor
