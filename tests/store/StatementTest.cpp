#include "store/Database.h"
#include "store/StoreError.h"
#include "store/TextCase.h"
#include "support/TestDatabases.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostream>

namespace vexlor {
namespace {

using ::testing::HasSubstr;

constexpr const char* kCreateT =
    "CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT, S TEXT, B BOOLEAN, D TEXT)";

// Each test runs on both engines, with the same SQL.
class StatementTest : public ::testing::TestWithParam<test::Engine> {
protected:
    void SetUp() override {
        if (!store.Available())
            GTEST_SKIP() << test::kNoTestServer;
        db = store.Open();
        db.Execute(kCreateT);
    }
    bool OnServer() const { return GetParam() == test::Engine::Postgres; }
    // The engine's words for a missing table and for a duplicate key.
    std::string MissingTable() const {
        return OnServer() ? "relation \"missing\" does not exist" : "no such table: Missing";
    }
    std::string DuplicateKey() const {
        return OnServer() ? "duplicate key value violates unique constraint" : "UNIQUE constraint failed";
    }
    test::TestDatabase store{GetParam()};
    Database db{":memory:"};
};

INSTANTIATE_TEST_SUITE_P(Engines, StatementTest,
                         ::testing::Values(test::Engine::Sqlite, test::Engine::Postgres),
                         test::EngineNamer());

// The text forms of booleans other writers may have left are SQLite's alone.
class SqliteStatementTest : public ::testing::Test {
protected:
    void SetUp() override { db.Execute(kCreateT); }
    Database db{":memory:"};
};

TEST_P(StatementTest, BindsNamedParametersWithOrWithoutColon) {
    db.Prepare("INSERT INTO T (S, B) VALUES (:prmStr, :prmBool)")
        .BindText("prmStr", "a")
        .BindBool(":prmBool", true)
        .Execute();
    auto select = db.Prepare("SELECT * FROM T WHERE S=:prmStr");
    select.BindText(":prmStr", "a");
    ASSERT_TRUE(select.Step());
    EXPECT_EQ(select.Int("id"), db.LastInsertId());
    EXPECT_TRUE(select.Bool("B"));
    EXPECT_FALSE(select.Step());
}

TEST_P(StatementTest, BindingAMissingParameterIsRefused) {
    auto insert = db.Prepare("INSERT INTO T (S) VALUES (:prmStr)");
    EXPECT_THROW(insert.BindText("prmStr2", "x"), StoreError);
}

TEST_P(StatementTest, RefusesSeveralStatementsInOneString) {
    EXPECT_THROW(db.Prepare("DELETE FROM T; DROP TABLE T"), StoreError);
    EXPECT_THROW(db.Prepare("   "), StoreError);
    // The table is still there: nothing of the refused string ran.
    EXPECT_NO_THROW(db.Execute("SELECT count(*) FROM T;  "));
}

TEST_P(StatementTest, ErrorsCarryTheEnginesMessage) {
    try {
        db.Prepare("SELECT * FROM Missing");
        FAIL() << "no error";
    } catch (const StoreError& error) {
        EXPECT_THAT(error.what(), HasSubstr(MissingTable()));
    }
    db.Execute("CREATE UNIQUE INDEX T_S ON T(S)");
    db.Execute("INSERT INTO T (S) VALUES ('x')");
    EXPECT_THROW(db.Execute("INSERT INTO T (S) VALUES ('x')"), StoreError);
}

TEST_P(StatementTest, ColumnsByNameIgnoreLetterCaseAndUnknownNamesFail) {
    db.Execute("INSERT INTO T (S) VALUES ('v')");
    auto select = db.Prepare("SELECT S AS Val FROM T");
    ASSERT_TRUE(select.Step());
    EXPECT_EQ(select.Text("VAL"), "v");
    EXPECT_EQ(select.Text("val"), "v");
    EXPECT_THROW(select.Text("S"), StoreError);
}

struct BoolCase {
    // An SQL literal and not a plain value: true without quotes is stored as the number 1, while
    // 'true' in quotes is stored as text.
    const char* stored;
    bool expected;
    // Bool gives false for both NULL and 0, and only IsNull tells them apart.
    bool isNull;
};

// Names the case in test listings.
void PrintTo(const BoolCase& c, std::ostream* os) {
    *os << c.stored;
}

class BooleanReadTest : public SqliteStatementTest, public ::testing::WithParamInterface<BoolCase> {};

TEST_P(BooleanReadTest, ReadsBothStoredForms) {
    // The literal is joined into the SQL because BindBool would choose the stored form itself and
    // leave nothing to compare.
    db.Execute(std::string("INSERT INTO T (B) VALUES (") + GetParam().stored + ")");
    auto select = db.Prepare("SELECT B FROM T");
    ASSERT_TRUE(select.Step());
    EXPECT_EQ(select.Bool("B"), GetParam().expected);
    EXPECT_EQ(select.IsNull("B"), GetParam().isNull);
}

INSTANTIATE_TEST_SUITE_P(Forms, BooleanReadTest,
                         ::testing::Values(BoolCase{"NULL", false, true}, BoolCase{"0", false, false},
                                           BoolCase{"1", true, false}, BoolCase{"true", true, false},
                                           BoolCase{"false", false, false}, BoolCase{"'true'", true, false},
                                           BoolCase{"'TRUE'", true, false},
                                           BoolCase{"'false'", false, false}));

TEST_P(StatementTest, BareBooleanWordsMatchStoredFlags) {
    db.Execute("INSERT INTO T (B) VALUES (1), (0), (0)");
    auto count = db.Prepare("SELECT count(*) AS cnt FROM T WHERE B=false");
    ASSERT_TRUE(count.Step());
    EXPECT_EQ(count.Int("cnt"), 2);
}

TEST_P(StatementTest, DateTimeRoundTripsAndNullReadsAsZero) {
    const TDateTime value = EncodeDateTime({2024, 2, 29, 23, 59, 58, 123});
    db.Prepare("INSERT INTO T (D) VALUES (:prmDT)").BindDateTime("prmDT", value).Execute();
    db.Execute("INSERT INTO T (D) VALUES (NULL)");
    auto select = db.Prepare("SELECT D FROM T ORDER BY ID");
    ASSERT_TRUE(select.Step());
    EXPECT_EQ(select.Text("D"), "2024-02-29 23:59:58.123");
    EXPECT_NEAR(select.DateTime("D"), value, 1e-9);
    ASSERT_TRUE(select.Step());
    EXPECT_EQ(select.DateTime("D"), 0);
}

TEST_P(StatementTest, ResetRunsAgainWithNewValues) {
    auto insert = db.Prepare("INSERT INTO T (S) VALUES (:prmStr)");
    for (const char* text : {"a", "b", "c"}) {
        insert.BindText("prmStr", text);
        insert.Execute();
        insert.Reset();
    }
    auto count = db.Prepare("SELECT count(*) FROM T");
    ASSERT_TRUE(count.Step());
    EXPECT_EQ(count.IntAt(0), 3);
}

TEST_P(StatementTest, LikeRespectsLetterCase) {
    db.Execute("INSERT INTO T (S) VALUES ('Abc'), ('abc'), ('Привет'), ('привет')");
    auto count = db.Prepare("SELECT count(*) FROM T WHERE S LIKE :prmStr");
    count.BindText("prmStr", "A%");
    ASSERT_TRUE(count.Step());
    EXPECT_EQ(count.IntAt(0), 1);
    count.Reset();
    count.BindText("prmStr", "П_ивет");
    ASSERT_TRUE(count.Step());
    EXPECT_EQ(count.IntAt(0), 1);
}

// upper() folds the letters TextCase folds, and only those, on either engine.
TEST_P(StatementTest, UpperFoldsLatinAndCyrillicAsTheProgramDoes) {
    const std::string text = "abc привет ёжик ґ ў џ ß ǆ ω 123";
    auto upper = db.Prepare("SELECT upper(:prmStr) AS U", {Binding::Text("prmStr", text)});
    ASSERT_TRUE(upper.Step());
    EXPECT_EQ(upper.Text("U"), UpperCase(text));
    EXPECT_EQ(upper.Text("U"), "ABC ПРИВЕТ ЁЖИК Ґ Ў Џ ß ǆ ω 123");
}

// A query that finds nothing still names its columns, before its first step too.
TEST_P(StatementTest, ColumnsAreKnownBeforeTheFirstStepAndWithoutRows) {
    auto select = db.Prepare("SELECT ID, S AS Name FROM T WHERE ID=:prmInt", {Binding::Int("prmInt", 1)});
    EXPECT_EQ(select.ColumnIndex("name"), 1);
    EXPECT_FALSE(select.Step());
    EXPECT_EQ(select.ColumnCount(), 2);
}

// A backslash in a pattern is an ordinary character, as in SQLite.
TEST_P(StatementTest, LikeTakesABackslashLiterally) {
    db.Execute("INSERT INTO T (S) VALUES ('C:\\dir'), ('C:dir')");
    auto count = db.Prepare("SELECT count(*) FROM T WHERE S LIKE :prmStr AND S IS NOT NULL");
    count.BindText("prmStr", "C:\\d%");
    ASSERT_TRUE(count.Step());
    EXPECT_EQ(count.IntAt(0), 1);
    auto literal = db.Prepare("SELECT count(*) FROM T WHERE S LIKE 'C:\\%'");
    ASSERT_TRUE(literal.Step());
    EXPECT_EQ(literal.IntAt(0), 1);
}

// Rows of one statement are read while others run on the same connection, as list loads do.
TEST_P(StatementTest, StatementsRunWhileAnotherOneIsRead) {
    db.Execute("INSERT INTO T (S) VALUES ('a'), ('b'), ('c')");
    auto rows = db.Prepare("SELECT ID, S FROM T ORDER BY ID");
    auto mark = db.Prepare("UPDATE T SET D=:prmStr WHERE ID=:prmInt");
    int seen = 0;
    while (rows.Step()) {
        mark.BindText("prmStr", rows.Text("S") + "!").BindInt("prmInt", rows.Int("ID"));
        EXPECT_EQ(mark.Execute(), 1);
        mark.Reset();
        ++seen;
    }
    EXPECT_EQ(seen, 3);
    auto check = db.Prepare("SELECT count(*) FROM T WHERE D=S || '!'");
    ASSERT_TRUE(check.Step());
    EXPECT_EQ(check.IntAt(0), 3);
}

// Text compares and sorts byte by byte: the ISO date-times and the "yyyy.mm.dd" start times in order.
TEST_P(StatementTest, TextSortsByteByByte) {
    db.Execute(
        "INSERT INTO T (S) VALUES ('b'), ('B'), ('а'), ('2027.01.04 10:00:00'), ('2027.01.04 09:00:00'), "
        "('_x')");
    auto rows = db.Prepare("SELECT S FROM T ORDER BY S");
    std::vector<std::string> order;
    while (rows.Step())
        order.push_back(rows.TextAt(0));
    EXPECT_THAT(order,
                ::testing::ElementsAre("2027.01.04 09:00:00", "2027.01.04 10:00:00", "B", "_x", "b", "а"));
}

} // namespace
} // namespace vexlor

