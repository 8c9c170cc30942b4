#include "lists/StoreStartup.h"

#include "base/InstanceSlots.h"
#include "store/Schema.h"

namespace vexlor {

int PrepareStoreAtStart(Database& db) {
    UpgradeListTable(db);
    int cleared = 0;
    // No copy can start, and so none can begin a mailing, while the flags are cleared.
    RunIfOnlyInstance([&] { cleared = ClearActiveFlags(db); });
    return cleared;
}

} // namespace vexlor
