#pragma once

#include "store/Database.h"

namespace vexlor {

// Refuses a database whose tables of the program's names lack a column the program reads or writes:
// tables of another program that happen to share a name. Raises StoreError (kForeignTables), one line
// naming the table and the column. Missing tables are not refused, nor the columns the program adds to
// older tables of its own ("Active", "SendingMark"). Runs before the tables are completed, so that
// nothing is added to another program's tables.
void RefuseForeignTables(Database& db);

} // namespace vexlor
