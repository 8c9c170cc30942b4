#include "store/Schema.h"

#include "store/Database.h"
#include "store/StoreError.h"
#include "store/StoreLocation.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace vexlor {
namespace {

using ::testing::ElementsAre;
using ::testing::IsSupersetOf;

std::vector<std::string> ColumnsOf(Database& db, const std::string& table) {
    std::vector<std::string> names;
    auto info = db.Prepare("PRAGMA table_info(" + table + ")");
    while (info.Step())
        names.push_back(info.Text("name"));
    return names;
}

// Describes each index by its columns joined with commas, for example "ListID,ID". Index names are
// left out, so renaming an index does not break a test.
std::vector<std::string> IndexedColumns(Database& db, const std::string& table) {
    std::vector<std::string> result;
    auto list = db.Prepare("PRAGMA index_list(" + table + ")");
    while (list.Step()) {
        std::string columns;
        // Runs inside the outer loop while the list statement is still between two rows; the two
        // statements do not disturb each other.
        auto info = db.Prepare("PRAGMA index_info(" + list.Text("name") + ")");
        while (info.Step())
            columns += (columns.empty() ? "" : ",") + info.Text("name");
        result.push_back(columns);
    }
    return result;
}

// ElementsAre wants exactly these names in this order, so an added, lost or moved column fails.
TEST(SchemaTest, CreatesTheFiveTablesWithTheirColumnsInOrder) {
    Database db = OpenStore(":memory:");
    EXPECT_THAT(ColumnsOf(db, "List"), ElementsAre("ID", "Name", "TextSMS", "Active"));
    EXPECT_THAT(ColumnsOf(db, "NumberList"),
                ElementsAre("ID", "ListID", "Number", "Processed", "SendingMark"));
    EXPECT_THAT(ColumnsOf(db, "UserValues"), ElementsAre("ID", "NumberID", "Val"));
    EXPECT_THAT(ColumnsOf(db, "NumberLog"),
                ElementsAre("ID", "Number", "TextSMS", "MR", "SendTime", "Name", "StartTime", "SendResultOK",
                            "NumID", "ListID", "IMEI", "ReportOrig", "StatusSC", "ReceiveTimeSC",
                            "ReceiveTimeClient", "MMS"));
    EXPECT_THAT(ColumnsOf(db, "ReceivedSMS"),
                ElementsAre("Hash", "SCA", "Number", "ReceiveTimeSC", "ReceiveTimeClient", "TextSMS", "PDU",
                            "StartTime", "IMEI", "SMSCount", "SMSNo", "FullSMS", "RefNum", "MainHash"));
}

// IsSupersetOf allows further indexes, such as those SQLite makes by itself. The order within a
// string does count: "Number,MR" is a different index from "MR,Number".
TEST(SchemaTest, CreatesTheLookupIndexes) {
    Database db = OpenStore(":memory:");
    EXPECT_THAT(IndexedColumns(db, "NumberList"), IsSupersetOf({"ListID,ID"}));
    EXPECT_THAT(IndexedColumns(db, "UserValues"), IsSupersetOf({"NumberID,ID"}));
    EXPECT_THAT(IndexedColumns(db, "NumberLog"), IsSupersetOf({"IMEI,ID", "Number,MR", "NumID,ID"}));
    EXPECT_THAT(IndexedColumns(db, "ReceivedSMS"),
                IsSupersetOf({"MainHash", "Number,SMSCount,RefNum", "ReceiveTimeClient,Hash"}));
}

TEST(SchemaTest, KeepsExistingTablesAndTheirRows) {
    test::TempDir dir;
    {
        // The block closes the first connection, so the second OpenStore works on a finished file
        // that already has its tables.
        Database db = OpenStore(dir / "db");
        db.Execute("INSERT INTO List (Name) VALUES ('kept')");
    }
    Database db = OpenStore(dir / "db");
    auto count = db.Prepare("SELECT count(*) FROM List");
    ASSERT_TRUE(count.Step());
    EXPECT_EQ(count.IntAt(0), 1);
}

// Processed is left out of the insert. If its default were NULL, the comparison with false would
// give NULL and the row would not be found.
TEST(SchemaTest, NewProcessedFlagDefaultsToFalse) {
    Database db = OpenStore(":memory:");
    db.Execute("INSERT INTO NumberList (ListID, Number) VALUES (1, '+79001234567')");
    auto select = db.Prepare("SELECT * FROM NumberList WHERE processed=false AND listid=1");
    ASSERT_TRUE(select.Step());
    EXPECT_FALSE(select.Bool("Processed"));
}

// Without AUTOINCREMENT SQLite takes the highest ID present plus one, and an emptied table would
// start at 1 again. Here two rows make the last ID 2, so the row added after the delete must get a
// higher one.
TEST(SchemaTest, IdsAreNeverReused) {
    Database db = OpenStore(":memory:");
    db.Execute("INSERT INTO NumberList (ListID, Number) VALUES (1, 'a'), (1, 'b')");
    const auto last = db.LastInsertId();
    db.Execute("DELETE FROM NumberList");
    db.Execute("INSERT INTO NumberList (ListID, Number) VALUES (1, 'a')");
    EXPECT_GT(db.LastInsertId(), last);
}

TEST(SchemaTest, OpensTheFileInLocalTablesOfTheDataDirectory) {
    test::TempDir dir;
    // Has to be set before DatabaseFile and OpenStore are called, since it decides the folder they
    // use.
    setenv("SMSVEXLOR_DATA_DIR", dir.Path().c_str(), 1);
    EXPECT_EQ(DatabaseFile(), dir.Path() / "Local Tables" / "vexlor.sqlite3");
    { Database db = OpenStore(); }
    // The environment belongs to the whole process, so the variable is taken away before other
    // tests can see it.
    unsetenv("SMSVEXLOR_DATA_DIR");
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "Local Tables" / "vexlor.sqlite3"));
    // Opened directly and not with OpenStore, which could set the mode anew. WAL mode is kept in
    // the database file, so this shows what the first opening left there.
    Database db(dir.Path() / "Local Tables" / "vexlor.sqlite3");
    auto mode = db.Prepare("PRAGMA journal_mode");
    ASSERT_TRUE(mode.Step());
    EXPECT_EQ(mode.TextAt(0), "wal");
}

