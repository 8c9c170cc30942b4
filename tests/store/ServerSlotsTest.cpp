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

} // namespace
} // namespace vexlor
