#pragma once

#include "journals/SqlWhere.h"
#include "store/Statement.h"

namespace vexlor {

// Binds the values of a view's condition to a statement built around its text.
void BindWhere(Statement& statement, const SqlWhere& where);

} // namespace vexlor
