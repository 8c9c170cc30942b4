// The database at the start of a command.
#include "base/InstanceSlots.h"
#include "cli/CliCommon.h"
#include "lists/StoreInUse.h"
#include "store/StoreLocation.h"

#include <iostream>

namespace vexlor::cli {

Database OpenCliStore(bool prepareLists) {
    if (!ClaimInstanceNumber())
        throw CliFailure(InstanceLimitMessage());
    StoreAtStart store = OpenStoreInUseAtStart(prepareLists);
    if (!store.db)
        throw CliFailure(store.notice);
    // A command runs unattended: one that could only read would fail halfway, or say nothing of its
    // changes being lost.
    if (store.readOnly)
        throw CliFailure("Нет права записи в базу данных \"" + ShownLocation(DatabaseLocation()) + "\".");
    if (!store.notice.empty())
        std::cerr << store.notice << std::endl;
    return std::move(*store.db);
}

} // namespace vexlor::cli
