#include "store/StoreCopy.h"

#include "store/StoreError.h"
#include "store/StoreLocation.h"
#include "support/TempDir.h"
#include "support/TestDatabases.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace vexlor {
namespace {

using ::testing::ElementsAre;

// Every row of a table, each value as text ("<null>" for null), in key order.
std::vector<std::string> Rows(Database& db, const std::string& table, const std::string& key) {
    std::vector<std::string> rows;
    auto select = db.Prepare("SELECT * FROM " + table + " ORDER BY " + key);
    while (select.Step()) {
        std::string row;
        for (int i = 0; i < select.ColumnCount(); ++i)
            row += (select.IsNullAt(i) ? std::string("<null>") : select.TextAt(i)) + "|";
        rows.push_back(row);
    }
    return rows;
}

long long Count(Database& db, const std::string& sql) {
    auto count = db.Prepare(sql);
    count.Step();
    return count.IntAt(0);
}

class StoreCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!target.Available())
            GTEST_SKIP() << test::kNoTestServer;
        Database db = Source();
        db.Execute("INSERT INTO List (ID, Name, TextSMS, Active) VALUES (5, 'Первый', 'Привет, [№1]!', 0), "
                   "(9, 'deleted later', '', 1), (7, 'Второй', 'tab\there\nline\\\\back', NULL)");
        db.Execute("DELETE FROM List WHERE ID=9"); // the counter stays at 9
        db.Execute(
            "INSERT INTO NumberList (ListID, Number, Processed, SendingMark) VALUES (5, '79160000001', 1, "
            "NULL), (5, '79160000002', 'true', '2027.01.04 10:00:00 356938035643809')");
        db.Execute("INSERT INTO UserValues (NumberID, Val) VALUES (1, 'Иван'), (2, '')");
        db.Execute(
            "INSERT INTO NumberLog (Number, TextSMS, MR, SendTime, Name, StartTime, SendResultOK, NumID, "
            "ListID, IMEI, StatusSC) VALUES ('79160000001', 'Привет, Иван!', 17, '2027-01-04 10:00:01.123', "
            "'Первый', '2027.01.04 10:00:00', 1, 1, 5, '356938035643809', NULL)");
        db.Execute(
            "INSERT INTO ReceivedSMS (Hash, Number, TextSMS, FullSMS, MainHash, SMSCount, SMSNo, RefNum) "
            "VALUES (-4000000000, '+79161234567', 'ответ', 1, -4000000000, 1, 1, 0)");
    }

    Database Source() { return OpenStore(folder / "vexlor.sqlite3"); }

    test::TempDir folder;
    test::TestDatabase target{test::Engine::Postgres};
};

TEST_F(StoreCopyTest, EveryRowArrivesEqualWithItsIdsAndNewIdsFollowTheSourcesCounters) {
    Database from = Source();
    Database to = target.OpenProgramStore();
    std::vector<std::int64_t> progress;
    const StoreCopyResult result = CopyStore(
        from, to, [&](std::int64_t done, std::int64_t, const std::string&) { progress.push_back(done); });
    EXPECT_EQ(result.rows, 8);
    // The program's tables, and whatever tables of its own the schema has besides (all of them).
    EXPECT_THAT(result.tables,
                ::testing::IsSupersetOf({"List", "NumberList", "NumberLog", "ReceivedSMS", "UserValues"}));
    EXPECT_THAT(result.skipped, ::testing::IsEmpty());
    EXPECT_THAT(progress, ::testing::Contains(8));

    EXPECT_EQ(Rows(from, "List", "ID"), Rows(to, "List", "ID"));
    EXPECT_EQ(Rows(from, "UserValues", "ID"), Rows(to, "UserValues", "ID"));
    EXPECT_EQ(Rows(from, "NumberLog", "ID"), Rows(to, "NumberLog", "ID"));
    EXPECT_EQ(Rows(from, "ReceivedSMS", "Hash"), Rows(to, "ReceivedSMS", "Hash"));
    // A boolean a legacy writer left as a word arrives as its number.
    EXPECT_THAT(
        Rows(to, "NumberList", "ID"),
        ElementsAre("1|5|79160000001|1|<null>|", "2|5|79160000002|1|2027.01.04 10:00:00 356938035643809|"));

    to.Execute("INSERT INTO List (Name) VALUES ('new')");
    EXPECT_EQ(to.LastInsertId(), 10) << "past the deleted list 9 too";
    to.Execute("INSERT INTO NumberLog (Number) VALUES ('x')");
    EXPECT_EQ(to.LastInsertId(), 2);
}

TEST_F(StoreCopyTest, ASecondCopyIsRefusedBeforeWritingAnything) {
    Database from = Source();
    Database to = target.OpenProgramStore();
    CopyStore(from, to);
    from.Execute("INSERT INTO NumberLog (Number) VALUES ('later')");
    try {
        CopyStore(from, to);
        FAIL() << "copied into a database with rows";
    } catch (const StoreCopyTargetNotEmpty& full) {
        EXPECT_EQ(full.table, "List");
        EXPECT_EQ(full.rows, 2);
    }
    EXPECT_EQ(Count(to, "SELECT count(*) FROM NumberLog"), 1);
    EXPECT_FALSE(to.InTransaction());
    EXPECT_FALSE(from.InTransaction());
}

TEST_F(StoreCopyTest, ARowTheServerRefusesLeavesTheTargetEmpty) {
    Database from = Source();
    from.Execute("INSERT INTO NumberLog (Number, MR) VALUES ('79160000003', 'not a number')");
    Database to = target.OpenProgramStore();
    EXPECT_THROW(CopyStore(from, to), StoreError);
    EXPECT_FALSE(to.InTransaction());
    for (const char* table : {"List", "NumberList", "UserValues", "NumberLog", "ReceivedSMS"})
        EXPECT_EQ(Count(to, std::string("SELECT count(*) FROM ") + table), 0) << table;
}

} // namespace
} // namespace vexlor
