#include "store/ServerSlots.h"

#include "base/InstanceSlots.h"
#include "store/Schema.h"
#include "store/StoreLocation.h"
#include "store/Transaction.h"
#include "support/TestDatabases.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <thread>
#include <vector>

namespace vexlor {
namespace {

// The server ends a closed connection's session a moment later: its locks go with it.
bool Eventually(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class ServerSlotsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::TestServer())
            GTEST_SKIP() << test::kNoTestServer;
        database.emplace(*test::TestServer());
    }
    std::optional<test::ServerDatabase> database;
};

TEST_F(ServerSlotsTest, TwentyCopiesPerDatabaseTheLowestFreeSlotAndAFreedSlotTakenAgain) {
    std::vector<std::optional<ServerSlot>> copies;
    for (int i = 0; i < kInstanceSlotCount; ++i) {
        copies.push_back(ClaimServerSlot(database->Address()));
        ASSERT_TRUE(copies.back().has_value());
        EXPECT_EQ(copies.back()->Number(), i);
    }
    EXPECT_FALSE(ClaimServerSlot(database->Address()).has_value()) << "a 21st copy";
    // The server frees the slot of a copy whose connection ends, as when the copy or its machine dies.
    copies[7].reset();
    std::optional<ServerSlot> again;
    ASSERT_TRUE(Eventually([&] { return (again = ClaimServerSlot(database->Address())).has_value(); }));
    EXPECT_EQ(again->Number(), 7);
}

TEST_F(ServerSlotsTest, ActingAloneOnlyWhenNoOtherCopyHoldsASlot) {
    auto own = ClaimServerSlot(database->Address());
    ASSERT_TRUE(own.has_value());
    Database db = OpenServerStore(database->Address());
    db.Execute("INSERT INTO List (Name, Active) VALUES ('a', 1)");
    EXPECT_FALSE(OtherCopiesOnServer(db, *own)) << "the copy's own connections do not count";
    bool ran = false;
    EXPECT_TRUE(RunIfOnlyCopyOnServer(db, *own, [&] { ran = ClearActiveFlags(db) == 1; }));
    EXPECT_TRUE(ran);

    auto other = ClaimServerSlot(database->Address());
    ASSERT_TRUE(other.has_value());
    EXPECT_TRUE(OtherCopiesOnServer(db, *own));
    EXPECT_FALSE(RunIfOnlyCopyOnServer(db, *own, [] { FAIL() << "ran beside another copy"; }));
    other.reset();
    EXPECT_TRUE(Eventually([&] { return !OtherCopiesOnServer(db, *own); }));
}

// Ends the session of a slot's connection from another one, as a server restart does to every copy.
void EndSession(Database& admin, ServerSlot& slot) {
    auto pid = slot.Connection().Prepare("SELECT pg_backend_pid()");
    ASSERT_TRUE(pid.Step());
    auto end =
        admin.Prepare("SELECT pg_terminate_backend(:prmInt, 5000)", {Binding::Int("prmInt", pid.IntAt(0))});
    ASSERT_TRUE(end.Step());
    ASSERT_TRUE(end.BoolAt(0));
}

TEST_F(ServerSlotsTest, ASlotLostWithItsSessionIsTakenAgainUnderTheSameNameOrGivenUp) {
    auto own = ClaimServerSlot(database->Address());
    ASSERT_TRUE(own.has_value());
    const int slot = own->Number();
    const long long token = own->Token();
    EXPECT_GT(token, 0);
    Database db = OpenServerStore(database->Address());
    EXPECT_TRUE(ServerSlotHeldBy(db, slot, token));
    EXPECT_TRUE(own->Keep());

    EndSession(db, *own);
    ASSERT_TRUE(Eventually([&] { return !ServerSlotHeldBy(db, slot, token); }));
    EXPECT_TRUE(own->Keep()) << "taken again on a new session";
    EXPECT_EQ(own->Number(), slot);
    EXPECT_TRUE(ServerSlotHeldBy(db, slot, token)) << "the same name for the copies that judge it";

    // A copy starting meanwhile leaves the slot of a mailing run to its copy while another is free.
    EndSession(db, *own);
    ASSERT_TRUE(Eventually([&] { return !ServerSlotHeldBy(db, slot, token); }));
    auto newcomer = ClaimServerSlot(database->Address(), {slot});
    ASSERT_TRUE(newcomer.has_value());
    EXPECT_NE(newcomer->Number(), slot);
    EXPECT_TRUE(own->Keep());
    EXPECT_TRUE(OtherCopiesOnServer(db, *own));

    // Taken by another copy before this one came back: lost for good.
    EndSession(db, *own);
    ASSERT_TRUE(Eventually([&] { return !ServerSlotHeldBy(db, slot, token); }));
    auto thief = ClaimServerSlot(database->Address());
    ASSERT_TRUE(thief.has_value());
    ASSERT_EQ(thief->Number(), slot);
    EXPECT_FALSE(own->Keep());
    EXPECT_FALSE(own->Keep()) << "stays lost";
    EXPECT_FALSE(ServerSlotHeldBy(db, slot, token));
    EXPECT_TRUE(ServerSlotHeldBy(db, slot, thief->Token()));
}

