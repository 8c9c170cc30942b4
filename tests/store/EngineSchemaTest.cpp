/*
 * Runs one set of schema checks on both SQLite and PostgreSQL, then checks the translation between
 * their dialects on plain strings. The engine tests write their SQL in SQLite's dialect for either
 * engine, so on the server they also exercise the translation. Helpers read a table's columns and
 * single numbers through the same connection the test uses. Tests that reopen a store let the
 * earlier connection close first, so what they find comes from the database itself. The
 * translation cases open no database and run even where the server tests are skipped.
 */
#include "store/Database.h"
#include "store/PostgresDialect.h"
#include "store/Schema.h"
#include "store/SchemaCheck.h"
#include "store/StoreError.h"
#include "store/TextCase.h"
#include "support/TestDatabases.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vexlor {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Column names in upper case: PostgreSQL keeps unquoted names in lower case.
std::vector<std::string> ColumnsOf(Database& db, const std::string& table) {
    std::vector<std::string> names;
    // The name is joined into the SQL unescaped, so pass only fixed table names. In SQLite an
    // unknown table gives no rows, hence an empty list.
    auto info = db.Prepare("PRAGMA table_info(" + table + ")");
    while (info.Step())
        names.push_back(UpperCase(info.Text("name")));
    return names;
}

// The result of Step() is not checked, so the query must give a row, as an aggregate without GROUP
// BY does even on an empty table.
long long Count(Database& db, const std::string& sql) {
    auto count = db.Prepare(sql);
    count.Step();
    return count.IntAt(0);
}

