#include "store/ServerSlots.h"

#include "base/InstanceSlots.h"
#include "store/Transaction.h"

#include <algorithm>
#include <functional>
#include <random>

namespace vexlor {
namespace {

// The advisory locks of the program: the first key names it, the second says what is locked.
constexpr int kSlotKeyBase = 100;
// Held shared while a slot is claimed and exclusively while a copy acts on "no other copy runs".
constexpr const char* kClaimsShared = "SELECT pg_advisory_xact_lock_shared(1448627282, 2)";
constexpr const char* kClaimsExclusive = "SELECT pg_advisory_xact_lock(1448627282, 2)";
constexpr const char* kTrySlot = "SELECT pg_try_advisory_lock(1448627282, :prmInt) AS Taken";
// The token is a lock of the one 64-bit key form: the server shows its halves as classid and objid.
constexpr const char* kTryToken = "SELECT pg_try_advisory_lock(CAST(:prmInt AS BIGINT)) AS Taken";
// The slot and the token taken again together, under the shared lock of the claims (held for the one
// statement: the subquery runs first).
constexpr const char* kRetake =
    "SELECT pg_try_advisory_lock(1448627282, :prmInt) AS Slot, pg_try_advisory_lock(CAST(:prmInt2 AS "
    "BIGINT)) AS Token FROM (SELECT pg_advisory_xact_lock_shared(1448627282, 2)) AS Claims";
constexpr const char* kUnlockSlot = "SELECT pg_advisory_unlock(1448627282, :prmInt)";
constexpr const char* kUnlockToken = "SELECT pg_advisory_unlock(CAST(:prmInt AS BIGINT))";
constexpr const char* kDatabase =
    "database = (SELECT oid FROM pg_database WHERE datname = current_database())";
const std::string kTokenSessions =
    std::string(
        "SELECT pid FROM pg_locks WHERE locktype = 'advisory' AND classid = CAST(:prmTokenHigh AS OID) "
        "AND objid = CAST(:prmTokenLow AS OID) AND objsubid = 1 AND granted AND ") +
    kDatabase;
const std::string kOtherSlots =
    std::string(
        "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND classid = 1448627282 AND objid "
        ">= 100 AND objid < 120 AND objsubid = 2 AND granted AND ") +
    kDatabase + " AND pid NOT IN (" + kTokenSessions + ")";
const std::string kSlotHeldBy =
    std::string(
        "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND classid = 1448627282 AND objid "
        "= :prmInt AND objsubid = 2 AND granted AND ") +
    kDatabase + " AND pid IN (" + kTokenSessions + ")";
const std::string kSlotHeldHere =
    std::string(
        "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND classid = 1448627282 AND objid "
        "= :prmInt AND objsubid = 2 AND granted AND pid = pg_backend_pid() AND ") +
    kDatabase;

void BindToken(Statement& statement, long long token) {
    statement.BindInt("prmTokenHigh", static_cast<std::int64_t>(static_cast<std::uint64_t>(token) >> 32));
    statement.BindInt("prmTokenLow",
                      static_cast<std::int64_t>(static_cast<std::uint64_t>(token) & 0xffffffffull));
}

long long NewToken() {
    std::random_device source;
    std::uint64_t token = (static_cast<std::uint64_t>(source()) << 32) ^ source();
    token &= 0x7fffffffffffffffull;
    return token == 0 ? 1 : static_cast<long long>(token);
}

bool TryLock(Database& db, const char* sql, long long key) {
    auto attempt = db.Prepare(sql, {Binding::Int("prmInt", key)});
    return attempt.Step() && attempt.Bool("Taken");
}

} // namespace

std::optional<ServerSlot> ClaimServerSlot(const std::string& address, const std::vector<int>& avoid) {
    Database db = Database::Connect(address);
    std::optional<int> claimed;
    long long token = 0;
    {
        Transaction claim(db);
        db.Execute(kClaimsShared);
        std::vector<int> order;
        for (int slot = 0; slot < kInstanceSlotCount; ++slot)
            if (std::find(avoid.begin(), avoid.end(), slot) == avoid.end())
                order.push_back(slot);
        for (int slot = 0; slot < kInstanceSlotCount; ++slot)
            if (std::find(avoid.begin(), avoid.end(), slot) != avoid.end())
                order.push_back(slot);
        auto attempt = db.Prepare(kTrySlot);
        for (const int slot : order) {
            attempt.Reset();
            attempt.BindInt("prmInt", kSlotKeyBase + slot);
            if (attempt.Step() && attempt.Bool("Taken")) {
                claimed = slot;
                break;
            }
        }
        while (claimed && token == 0) {
            token = NewToken();
            if (!TryLock(db, kTryToken, token))
                token = 0; // drawn by another copy: draw again
        }
        claim.Commit(); // the session locks outlive the transaction
    }
    if (!claimed)
        return std::nullopt;
    return ServerSlot(std::move(db), *claimed, token);
}

bool ServerSlot::Keep() {
    if (m_lost)
        return false;
    // A read: after a restart it runs on the new connection, where the locks are to be taken again.
    auto held = m_connection.Prepare(kSlotHeldHere, {Binding::Int("prmInt", kSlotKeyBase + m_number)});
    held.Step();
    if (held.IntAt(0) > 0)
        return true;
    // One statement and no transaction of its own: Keep runs inside the copy's writing transactions on
    // its other connections (a run's liveness judgements), whose write lock such a transaction would wait
    // for.
    auto retake = m_connection.Prepare(
        kRetake, {Binding::Int("prmInt", kSlotKeyBase + m_number), Binding::Int("prmInt2", m_token)});
    retake.Step();
    const bool slot = retake.Bool("Slot");
    const bool token = retake.Bool("Token");
    if (slot && token)
        return true;
    // A token held without the slot names nothing: the copies judge the two held by one session.
    if (token)
        m_connection.Prepare(kUnlockToken, {Binding::Int("prmInt", m_token)}).Step();
    if (slot)
        m_connection.Prepare(kUnlockSlot, {Binding::Int("prmInt", kSlotKeyBase + m_number)}).Step();
    m_lost = true;
    return false;
}

bool ServerSlot::TakeAnotherSlot(const std::vector<int>& avoid) {
    std::vector<int> order;
    for (const bool avoided : {false, true})
        for (int slot = 0; slot < kInstanceSlotCount; ++slot)
            if ((std::find(avoid.begin(), avoid.end(), slot) != avoid.end()) == avoided)
                order.push_back(slot);
    for (const int slot : order) {
        auto retake = m_connection.Prepare(
            kRetake, {Binding::Int("prmInt", kSlotKeyBase + slot), Binding::Int("prmInt2", m_token)});
        retake.Step();
        const bool slotTaken = retake.Bool("Slot");
        const bool tokenTaken = retake.Bool("Token");
        if (slotTaken && tokenTaken) {
            m_number = slot;
            m_lost = false;
            return true;
        }
        // Advisory locks count within a session: what one try took is given back whole.
        if (tokenTaken)
            m_connection.Prepare(kUnlockToken, {Binding::Int("prmInt", m_token)}).Step();
        if (slotTaken)
            m_connection.Prepare(kUnlockSlot, {Binding::Int("prmInt", kSlotKeyBase + slot)}).Step();
    }
    return false;
}

bool ServerJustStarted(Database& db) {
    auto started = db.Prepare("SELECT CASE WHEN now() - pg_postmaster_start_time() < make_interval(secs => "
                              ":prmInt) THEN 1 ELSE 0 END");
    started.BindInt("prmInt", kRestartGraceSeconds);
    started.Step();
    return started.IntAt(0) != 0;
}

bool OtherCopiesOnServer(Database& db, const ServerSlot& own) {
    auto others = db.Prepare(kOtherSlots);
    BindToken(others, own.Token());
    others.Step();
    return others.IntAt(0) > 0;
}

bool ServerSlotHeldBy(Database& db, int slot, long long token) {
    auto held = db.Prepare(kSlotHeldBy, {Binding::Int("prmInt", kSlotKeyBase + slot)});
    BindToken(held, token);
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
