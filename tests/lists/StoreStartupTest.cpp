#include "lists/StoreStartup.h"

#include "base/InstanceSlots.h"
#include "store/Schema.h"
#include "store/StoreLocation.h"
#include "support/FaultyStores.h"
#include "support/PermissionChecks.h"
#include "support/TempDir.h"

#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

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
    long long Count(const std::string& sql) { return Count(db, sql); }
    static long long Count(Database& on, const std::string& sql) {
        auto count = on.Prepare(sql);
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

// ---- The database file at start ------------------------------------------------------------------------

namespace fs = std::filesystem;
using test::StoreFault;
using ::testing::HasSubstr;
using ::testing::StartsWith;

struct StartCase {
    const char* name;
    StoreFault fault;
    bool otherCopyRuns;
    bool setAside;      // else the file is left where it is
    bool goesOn;        // a database to work with
    std::string notice; // how the notice starts after "Файл базы данных "<file>""; empty: none
};

// Names the case in test listings.
void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class OpenStoreAtStartTest : public StoreStartupTest, public ::testing::WithParamInterface<StartCase> {
protected:
    fs::path File() const { return DatabaseFile(); }
    // The set-aside database files, without their companions.
    std::vector<fs::path> SetAsideFiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(File().parent_path())) {
            const std::string name = entry.path().filename().string();
            if (name.find(".повреждена-") != std::string::npos && !name.ends_with("-wal") &&
                !name.ends_with("-shm"))
                found.push_back(entry.path());
        }
        return found;
    }
};

TEST_P(OpenStoreAtStartTest, SetsAsideOnlyWhenAlone) {
    const StartCase& c = GetParam();
    test::WriteFaultyStore(File(), c.fault);
    const auto bytes = fs::file_size(File());
    std::optional<InstanceSlot> other;
    if (c.otherCopyRuns)
        other = InstanceSlots().CheckFreeMutex((InstanceNumber() + 1) % kInstanceSlotCount);

    StoreAtStart start = OpenStoreAtStart(File(), true);

    EXPECT_EQ(start.db.has_value(), c.goesOn);
    EXPECT_EQ(start.setAside, c.setAside);
    EXPECT_FALSE(start.readOnly);
    if (c.notice.empty()) {
        EXPECT_EQ(start.notice, "");
    } else {
        EXPECT_THAT(start.notice, StartsWith("Файл базы данных \"" + File().string() + "\"" + c.notice));
    }
    const auto aside = SetAsideFiles();
    if (c.setAside) {
        // The old file under the name the notice gives, the new database in its place.
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(fs::file_size(aside[0]), bytes);
        EXPECT_THAT(aside[0].filename().string(), StartsWith("vexlor.sqlite3.повреждена-20"));
        EXPECT_THAT(start.notice, HasSubstr("переименован в \"" + aside[0].string() + "\""));
        EXPECT_EQ(Count(*start.db, "select count(*) from List"), 0);
    } else {
        EXPECT_TRUE(aside.empty());
        if (c.fault != StoreFault::Empty) {
            EXPECT_EQ(fs::file_size(File()), bytes) << "left as it was";
        }
    }
    if (start.db) {
        EXPECT_EQ(Count(*start.db, "select count(*) from sqlite_master where name='NumberLog'"), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, OpenStoreAtStartTest,
    ::testing::Values(
        StartCase{"Empty", StoreFault::Empty, false, true, true, " пуст (0 байт); он переименован"},
        StartCase{"Garbage", StoreFault::Garbage, false, true, true, " поврежден; он переименован"},
        StartCase{"Truncated", StoreFault::Truncated, false, true, true, " поврежден; он переименован"},
        // The other copy uses that file: it stays, and this copy does not start.
        StartCase{"DamagedWhileAnotherCopyRuns", StoreFault::Truncated, true, false, false,
                  " поврежден. Закройте все копии программы"},
        // A 0-byte file beside a running copy may be one that copy is making this moment.
        StartCase{"EmptyWhileAnotherCopyRuns", StoreFault::Empty, true, false, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreStartupTest, ASoundDatabaseIsOpenedAsItIs) {
    test::WriteSoundStore(DatabaseFile(), 5);
    StoreAtStart start = OpenStoreAtStart(DatabaseFile(), true);
    ASSERT_TRUE(start.db);
    EXPECT_EQ(start.notice, "");
    EXPECT_EQ(Count(*start.db, "select count(*) from List"), 5);
}

// Lists and journals can still be viewed; the user is told that changes are not kept.
TEST_F(StoreStartupTest, AReadOnlyDatabaseIsOpenedForReading) {
    test::WriteSoundStore(DatabaseFile(), 5);
    {
        Database db = OpenStore(DatabaseFile());
        db.Execute(
            "update List set Active=1"); // left by a copy that died: not cleared, as nothing is written
    }
    chmod(DatabaseFile().c_str(), 0444);
    const test::PermissionChecksInThisThread checks;
    StoreAtStart start = OpenStoreAtStart(DatabaseFile(), true);
    ASSERT_TRUE(start.db);
    EXPECT_TRUE(start.readOnly);
    EXPECT_EQ(start.notice, "Нет права записи в базу данных \"" + DatabaseFile().string() +
                                "\": списки и журналы можно просматривать, но изменения не сохранятся.");
    EXPECT_EQ(Count(*start.db, "select count(*) from List where Active=1"), 5);
}

// A lock another program holds beyond the busy time-out ends the start with its reason, not an error.
TEST_F(StoreStartupTest, ALockHeldBeyondTheTimeOutRefusesTheStart) {
    setenv("SMSVEXLOR_BUSY_TIMEOUT_MS", "200", 1);
    test::WriteSoundStore(DatabaseFile(), 5);
    Database holder(DatabaseFile());
    holder.Execute("BEGIN IMMEDIATE");
    const StoreAtStart start = OpenStoreAtStart(DatabaseFile(), true);
    unsetenv("SMSVEXLOR_BUSY_TIMEOUT_MS");
    EXPECT_FALSE(start.db);
    EXPECT_EQ(start.notice, "Не удается открыть базу данных \"" + DatabaseFile().string() +
                                "\": база данных занята другой программой.");
}

} // namespace
} // namespace vexlor
