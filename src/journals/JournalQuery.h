#pragma once

#include "journals/SqlWhere.h"
#include "store/Statement.h"

#include <string>

namespace vexlor {

// Binds the values of a view's condition to a statement built around its text.
void BindWhere(Statement& statement, const SqlWhere& where);

// A date-time column of the current row as "dd.mm.yyyy hh:nn:ss"; empty when the column is null, and
// also when it holds 0 if zeroAsEmpty. Reads the stored text directly, which keeps big exports fast.
std::string DisplayTimeAt(const Statement& row, int column, bool zeroAsEmpty);

} // namespace vexlor