// A copy that sat idle through a restart and found its slot taken goes on under another one.
TEST_F(ServerSlotsTest, ALostSlotIsReplacedByAnotherFreeOneUnderTheSameToken) {
    auto own = ClaimServerSlot(database->Address());
    ASSERT_TRUE(own.has_value());
    const int slot = own->Number();
    const long long token = own->Token();
    Database db = OpenServerStore(database->Address());
    EndSession(db, *own);
    ASSERT_TRUE(Eventually([&] { return !ServerSlotHeldBy(db, slot, token); }));
    auto thief = ClaimServerSlot(database->Address());
    ASSERT_TRUE(thief.has_value());
    ASSERT_EQ(thief->Number(), slot);
    auto runOwner = ClaimServerSlot(database->Address()); // holds the next slot, which a run names
    ASSERT_TRUE(runOwner.has_value());
    EndSession(db, *runOwner);
    ASSERT_TRUE(Eventually([&] { return !ServerSlotHeldBy(db, runOwner->Number(), runOwner->Token()); }));
    ASSERT_FALSE(own->Keep());

    ASSERT_TRUE(own->TakeAnotherSlot({runOwner->Number()}));
    EXPECT_NE(own->Number(), slot);
    EXPECT_NE(own->Number(), runOwner->Number()) << "a slot a run names is left to its copy";
    EXPECT_EQ(own->Token(), token);
    EXPECT_TRUE(ServerSlotHeldBy(db, own->Number(), token));
    EXPECT_TRUE(own->Keep());
    EXPECT_TRUE(ServerSlotHeldBy(db, slot, thief->Token())) << "the other copy keeps what it took";
}

// The runs judge liveness inside their writing transactions, on connections of their own: the slot is
// taken again beside such a transaction, not after its write lock (which would wait the busy time-out
// and fail as "database busy").
TEST_F(ServerSlotsTest, ASlotIsTakenAgainWhileAnotherConnectionOfTheCopyWrites) {
    // A short wait for locks, so that a wait for the write lock fails at once.
    struct ShortBusyTimeout {
        ShortBusyTimeout() { setenv("SMSVEXLOR_BUSY_TIMEOUT_MS", "2000", 1); }
        ~ShortBusyTimeout() { unsetenv("SMSVEXLOR_BUSY_TIMEOUT_MS"); }
    } shortWait;
    auto own = ClaimServerSlot(database->Address());
    ASSERT_TRUE(own.has_value());
    Database db = OpenServerStore(database->Address());
    EndSession(db, *own);
    ASSERT_TRUE(Eventually([&] { return !ServerSlotHeldBy(db, own->Number(), own->Token()); }));
    {
        Transaction writing(db);
        db.Execute("INSERT INTO List (Name, Active) VALUES ('a', 1)");
        bool kept = false;
        EXPECT_NO_THROW(kept = own->Keep());
        EXPECT_TRUE(kept);
        writing.Commit();
    }
    EXPECT_TRUE(ServerSlotHeldBy(db, own->Number(), own->Token()));
    // A slot taken by another copy meanwhile is given up without holding the token alone.
    EndSession(db, *own);
    ASSERT_TRUE(Eventually([&] { return !ServerSlotHeldBy(db, own->Number(), own->Token()); }));
    auto thief = ClaimServerSlot(database->Address());
    ASSERT_TRUE(thief.has_value());
    ASSERT_EQ(thief->Number(), own->Number());
    EXPECT_FALSE(own->Keep());
    auto token = db.Prepare(
        "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND objsubid = 1 AND "
        "classid = CAST(:prmInt AS OID) AND objid = CAST(:prmInt2 AS OID)",
        {Binding::Int("prmInt", static_cast<std::int64_t>(static_cast<std::uint64_t>(own->Token()) >> 32)),
         Binding::Int("prmInt2", own->Token() & 0xffffffffll)});
    ASSERT_TRUE(token.Step());
    EXPECT_EQ(token.IntAt(0), 0) << "the token is not held without the slot";
}

} // namespace
} // namespace vexlor
