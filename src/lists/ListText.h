#pragma once

#include "base/TextTrim.h"

#include <string>
#include <string_view>

namespace vexlor {

// Characters of a message text as the editor counts them toward its limit: every Unicode character
// counts one, every line break two (a CR LF pair, or a lone LF or CR).
std::size_t EditorTextLength(std::string_view text);

// Why a list name (already trimmed) cannot be used, or empty when it can: a blank name gets "Укажите
// имя.", a name with a tab or a line break (which the catalogue and the command line show as one line)
// gets kListNameOneLineText.
inline constexpr const char* kListNameOneLineText =
    "Имя списка не может содержать табуляцию или перевод строки.";
std::string ListNameRefusal(std::string_view trimmedName);

// The placeholder of user column k: "[№k]".
std::string Placeholder(int column);

} // namespace vexlor
