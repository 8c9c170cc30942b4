/*
 * Checks that claiming a list in the shared database works as a lock between connections: the
 * first claim wins, a second one fails even on the connection that holds it, and SetListActive
 * with false frees the list for the other.
 */
#include "lists/ListStorage.h"
#include "mailing/MailingListQueries.h"
#include "store/StoreLocation.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace vexlor {
namespace {

// Two copies of the program share the database file; each has its own connection.
TEST(ListClaimTest, OnlyOneCopyClaimsAListUntilItIsReleased) {
    test::TempDir dir;
    const auto file = dir.Path() / "claim.sqlite3";
    Database first = OpenStore(file);
    Database second = OpenStore(file);
    const std::int64_t listId = AddList(first, "Клиенты", "Текст");

    EXPECT_TRUE(ClaimListActive(first, listId));
    EXPECT_TRUE(ListActiveByID(second, listId));
    EXPECT_FALSE(ClaimListActive(second, listId));
    EXPECT_FALSE(ClaimListActive(first, listId));

    SetListActive(first, listId, false);
    EXPECT_TRUE(ClaimListActive(second, listId));
}

TEST(ListClaimTest, AListThatIsNotStoredCountsAsFree) {
    test::TempDir dir;
    Database db = OpenStore(dir.Path() / "claim.sqlite3");
    // Claiming an id without a row succeeds but stores nothing, so the list still reads as
    // inactive.
    EXPECT_TRUE(ClaimListActive(db, 4242));
    EXPECT_FALSE(ListActiveByID(db, 4242));
}

} // namespace
} // namespace vexlor
