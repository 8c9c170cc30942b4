#pragma once

#include "lists/StoreStartup.h"

namespace vexlor {

// OpenStoreAtStart for the database in use (DatabaseLocation): the file, or the PostgreSQL server named
// by SMSVEXLOR_DATABASE. On a server the Active flags are cleared only when no other copy, on this
// machine or another, has the database open: a copy elsewhere may be mailing. A server that cannot be
// reached ends in `notice` with the server's own message (never a password).
StoreAtStart OpenStoreInUseAtStart(bool prepareLists);

} // namespace vexlor
