#include "store/ServerSlots.h"

#include "base/InstanceSlots.h"
#include "store/Schema.h"
#include "store/StoreLocation.h"
#include "support/TestDatabases.h"

#include <chrono>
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

} // namespace
} // namespace vexlor
