#include "lists/StoreInUse.h"

#include "base/ExceptionLog.h"
#include "base/InstanceSlots.h"
#include "store/Schema.h"
#include "store/ServerSlots.h"
#include "store/StoreError.h"
#include "store/StoreLocation.h"

#include <mutex>

namespace vexlor {
namespace {

// The server slot of this process, held until it ends.
std::optional<ServerSlot>& HeldServerSlot() {
    static std::optional<ServerSlot> slot;
    return slot;
}

// The slot's connection serves the liveness questions of every thread of the copy, one at a time.
std::mutex& ServerSlotConnectionLock() {
    static std::mutex lock;
    return lock;
}

} // namespace

std::optional<ServerCopyIdentity> OwnServerCopy() {
    std::lock_guard guard(ServerSlotConnectionLock());
    if (!HeldServerSlot())
        return std::nullopt;
    return ServerCopyIdentity{HeldServerSlot()->Number(), HeldServerSlot()->Backend()};
}

std::optional<bool> ServerCopyAlive(const ServerCopyIdentity& copy) {
    std::lock_guard guard(ServerSlotConnectionLock());
    if (!HeldServerSlot())
        return std::nullopt;
    if (copy.backend == HeldServerSlot()->Backend())
        return copy.slot == HeldServerSlot()->Number();
    if (copy.slot < 0 || copy.slot >= kInstanceSlotCount)
        return false;
    return ServerSlotHeldBy(HeldServerSlot()->Connection(), copy.slot, copy.backend);
}

StoreAtStart OpenStoreInUseAtStart(bool prepareLists) {
    const std::string location = DatabaseLocation();
    if (!Database::IsServerAddress(location))
        return OpenStoreAtStart(location, prepareLists);
    StoreAtStart result;
    const std::string shown = ShownLocation(location);
    try {
        result.db.emplace(OpenServerStore(location));
        if (!HeldServerSlot()) {
            HeldServerSlot() = ClaimServerSlot(location);
            if (!HeldServerSlot()) {
                result.db.reset();
                result.notice = InstanceLimitMessage();
                return result;
            }
        }
        result.readOnly = result.db->ReadOnly();
        if (prepareLists && !result.readOnly) {
            UpgradeListTable(*result.db);
            // A copy on another machine may be mailing: the flags it set are its own.
            RunIfOnlyCopyOnServer(*result.db, *HeldServerSlot(), [&] { ClearActiveFlags(*result.db); });
        }
    } catch (const StoreError& error) {
        ProgramExceptionLog().WriteLog(shown + ": " + error.what());
        result.db.reset();
        result.notice = "Не удается открыть базу данных \"" + shown + "\": " + StoreErrorReason(error) +
                        " (" + error.Message() + ").";
        return result;
    }
    if (result.readOnly)
        result.notice = "Нет права записи в базу данных \"" + shown +
                        "\": списки и журналы можно просматривать, но изменения не сохранятся.";
    return result;
}

} // namespace vexlor
