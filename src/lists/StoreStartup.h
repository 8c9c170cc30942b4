#pragma once

#include "store/Database.h"

#include <filesystem>
#include <optional>
#include <string>

namespace vexlor {

// What every copy of the program does with the database when it starts, after claiming its instance
// slot: brings the List table to its present form and, when no other copy of the program runs, clears
// the Active flags that copies which died during a mailing left set (otherwise those lists would stay
// locked for good). Gives the count of flags cleared.
int PrepareStoreAtStart(Database& db);

// What the start-up found and did with the database.
struct StoreAtStart {
    std::optional<Database> db; // empty when the program cannot work with the database; `notice` says why
    std::string notice;         // one line for the user; empty when there is nothing to tell
    bool setAside = false;      // a damaged file was moved aside and a new database made in its place
    bool readOnly = false;      // the database can only be read: lists and journals can be viewed
};

// The start of every copy, after claiming its instance slot: opens the database file (see OpenStore),
// and with `prepareLists` also prepares it (PrepareStoreAtStart; not for a database that can only be
// read). An existing file that is empty (0 bytes) or damaged (see CheckStoreFile) is set aside under a
// dated name with its companions and a new database is made, both while no other copy runs and none can
// start (RunIfOnlyInstance): a 0-byte file may be one that a copy starting this moment is making. A
// damaged file while other copies run is left alone and the start refused. Never raises for a fault of
// the database: read-only access, a lock held beyond the busy time-out, a full disk end in `notice` (in
// Russian, one line), the SQLite details in the exception log.
StoreAtStart OpenStoreAtStart(const std::filesystem::path& file, bool prepareLists);

} // namespace vexlor
