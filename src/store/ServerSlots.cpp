#include "store/ServerSlots.h"

#include "base/InstanceSlots.h"
#include "store/Transaction.h"

#include <functional>

namespace vexlor {
namespace {

// The advisory locks of the program: the first key names it, the second says what is locked.
constexpr int kSlotKeyBase = 100;
// Held shared while a slot is claimed and exclusively while a copy acts on "no other copy runs".
constexpr const char* kClaimsShared = "SELECT pg_advisory_xact_lock_shared(1448627282, 2)";
constexpr const char* kClaimsExclusive = "SELECT pg_advisory_xact_lock(1448627282, 2)";
constexpr const char* kTrySlot = "SELECT pg_try_advisory_lock(1448627282, :prmInt) AS Taken";
constexpr const char* kOtherSlots =
    "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND classid = 1448627282 AND objid >= 100 "
    "AND objid < 120 AND objsubid = 2 AND granted AND pid <> :prmInt AND database = (SELECT oid FROM "
    "pg_database WHERE datname = current_database())";
constexpr const char* kSlotHeldBy =
    "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND classid = 1448627282 AND objid = :prmInt "
    "AND objsubid = 2 AND granted AND pid = :prmInt2 AND database = (SELECT oid FROM pg_database WHERE "
    "datname = current_database())";

} // namespace

std::optional<ServerSlot> ClaimServerSlot(const std::string& address) {
    Database db = Database::Connect(address);
    std::optional<int> claimed;
    {
        Transaction claim(db);
        db.Execute(kClaimsShared);
        auto attempt = db.Prepare(kTrySlot);
        for (int slot = 0; slot < kInstanceSlotCount && !claimed; ++slot) {
            attempt.Reset();
            attempt.BindInt("prmInt", kSlotKeyBase + slot);
            if (attempt.Step() && attempt.Bool("Taken"))
                claimed = slot;
        }
        claim.Commit(); // the session lock of the slot outlives the transaction
    }
    if (!claimed)
        return std::nullopt;
    auto backend = db.Prepare("SELECT pg_backend_pid()");
    backend.Step();
    const long long pid = backend.IntAt(0);
    return ServerSlot(std::move(db), *claimed, pid);
}

bool OtherCopiesOnServer(Database& db, const ServerSlot& own) {
    auto others = db.Prepare(kOtherSlots, {Binding::Int("prmInt", own.m_backend)});
    others.Step();
    return others.IntAt(0) > 0;
}

bool ServerSlotHeldBy(Database& db, int slot, long long backend) {
    auto held = db.Prepare(kSlotHeldBy,
                           {Binding::Int("prmInt", kSlotKeyBase + slot), Binding::Int("prmInt2", backend)});
    held.Step();
    return held.IntAt(0) > 0;
}

bool RunIfOnlyCopyOnServer(Database& db, const ServerSlot& own, const std::function<void()>& action) {
    Transaction alone(db);
    db.Execute(kClaimsExclusive);
    if (OtherCopiesOnServer(db, own))
        return false;
    action();
    alone.Commit();
    return true;
}

} // namespace vexlor
