#include "lists/StoreStartup.h"

#include "base/InstanceSlots.h"
#include "store/Schema.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace vexlor {
namespace {

class StoreStartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SMSVEXLOR_DATA_DIR", slots.Path().c_str(), 1);
        // The slot stays claimed for the whole process, so a later test of the same run finds its folder
        // made by nobody else.
        std::filesystem::create_directories(slots.Path() / "Local Tables");
        ASSERT_TRUE(ClaimInstanceNumber().has_value());
    }
    long long Count(const std::string& sql) {
        auto count = db.Prepare(sql);
        count.Step();
        return count.IntAt(0);
    }
    test::TempDir slots;
    Database db{":memory:"};
};

TEST_F(StoreStartupTest, UpgradesAnOldListTable) {
    db.Execute("CREATE TABLE List (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, TextSMS VARCHAR(160))");
    db.Execute("INSERT INTO List (Name, TextSMS) VALUES ('a', 'x')");
    CreateMissingTables(db);
    EXPECT_EQ(PrepareStoreAtStart(db), 0);
    EXPECT_EQ(Count("select count(*) from pragma_table_info('List') where name='Active'"), 1);
    EXPECT_EQ(Count("select count(*) from List where TextSMS='x' and Active is null"), 1);
}

TEST_F(StoreStartupTest, ClearsFlagsLeftSetWhenNoOtherCopyRuns) {
    CreateMissingTables(db);
    db.Execute("INSERT INTO List (Name, Active) VALUES ('a', 1), ('b', 0), ('c', 1)");
    EXPECT_EQ(PrepareStoreAtStart(db), 2);
    EXPECT_EQ(Count("select count(*) from List where Active=1"), 0);
}

TEST_F(StoreStartupTest, KeepsFlagsWhileAnotherCopyRuns) {
    CreateMissingTables(db);
    db.Execute("INSERT INTO List (Name, Active) VALUES ('a', 1)");
    const auto other = InstanceSlots().CheckFreeMutex((InstanceNumber() + 1) % kInstanceSlotCount);
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(PrepareStoreAtStart(db), 0);
    EXPECT_EQ(Count("select count(*) from List where Active=1"), 1);
}

} // namespace
} // namespace vexlor
