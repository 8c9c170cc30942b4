#pragma once

#include <string_view>

namespace vexlor {

// The editor's rule for a number cell: the whole text converts to a signed 64-bit integer. Optional
// leading spaces, an optional "+" or "-", then decimal digits (the value within 64 bits) or a hexadecimal
// form ("$", "x" or "0x" in either case, then at most 16 significant hexadecimal digits); nothing after
// them, not even a space. An empty text fails. The stricter phone-number check is the mailing's.
bool IsValidListNumber(std::string_view text);

} // namespace vexlor