namespace vexlor {
namespace {

// Matches one bound value by its name and its text, so ElementsAre can check a whole list in
// order.
MATCHER_P2(Bound, name, value, "") {
    return arg.name == name && arg.value == value;
}

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A refused write names its statement and every value bound to it, each in the form the log shows.
TEST_P(StatementTest, ErrorCarriesTheStatementAndItsBoundValues) {
    db.Execute("CREATE UNIQUE INDEX T_S ON T(S)");
    db.Execute("INSERT INTO T (S) VALUES ('x')");
    const std::string sql = "INSERT INTO T (S, B, D, ID) VALUES (:prmStr, :prmBool, :prmDT, :prmInt)";
    auto insert = db.Prepare(sql);
    insert.BindText(":prmStr", "x")
        .BindBool("prmBool", false)
        .BindDateTime("prmDT", EncodeDateTime({2024, 2, 29, 23, 59, 58, 0}))
        .BindNull("prmInt");
    try {
        insert.Execute();
        FAIL() << "no error";
    } catch (const StoreError& error) {
        // The server refuses the null key first, SQLite the duplicate text: both are a refused change.
        EXPECT_THAT(error.Message(), HasSubstr(OnServer() ? "violates not-null constraint" : DuplicateKey()));
        EXPECT_EQ(error.PrimaryCode(), 19); // SQLITE_CONSTRAINT
        EXPECT_EQ(error.Sql(), sql);
        EXPECT_EQ(error.what(), error.Message() + " in: " + sql);
        EXPECT_THAT(error.Values(), ElementsAre(Bound("prmStr", "x"), Bound("prmBool", "False"),
                                                Bound("prmDT", "29.02.2024 23:59:58"), Bound("prmInt", "")));
    }
}

TEST_P(StatementTest, ErrorShowsTheValuesOfTheRunThatFailed) {
    db.Execute("CREATE UNIQUE INDEX T_S ON T(S)");
    auto insert = db.Prepare("INSERT INTO T (S, B) VALUES (:prmStr, :prmBool)");
    insert.BindText("prmStr", "a").BindBool("prmBool", true).Execute();
    insert.Reset();
    insert.BindText("prmStr", "b").Execute();
    insert.Reset();
    insert.BindText("prmStr", "a");
    try {
        insert.Execute();
        FAIL() << "no error";
    } catch (const StoreError& error) {
        EXPECT_THAT(error.Values(), ElementsAre(Bound("prmStr", "a"), Bound("prmBool", "True")));
    }
}

// Values given with the SQL are known even when the SQL cannot be prepared.
TEST_P(StatementTest, StatementThatCannotBePreparedNamesTheValuesGivenWithIt) {
    const std::string sql = "insert into Missing (A, B) values (:prmStr, :prmInt)";
    try {
        db.Prepare(sql, {Binding::Text("prmStr", "79160000001"), Binding::Int(":prmInt", -5)});
        FAIL() << "no error";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.Message(), MissingTable());
        EXPECT_EQ(error.Sql(), sql);
        EXPECT_THAT(error.Values(), ElementsAre(Bound("prmStr", "79160000001"), Bound("prmInt", "-5")));
    }
}

TEST_P(StatementTest, ValuesGivenWithTheSqlAreBound) {
    db.Prepare("INSERT INTO T (S, B, D) VALUES (:prmStr, :prmBool, :prmDT)",
               {Binding::Text("prmStr", "s"), Binding::Bool("prmBool", true),
                Binding::DateTime("prmDT", EncodeDateTime({2024, 1, 2, 3, 4, 5, 6}))})
        .Execute();
    auto select = db.Prepare("SELECT S, B, D FROM T WHERE ID=:prmInt", {Binding::Int("prmInt", 1)});
    ASSERT_TRUE(select.Step());
    EXPECT_EQ(select.Text("S"), "s");
    EXPECT_TRUE(select.Bool("B"));
    EXPECT_EQ(select.Text("D"), "2024-01-02 03:04:05.006");
    EXPECT_THROW(db.Prepare("SELECT * FROM T", {Binding::Int("prmInt", 1)}), StoreError) << "a misspelt name";
}

// The SQL and values are optional parts of the error, and both are empty when only a message and a
// code are given.
TEST(StoreErrorTest, ErrorWithoutAStatementHasNoSqlOrValues) {
    const StoreError error("disk I/O error", 10);
    EXPECT_EQ(error.Message(), "disk I/O error");
    EXPECT_THAT(error.Sql(), IsEmpty());
    EXPECT_THAT(error.Values(), IsEmpty());
}

} // namespace
} // namespace vexlor
