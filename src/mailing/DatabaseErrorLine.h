#pragma once

#include <string>

namespace vexlor {

class StoreError;

// The program line of a failed database statement: the error message, CR, the statement's SQL, then per
// bound value CR, its name, " - " and its value. An error that no statement raised gives its message.
std::string DatabaseErrorLine(const StoreError& error);

} // namespace vexlor