// ---- the mark of a send in flight ----

TEST(SendingMarkTest, ANumberListWithoutTheMarkGetsItAndKeepsItsRows) {
    test::TempDir dir;
    {
        // Builds the table as it was before SendingMark, with one processed row and one that is
        // not.
        Database db(dir / "db");
        db.Execute(
            "CREATE TABLE NumberList (ID INTEGER PRIMARY KEY AUTOINCREMENT, ListID INTEGER, Number TEXT, "
            "Processed BOOLEAN DEFAULT 0)");
        db.Execute("INSERT INTO NumberList (ListID, Number, Processed) VALUES (1, '79160000001', 1), "
                   "(1, '79160000002', 0)");
    }
    // The first pass adds the column. The second must notice that it is there, because adding a
    // column twice is an error in SQLite.
    for (int start = 1; start <= 2; ++start) {
        Database db = OpenStore(dir / "db");
        EXPECT_THAT(ColumnsOf(db, "NumberList"),
                    ElementsAre("ID", "ListID", "Number", "Processed", "SendingMark"))
            << "start " << start;
        // Each row becomes a short text such as "79160000001 processed". A mark that is not NULL
        // would add " marked", so the expected texts also prove that old rows get no mark.
        auto rows = db.Prepare("SELECT Number, Processed, SendingMark FROM NumberList ORDER BY ID");
        std::vector<std::string> seen;
        while (rows.Step())
            seen.push_back(rows.TextAt(0) + (rows.BoolAt(1) ? " processed" : "") +
                           (rows.IsNullAt(2) ? "" : " marked"));
        EXPECT_THAT(seen, ElementsAre("79160000001 processed", "79160000002"));
    }
}

// A NULL mark is the starting state of a new number, so the column must have no other default.
TEST(SendingMarkTest, NewDatabaseHasTheMarkAndNewNumbersStartWithout) {
    Database db = OpenStore(":memory:");
    db.Execute("INSERT INTO NumberList (ListID, Number) VALUES (1, '79160000001')");
    auto row = db.Prepare("SELECT SendingMark FROM NumberList");
    ASSERT_TRUE(row.Step());
    EXPECT_TRUE(row.IsNullAt(0));
}

// ---- upgrade of List ----

struct ListForm {
    const char* name;
    const char* createSql;
    // True for the forms that lack the Active column.
    bool expectAddedActive;
    // True for the forms in which TextSMS has a CHAR type with a length.
    bool expectConverted;
};

// Names the case in test listings.
void PrintTo(const ListForm& c, std::ostream* os) {
    *os << c.name;
}

class ListUpgradeTest : public ::testing::TestWithParam<ListForm> {
protected:
    // The rows go in before any upgrade and cover three kinds of text: a real one, an empty one
    // and NULL.
    void SetUp() override {
        db.Execute(GetParam().createSql);
        db.Execute("INSERT INTO List (Name, TextSMS) VALUES ('one', 'Здравствуйте, [№1]!'), ('two', '')");
        db.Execute("INSERT INTO List (Name) VALUES ('three')");
        // Adds the other tables. List exists by now and is left as it is, so the upgrade in the
        // test still finds its work to do.
        CreateMissingTables(db);
    }
    // Opened when the fixture is built, before SetUp, and new for each form.
    Database db{":memory:"};
};

