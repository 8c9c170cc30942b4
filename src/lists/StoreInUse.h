#pragma once

#include "lists/StoreStartup.h"

#include <cstdint>
#include <optional>

namespace vexlor {

// OpenStoreAtStart for the database in use (DatabaseLocation): the file, or the PostgreSQL server named
// by SMSVEXLOR_DATABASE. On a server the process also claims a slot of the database for its life (see
// ServerSlots.h; all 20 taken ends in `notice` with InstanceLimitMessage()), and the Active flags are
// cleared only when no other copy, on this machine or another, holds one: a copy elsewhere may be
// mailing. A server that cannot be reached ends in `notice` with the server's own message (never a
// password).
StoreAtStart OpenStoreInUseAtStart(bool prepareLists);

// How this copy names itself in rows other copies judge (a mailing's runs): on a server its server slot
// and the token held with it (`backend`), which copies on other machines can test; empty
// on a database file, where the instance slot and the process id of this machine do.
struct ServerCopyIdentity {
    int slot = -1;
    std::int64_t backend = 0;
};
std::optional<ServerCopyIdentity> OwnServerCopy();
// Whether the copy that named itself so still holds its server slot; empty when this copy is not on a
// server. Safe from any thread. Takes this copy's slot again after a server restart. When another copy took
// it meanwhile, a copy no mailing run names takes another free slot; one whose runs name it raises
// StoreError (kServerUnavailable), so that the runs stop as on a refused write.
std::optional<bool> ServerCopyAlive(const ServerCopyIdentity& copy);
// Whether ServerCopyAlive says alive only because the server restarted a moment ago and the copy has not
// taken its slot again yet: it may be coming back, or it died. False off a server.
bool ServerCopyAwaited(const ServerCopyIdentity& copy);

} // namespace vexlor
