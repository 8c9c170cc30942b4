#pragma once

#include "lists/StoreStartup.h"

namespace vexlor {

// OpenStoreAtStart for the database in use (DatabaseLocation): the file, or the PostgreSQL server named
// by SMSVEXLOR_DATABASE. On a server the process also claims a slot of the database for its life (see
// ServerSlots.h; all 20 taken ends in `notice` with InstanceLimitMessage()), and the Active flags are
// cleared only when no other copy, on this machine or another, holds one: a copy elsewhere may be
// mailing. A server that cannot be reached ends in `notice` with the server's own message (never a
// password).
StoreAtStart OpenStoreInUseAtStart(bool prepareLists);

} // namespace vexlor