// Runs on each form of the table and expects the same final table and texts; only the reported
// flags differ.
TEST_P(ListUpgradeTest, BringsTheTableToItsPresentFormKeepingTexts) {
    const ListUpgradeResult result = UpgradeListTable(db);
    EXPECT_EQ(result.addedActive, GetParam().expectAddedActive);
    EXPECT_EQ(result.convertedTextSMS, GetParam().expectConverted);

    const auto columns = ColumnsOf(db, "List");
    EXPECT_THAT(columns, IsSupersetOf({"ID", "Name", "TextSMS", "Active"}));
    EXPECT_EQ(columns.size(), 4u); // no TextSMS2 left behind
    auto info = db.Prepare("SELECT type FROM pragma_table_info('List') WHERE name='TextSMS'");
    ASSERT_TRUE(info.Step());
    EXPECT_EQ(info.TextAt(0).find("CHAR"), std::string::npos);

    auto rows = db.Prepare("SELECT * FROM List ORDER BY ID");
    std::vector<std::string> texts;
    while (rows.Step()) {
        // NULL gets a text of its own, so a conversion that turned NULL into an empty string, or
        // the reverse, would be seen.
        texts.push_back(rows.IsNull("TextSMS") ? "<null>" : rows.Text("TextSMS"));
        // No row was given a flag, and Bool reads NULL as false, so this holds whether the column
        // holds NULL or 0.
        EXPECT_FALSE(rows.Bool("Active"));
    }
    EXPECT_THAT(texts, ElementsAre("Здравствуйте, [№1]!", "", "<null>"));

    // A second start finds nothing to do.
    const ListUpgradeResult again = UpgradeListTable(db);
    EXPECT_FALSE(again.addedActive);
    EXPECT_FALSE(again.convertedTextSMS);
}

// The two differences, a missing Active and a short TextSMS, are independent, and the four forms
// cover each combination. The form's name becomes part of the test name, so it must be unique and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Forms, ListUpgradeTest,
    ::testing::Values(ListForm{"Present",
                               "CREATE TABLE List (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, TextSMS "
                               "TEXT, Active BOOLEAN)",
                               false, false},
                      ListForm{
                          "LongTextWithoutActive",
                          "CREATE TABLE List (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, TextSMS TEXT)",
                          true, false},
                      ListForm{"OldForm",
                               "CREATE TABLE List (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name VARCHAR(64), "
                               "TextSMS VARCHAR(160))",
                               true, true},
                      ListForm{"ShortTextWithActive",
                               "CREATE TABLE List (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, TextSMS "
                               "CHAR(255), Active BOOLEAN)",
                               false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// SQLite does not drop a column that an index uses, which gives a reliable failure in the middle
// of the work.
TEST(ListUpgradeFailureTest, AFailedUpgradeLeavesTheTableAsItWas) {
    Database db(":memory:");
    db.Execute("CREATE TABLE List (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, TextSMS VARCHAR(160))");
    db.Execute("INSERT INTO List (Name, TextSMS) VALUES ('one', 'text')");
    // An index on the old column makes its removal fail halfway through the conversion.
    db.Execute("CREATE INDEX List_TextSMS ON List(TextSMS)");
    EXPECT_THROW(UpgradeListTable(db), StoreError);
    // Both Active and the helper column must be gone again, so the steps have to be undone
    // together and not one by one.
    EXPECT_THAT(ColumnsOf(db, "List"), ElementsAre("ID", "Name", "TextSMS"));
    // A transaction left open would make the next BEGIN on this connection fail.
    EXPECT_FALSE(db.InTransaction());
}

// The flag may be stored as the number 1 or as the text 'true', and both must be cleared. The
// result counts only the rows that were set: 'a' and 'd' make 2, while 0 and NULL do not count.
TEST(ClearActiveFlagsTest, ClearsEverySetFlag) {
    Database db = OpenStore(":memory:");
    db.Execute("INSERT INTO List (Name, Active) VALUES ('a', 1), ('b', 0), ('c', NULL), ('d', 'true')");
    EXPECT_EQ(ClearActiveFlags(db), 2);
    // Looks for both stored forms, since a comparison with 1 alone would miss the text.
    auto count = db.Prepare("SELECT count(*) FROM List WHERE Active=1 OR Active='true'");
    ASSERT_TRUE(count.Step());
    EXPECT_EQ(count.IntAt(0), 0);
}

} // namespace
} // namespace vexlor
