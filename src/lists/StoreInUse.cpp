#include "lists/StoreInUse.h"

#include "base/ExceptionLog.h"
#include "base/InstanceSlots.h"
#include "store/Schema.h"
#include "store/ServerSlots.h"
#include "store/StoreError.h"
#include "store/StoreLocation.h"

#include <mutex>
#include <vector>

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

// The server slots named by mailing runs, kept free for their copies while another slot is.
std::vector<int> RunSlots(Database& db) {
    std::vector<int> slots;
    auto rows = db.Prepare("SELECT DISTINCT Slot FROM MailingRun WHERE Slot IS NOT NULL");
    while (rows.Step())
        slots.push_back(static_cast<int>(rows.IntAt(0)));
    return slots;
}

// A copy that was idle through a server restart may find its slot taken by a copy that started since. No
// mailing run names it, so it takes another; a copy whose runs name it has lost them.
bool TakeAnotherSlotWhenNoRunNamesIt(ServerSlot& slot) {
    Database& db = slot.Connection();
    auto runs = db.Prepare("SELECT count(*) FROM MailingRun WHERE Slot = :prmInt AND Pid = :prmInt2",
                           {Binding::Int("prmInt", slot.Number()), Binding::Int("prmInt2", slot.Token())});
    runs.Step();
    return runs.IntAt(0) == 0 && slot.TakeAnotherSlot(RunSlots(db));
}

} // namespace

std::optional<ServerCopyIdentity> OwnServerCopy() {
    std::lock_guard guard(ServerSlotConnectionLock());
    if (!HeldServerSlot())
        return std::nullopt;
    return ServerCopyIdentity{HeldServerSlot()->Number(), HeldServerSlot()->Token()};
}

std::optional<bool> ServerCopyAlive(const ServerCopyIdentity& copy) {
    std::lock_guard guard(ServerSlotConnectionLock());
    if (!HeldServerSlot())
        return std::nullopt;
    // Every judgement first makes sure this copy still holds its own slot: after a server restart it is
    // taken again here, the runs' checks serving as the keep-alive.
    if (!HeldServerSlot()->Keep() && !TakeAnotherSlotWhenNoRunNamesIt(*HeldServerSlot()))
        throw StoreError("другая копия программы заняла место этой копии на сервере после его перезапуска",
                         StoreError::kServerUnavailable);
    if (copy.backend == HeldServerSlot()->Token())
        return copy.slot == HeldServerSlot()->Number();
    if (copy.slot < 0 || copy.slot >= kInstanceSlotCount)
        return false;
    Database& db = HeldServerSlot()->Connection();
    // Just after a restart the copy may not have taken its slot again yet.
    return ServerSlotHeldBy(db, copy.slot, copy.backend) || ServerJustStarted(db);
}

bool ServerCopyAwaited(const ServerCopyIdentity& copy) {
    std::lock_guard guard(ServerSlotConnectionLock());
    if (!HeldServerSlot() || copy.backend == HeldServerSlot()->Token())
        return false;
    if (copy.slot < 0 || copy.slot >= kInstanceSlotCount)
        return false;
    Database& db = HeldServerSlot()->Connection();
    return !ServerSlotHeldBy(db, copy.slot, copy.backend) && ServerJustStarted(db);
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
            HeldServerSlot() = ClaimServerSlot(location, RunSlots(*result.db));
            if (!HeldServerSlot()) {
                result.db.reset();
                result.notice = InstanceLimitMessage();
                return result;
            }
        }
        result.readOnly = result.db->ReadOnly();
        if (prepareLists && !result.readOnly) {
            UpgradeListTable(*result.db);
            // A copy on another machine may be mailing: the flags it set are its own. Just after a server
            // restart the copies that were mailing may not have taken their slots again yet.
            if (RunSlots(*result.db).empty() || !ServerJustStarted(*result.db))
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
