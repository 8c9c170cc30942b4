// The copy's server slot across a server restart, as the program holds it for its life.
#include "lists/StoreInUse.h"
#include "store/ServerSlots.h"
#include "store/StoreError.h"
#include "store/StoreLocation.h"
#include "support/TestDatabases.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

namespace vexlor {
namespace {

// What a server restart does to one copy: the session holding its slot and token ends.
void EndSessionOf(Database& admin, const ServerCopyIdentity& copy) {
    const auto token = static_cast<std::uint64_t>(copy.backend);
    auto end =
        admin.Prepare("SELECT pg_terminate_backend(pid, 5000) FROM pg_locks WHERE locktype = 'advisory' "
                      "AND classid = CAST(:prmInt AS OID) AND objid = CAST(:prmInt2 AS OID) AND "
                      "objsubid = 1 AND granted",
                      {Binding::Int("prmInt", static_cast<std::int64_t>(token >> 32)),
                       Binding::Int("prmInt2", static_cast<std::int64_t>(token & 0xffffffffull))});
    ASSERT_TRUE(end.Step());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ServerSlotHeldBy(admin, copy.slot, copy.backend)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the session did not end";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TEST(StoreInUseOnServer, AnIdleCopyWhoseSlotWasTakenGoesOnAndAMailingOneStops) {
    if (!test::TestServer())
        GTEST_SKIP() << test::kNoTestServer;
    test::ServerDatabase database(*test::TestServer());
    ::setenv("SMSVEXLOR_DATABASE", database.Address().c_str(), 1);
    StoreAtStart start = OpenStoreInUseAtStart(true);
    ::unsetenv("SMSVEXLOR_DATABASE");
    ASSERT_TRUE(start.db.has_value()) << start.notice;
    const ServerCopyIdentity before = *OwnServerCopy();
    Database admin = OpenServerStore(database.Address());

    // Idle through the restart, and a copy started since has the slot: no run names it, so another.
    EndSessionOf(admin, before);
    auto starter = ClaimServerSlot(database.Address());
    ASSERT_TRUE(starter.has_value());
    ASSERT_EQ(starter->Number(), before.slot);
    EXPECT_NO_THROW(ServerCopyAlive({before.slot + 5, 12345}));
    const ServerCopyIdentity after = *OwnServerCopy();
    EXPECT_NE(after.slot, before.slot);
    EXPECT_EQ(after.backend, before.backend);
    EXPECT_TRUE(ServerSlotHeldBy(admin, after.slot, after.backend));

    // Mailing: its run names the slot, and the copies judging it by that name would take it for dead.
    start.db
        ->Prepare("INSERT INTO MailingRun (ListID, StartTime, StartValue, IMEI, Port, Slot, Pid, Opened) "
                  "VALUES (1, '2027.01.04 10:00:00', '46391.4', '', 'ttyUSB0', :prmInt, :prmInt2, 1)",
                  {Binding::Int("prmInt", after.slot), Binding::Int("prmInt2", after.backend)})
        .Execute();
    EndSessionOf(admin, after);
    auto second = ClaimServerSlot(database.Address());
    ASSERT_TRUE(second.has_value());
    ASSERT_EQ(second->Number(), after.slot);
    EXPECT_THROW(ServerCopyAlive({before.slot + 5, 12345}), StoreError);
}

} // namespace
} // namespace vexlor
