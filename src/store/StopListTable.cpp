#include "store/StopListTable.h"

#include "store/StoreError.h"

namespace vexlor {
namespace {

bool StopListPresent(Database& db) {
    try {
        db.Prepare("select Number from StopList where 1=0").Step();
        return true;
    } catch (const StoreError&) {
        return false;
    }
}

} // namespace

void CreateStopListTable(Database& db) {
    // Looked at first without the write lock, so that copies starting together need not wait.
    if (StopListPresent(db) || db.ReadOnly())
        return;
    db.Execute(
        "CREATE TABLE IF NOT EXISTS StopList (Number TEXT PRIMARY KEY, AddedTime TEXT, Source INTEGER, "
        "ReceivedHash INTEGER, Note TEXT)");
}

} // namespace vexlor
