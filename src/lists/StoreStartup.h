#pragma once

#include "store/Database.h"

namespace vexlor {

// What every copy of the program does with the database when it starts, after claiming its instance
// slot: brings the List table to its present form and, when no other copy of the program runs, clears
// the Active flags that copies which died during a mailing left set (otherwise those lists would stay
// locked for good). Gives the count of flags cleared.
int PrepareStoreAtStart(Database& db);

} // namespace vexlor
