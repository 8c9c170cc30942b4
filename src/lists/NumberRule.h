#pragma once

#include <string_view>

namespace vexlor {

// The rule for a number cell of a list: an optional "+" followed by 1 to 20 decimal digits, nothing
// else; blanks (spaces and tabs) around it do not count. Anything a mailing could not send to, such as
// "-5", "0x1F", "$ABC" or "7 900", fails, and so does an empty cell.
bool IsValidListNumber(std::string_view text);

} // namespace vexlor
