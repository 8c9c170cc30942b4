#pragma once

#include <string>

namespace vexlor {

// Brings a list number into the form the builder needs: no leading "+", 11 digits starting with 8 -> 7.
void ValidNumber(std::string& number);

// Groups a number for display from the right as 2, 2, 3, 3 and the rest ("7-123-456-78-90").
std::string PrettyNumber(const std::string& number);

} // namespace vexlor