// The program's tables as both engines make them.
class EngineSchemaTest : public ::testing::TestWithParam<test::Engine> {
protected:
    void SetUp() override {
        // A skip in SetUp() also keeps the test's body from running.
        if (!store.Available())
            GTEST_SKIP() << test::kNoTestServer;
    }
    // GoogleTest builds a new fixture for each test; stores opened within one test share this
    // database.
    test::TestDatabase store{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Engines, EngineSchemaTest,
                         ::testing::Values(test::Engine::Sqlite, test::Engine::Postgres),
                         test::EngineNamer());

TEST_P(EngineSchemaTest, CreatesTheFiveTablesWithTheirColumnsInOrder) {
    Database db = store.OpenProgramStore();
    EXPECT_THAT(ColumnsOf(db, "List"), ElementsAre("ID", "NAME", "TEXTSMS", "ACTIVE"));
    EXPECT_THAT(ColumnsOf(db, "NumberList"),
                ElementsAre("ID", "LISTID", "NUMBER", "PROCESSED", "SENDINGMARK"));
    EXPECT_THAT(ColumnsOf(db, "UserValues"), ElementsAre("ID", "NUMBERID", "VAL"));
    EXPECT_THAT(ColumnsOf(db, "NumberLog"),
                ElementsAre("ID", "NUMBER", "TEXTSMS", "MR", "SENDTIME", "NAME", "STARTTIME", "SENDRESULTOK",
                            "NUMID", "LISTID", "IMEI", "REPORTORIG", "STATUSSC", "RECEIVETIMESC",
                            "RECEIVETIMECLIENT", "MMS"));
    EXPECT_THAT(ColumnsOf(db, "ReceivedSMS"),
                ElementsAre("HASH", "SCA", "NUMBER", "RECEIVETIMESC", "RECEIVETIMECLIENT", "TEXTSMS", "PDU",
                            "STARTTIME", "IMEI", "SMSCOUNT", "SMSNO", "FULLSMS", "REFNUM", "MAINHASH"));
    // Only the total is compared: a missing index lowers it without telling which, and further
    // indexes go unnoticed.
    EXPECT_EQ(Count(db,
                    "SELECT count(*) FROM sqlite_master WHERE type='index' AND name IN ('NumberLog_IMEI_ID', "
                    "'NumberLog_Number_MR', 'NumberLog_NumID_ID')"),
              3);
}

TEST_P(EngineSchemaTest, KeepsExistingTablesAndTheirRowsAtTheNextStart) {
    {
        Database db = store.OpenProgramStore();
        db.Execute("INSERT INTO List (Name) VALUES ('kept')");
    }
    Database db = store.OpenProgramStore();
    // 'kept' is found through 'KEPT' because both sides pass through upper(); exactly 1 also shows
    // that the second start did not double the row.
    EXPECT_EQ(Count(db, "SELECT count(*) FROM List WHERE upper(Name)=upper('KEPT')"), 1);
}

TEST_P(EngineSchemaTest, IdsAscendNeverReusedAndTheProcessedFlagStartsFalse) {
    Database db = store.OpenProgramStore();
    db.Execute("INSERT INTO NumberList (ListID, Number) VALUES (1, 'a'), (1, 'b')");
    const auto last = db.LastInsertId();
    EXPECT_EQ(Count(db, "SELECT max(ID) FROM NumberList"), last);
    // The insert names neither column, so both values come from the table's defaults.
    EXPECT_EQ(Count(db, "SELECT count(*) FROM NumberList WHERE processed=false AND SendingMark IS NULL"), 2);
    // With the table empty, an ID taken from the highest remaining row would start at 1 again. If
    // the last ID was 2, the next must still be above 2.
    db.Execute("DELETE FROM NumberList");
    db.Execute("INSERT INTO NumberList (ListID, Number) VALUES (1, 'a')");
    EXPECT_GT(db.LastInsertId(), last);
}

// The copy of a database keeps the IDs it is given, and the store goes on above them.
TEST_P(EngineSchemaTest, GivenIdsAreKeptAndNewOnesFollowThem) {
    Database db = store.OpenProgramStore();
    db.Execute("INSERT INTO List (ID, Name) VALUES (1000, 'copied')");
    // An explicit ID does not move PostgreSQL's identity sequence, whereas SQLite's AUTOINCREMENT
    // follows the largest ID. After setval(..., 1000) the next ID is 1001; without it the server
    // would hand out a low one.
    if (db.Kind() == Database::Engine::Postgres)
        db.Execute("SELECT setval(pg_get_serial_sequence('list', 'id'), 1000)");
    db.Execute("INSERT INTO List (Name) VALUES ('new')");
    EXPECT_GT(db.LastInsertId(), 1000);
}

TEST_P(EngineSchemaTest, ListUpgradeTurnsAShortTextIntoALongOneKeepingTexts) {
    // Open() rather than OpenProgramStore(), so that the old form of List can be made by hand
    // first.
    Database db = store.Open();
    db.Execute(
        "CREATE TABLE List (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name VARCHAR(64), TextSMS VARCHAR(160))");
    db.Execute("INSERT INTO List (Name, TextSMS) VALUES ('one', 'Здравствуйте, [№1]!'), ('two', '')");
    CreateMissingTables(db);
    const ListUpgradeResult result = UpgradeListTable(db);
    EXPECT_TRUE(result.addedActive);
    EXPECT_TRUE(result.convertedTextSMS);
    // An upgraded table has TEXTSMS last, a new one has it before ACTIVE: reading List by column
    // position would differ between them.
    EXPECT_THAT(ColumnsOf(db, "List"), ElementsAre("ID", "NAME", "ACTIVE", "TEXTSMS"));
    auto rows = db.Prepare("SELECT TextSMS, Active FROM List ORDER BY ID");
    std::vector<std::string> texts;
    while (rows.Step()) {
        texts.push_back(rows.TextAt(0));
        EXPECT_FALSE(rows.BoolAt(1));
    }
    EXPECT_THAT(texts, ElementsAre("Здравствуйте, [№1]!", ""));
    // A second upgrade finds nothing to convert, so it can be repeated at each start.
    EXPECT_FALSE(UpgradeListTable(db).convertedTextSMS);
    // The result is the number of flags cleared; none of the upgraded rows was active.
    EXPECT_EQ(ClearActiveFlags(db), 0);
}

// A server database is often shared with other programs; the program's own SQLite file holds no other
// program's tables.
class ServerSchemaTest : public EngineSchemaTest {};

// GoogleTest instantiates suites by name: this one needs its own line, and the base fixture's
// tests are not repeated under it.
INSTANTIATE_TEST_SUITE_P(Engines, ServerSchemaTest, ::testing::Values(test::Engine::Postgres),
                         test::EngineNamer());

TEST_P(ServerSchemaTest, TablesOfAnotherProgramWithTheSameNamesAreRefused) {
    {
        Database db = store.Open();
        db.Execute("CREATE TABLE NumberLog (ID INTEGER PRIMARY KEY AUTOINCREMENT, Phone TEXT, Body TEXT)");
    }
    try {
        store.OpenProgramStore();
        // FAIL() records a failure and returns without throwing StoreError, so the handler below
        // cannot swallow it.
        FAIL() << "no error";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.Code(), StoreError::kForeignTables);
        // The table's name is in what(), while the text for the user stays general.
        EXPECT_THAT(error.what(), HasSubstr("NumberLog"));
        EXPECT_EQ(StoreErrorText(error),
                  "Ошибка базы данных: в базе данных есть таблицы другой программы с теми же именами.");
    }
}

// ---- the translation to PostgreSQL's dialect ----

struct TranslationCase {
    // Becomes part of the test's name, so it must be unique and hold only letters and digits.
    const char* name;
    const char* sql;
    const char* expected;
};

// GoogleTest finds this by the argument's namespace and shows the case's name in failures instead
// of its raw bytes.
void PrintTo(const TranslationCase& c, std::ostream* out) {
    *out << c.name;
}

class PostgresDialectTest : public ::testing::TestWithParam<TranslationCase> {};

TEST_P(PostgresDialectTest, Translates) {
    // The match is exact, spaces included: "PRIMARY KEY , N" keeps the space left where
    // AUTOINCREMENT stood.
    EXPECT_EQ(TranslateForPostgres(GetParam().sql).text, GetParam().expected);
}

// Parameters are numbered by first use, so a repeated :prmStr is $1 again. LIKE gains ESCAPE ''
// because PostgreSQL otherwise takes a backslash as the escape character and SQLite has none.
// Booleans become 1 and 0 to suit the SMALLINT columns, and INTEGER becomes BIGINT because
// SQLite's integers hold 64 bits.
INSTANTIATE_TEST_SUITE_P(
    Rules, PostgresDialectTest,
    ::testing::Values(
        TranslationCase{"SameNameSameNumber", "select * from T where A=:prmStr or B=:prmInt or C=:prmStr",
                        "select * from T where A=$1 or B=$2 or C=$1"},
        TranslationCase{"NothingInsideLiteralsOrQuotes", "select ':prmStr', 'true', 'upper(x)' from T",
                        "select ':prmStr', 'true', 'upper(x)' from T"},
        TranslationCase{"CastsStay", "select x::text from T", "select x::text from T"},
        TranslationCase{"Booleans", "update T set A=true where B=FALSE", "update T set A=1 where B=0"},
        TranslationCase{"Upper", "select * from List where upper(Name)=upper(:prmStr)",
                        "select * from List where pg_temp.vexlor_upper(Name)=pg_temp.vexlor_upper($1)"},
        TranslationCase{"LikeParameter", "select 1 from T where A like :prmStr and B=1",
                        "select 1 from T where A like $1 ESCAPE '' and B=1"},
        TranslationCase{"LikeLiteralInParentheses", "select 1 from T where (A LIKE 'x%')",
                        "select 1 from T where (A LIKE 'x%' ESCAPE '')"},
        TranslationCase{"LikeWithItsOwnEscape", "select 1 from T where A like 'x!%' escape '!'",
                        "select 1 from T where A like 'x!%' escape '!'"},
        TranslationCase{"QuotedNamesInLowerCase", "update List set List.\"Active\"=1",
                        "update List set List.\"active\"=1"},
        TranslationCase{
            "TableDefinition",
            "CREATE TABLE IF NOT EXISTS L (ID INTEGER PRIMARY KEY AUTOINCREMENT, N TEXT, B BOOLEAN "
            "DEFAULT 0, C INTEGER)",
            "CREATE TABLE IF NOT EXISTS L (ID BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY , N "
            "TEXT COLLATE \"C\", B SMALLINT DEFAULT 0, C BIGINT)"},
        TranslationCase{"AddedColumn", "ALTER TABLE List ADD COLUMN Active BOOLEAN",
                        "ALTER TABLE List ADD COLUMN Active SMALLINT"},
        TranslationCase{"TrailingSemicolon", "delete from T;  ", "delete from T"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PostgresDialectTest, SeveralStatementsAreNoticed) {
    EXPECT_TRUE(TranslateForPostgres("delete from T; drop table T").several);
    // A semicolon inside a literal ends nothing, and empty statements after the last one do not
    // count.
    EXPECT_FALSE(TranslateForPostgres("delete from T where A=';'; ;").several);
}

} // namespace
} // namespace vexlor
