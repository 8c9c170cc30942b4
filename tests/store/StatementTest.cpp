/*
 * Checks the Database and statement wrappers over SQLite: binding by name, reading columns,
 * running a statement again and the contents of errors. Tests share a fixture with a small table
 * in memory, fill it and read it back through the same wrapper. A call goes from Prepare through
 * the Bind methods to Execute for a change, or to Step and the column readers for a query. The
 * later tests check that a StoreError carries the SQL and the bound values from either the prepare
 * or the run stage.
 */
#include "store/Database.h"
#include "store/StoreError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostream>

namespace vexlor {
namespace {

using ::testing::HasSubstr;

// Each test gets a new database in memory, so IDs start at 1 and indexes made by one test do not
// reach another.
class StatementTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SQLite does not enforce the declared types: a BOOLEAN column can hold the text 'true' as
        // well as a number, which the tests of Bool rely on.
        db.Execute("CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT, S TEXT, B BOOLEAN, D TEXT)");
    }
    Database db{":memory:"};
};

// The same parameter is found as "prmStr" and as ":prmStr". The lower-case "id" also shows that
// column names ignore letter case.
TEST_F(StatementTest, BindsNamedParametersWithOrWithoutColon) {
    db.Prepare("INSERT INTO T (S, B) VALUES (:prmStr, :prmBool)")
        .BindText("prmStr", "a")
        .BindBool(":prmBool", true)
        .Execute();
    auto select = db.Prepare("SELECT * FROM T WHERE S=:prmStr");
    select.BindText(":prmStr", "a");
    ASSERT_TRUE(select.Step());
    EXPECT_EQ(select.Int("id"), db.LastInsertId());
    EXPECT_TRUE(select.Bool("B"));
    // The second Step finds no further row, so the condition matched exactly one.
    EXPECT_FALSE(select.Step());
}

// A parameter left unbound counts as NULL in SQLite, so a misspelt name would otherwise store NULL
// without a word.
TEST_F(StatementTest, BindingAMissingParameterIsRefused) {
    auto insert = db.Prepare("INSERT INTO T (S) VALUES (:prmStr)");
    EXPECT_THROW(insert.BindText("prmStr2", "x"), StoreError);
}

// SQLite compiles only the first statement of a string and leaves the rest aside, so the wrapper
// has to look at the remainder. A blank string yields no statement at all and is refused too,
// while spaces after a final semicolon are accepted.
TEST_F(StatementTest, RefusesSeveralStatementsInOneString) {
    EXPECT_THROW(db.Prepare("DELETE FROM T; DROP TABLE T"), StoreError);
    EXPECT_THROW(db.Prepare("   "), StoreError);
    // The table is still there: nothing of the refused string ran.
    EXPECT_NO_THROW(db.Execute("SELECT count(*) FROM T;  "));
}

TEST_F(StatementTest, ErrorsCarrySqliteMessage) {
    try {
        // This fault appears on preparing, whereas the repeated 'x' further down is found only
        // when the insert runs. Both must arrive as StoreError.
        db.Prepare("SELECT * FROM Missing");
        FAIL() << "no error";
    } catch (const StoreError& error) {
        EXPECT_THAT(error.what(), HasSubstr("no such table: Missing"));
    }
    db.Execute("CREATE UNIQUE INDEX T_S ON T(S)");
    db.Execute("INSERT INTO T (S) VALUES ('x')");
    EXPECT_THROW(db.Execute("INSERT INTO T (S) VALUES ('x')"), StoreError);
}

TEST_F(StatementTest, ColumnsByNameIgnoreLetterCaseAndUnknownNamesFail) {
    db.Execute("INSERT INTO T (S) VALUES ('v')");
    auto select = db.Prepare("SELECT S AS Val FROM T");
    ASSERT_TRUE(select.Step());
    EXPECT_EQ(select.Text("VAL"), "v");
    EXPECT_EQ(select.Text("val"), "v");
    // The alias replaces the column's own name in the result, so S is now unknown.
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

class BooleanReadTest : public StatementTest, public ::testing::WithParamInterface<BoolCase> {};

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

// SQLite reads the bare words true and false as 1 and 0, so the condition finds the two rows
// holding 0.
TEST_F(StatementTest, BareBooleanWordsMatchStoredFlags) {
    db.Execute("INSERT INTO T (B) VALUES (1), (0), (0)");
    auto count = db.Prepare("SELECT count(*) AS cnt FROM T WHERE B=false");
    ASSERT_TRUE(count.Step());
    EXPECT_EQ(count.Int("cnt"), 2);
}

TEST_F(StatementTest, DateTimeRoundTripsAndNullReadsAsZero) {
    // A leap day, close to midnight and with milliseconds, so rounding or a wrong calendar rule
    // would change the text.
    const TDateTime value = EncodeDateTime({2024, 2, 29, 23, 59, 58, 123});
    db.Prepare("INSERT INTO T (D) VALUES (:prmDT)").BindDateTime("prmDT", value).Execute();
    db.Execute("INSERT INTO T (D) VALUES (NULL)");
    auto select = db.Prepare("SELECT D FROM T ORDER BY ID");
    ASSERT_TRUE(select.Step());
    EXPECT_EQ(select.Text("D"), "2024-02-29 23:59:58.123");
    // Compared with a tolerance because the value has gone through text and back into floating
    // point.
    EXPECT_NEAR(select.DateTime("D"), value, 1e-9);
    ASSERT_TRUE(select.Step());
    // A NULL date reads as 0, so a caller who must tell the two apart has to ask IsNull.
    EXPECT_EQ(select.DateTime("D"), 0);
}

TEST_F(StatementTest, ResetRunsAgainWithNewValues) {
    auto insert = db.Prepare("INSERT INTO T (S) VALUES (:prmStr)");
    for (const char* text : {"a", "b", "c"}) {
        insert.BindText("prmStr", text);
        insert.Execute();
        // Without the reset the next pass could not bind a new text to the statement.
        insert.Reset();
    }
    auto count = db.Prepare("SELECT count(*) FROM T");
    ASSERT_TRUE(count.Step());
    EXPECT_EQ(count.IntAt(0), 3);
}

// By default SQLite's LIKE ignores case for ASCII letters, and "A%" would then find both 'Abc' and
// 'abc'. The expected count of 1 needs the case-sensitive setting.
TEST_F(StatementTest, LikeRespectsLetterCase) {
    db.Execute("INSERT INTO T (S) VALUES ('Abc'), ('abc'), ('Привет'), ('привет')");
    auto count = db.Prepare("SELECT count(*) FROM T WHERE S LIKE :prmStr");
    count.BindText("prmStr", "A%");
    ASSERT_TRUE(count.Step());
    EXPECT_EQ(count.IntAt(0), 1);
    count.Reset();
    // The underscore stands for one character and not one byte, since the Cyrillic letter it
    // covers takes two bytes in UTF-8. The capital first letter leaves out the lower-case word.
    count.BindText("prmStr", "П_ивет");
    ASSERT_TRUE(count.Step());
    EXPECT_EQ(count.IntAt(0), 1);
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
TEST_F(StatementTest, ErrorCarriesTheStatementAndItsBoundValues) {
    db.Execute("CREATE UNIQUE INDEX T_S ON T(S)");
    db.Execute("INSERT INTO T (S) VALUES ('x')");
    // The parameter order here matches the order of binding below and the order expected in the
    // error.
    const std::string sql = "INSERT INTO T (S, B, D, ID) VALUES (:prmStr, :prmBool, :prmDT, :prmInt)";
    auto insert = db.Prepare(sql);
    // The colon given here does not appear in the error's name. The log form differs from the
    // stored one: a flag shows as "False", the date as day, month and year without milliseconds,
    // and NULL as empty text.
    insert.BindText(":prmStr", "x")
        .BindBool("prmBool", false)
        .BindDateTime("prmDT", EncodeDateTime({2024, 2, 29, 23, 59, 58, 0}))
        .BindNull("prmInt");
    try {
        insert.Execute();
        FAIL() << "no error";
    } catch (const StoreError& error) {
        EXPECT_THAT(error.Message(), HasSubstr("UNIQUE constraint failed"));
        EXPECT_EQ(error.Sql(), sql);
        EXPECT_EQ(error.what(), error.Message() + " in: " + sql);
        EXPECT_THAT(error.Values(), ElementsAre(Bound("prmStr", "x"), Bound("prmBool", "False"),
                                                Bound("prmDT", "29.02.2024 23:59:58"), Bound("prmInt", "")));
    }
}

TEST_F(StatementTest, ErrorShowsTheValuesOfTheRunThatFailed) {
    db.Execute("CREATE UNIQUE INDEX T_S ON T(S)");
    auto insert = db.Prepare("INSERT INTO T (S, B) VALUES (:prmStr, :prmBool)");
    insert.BindText("prmStr", "a").BindBool("prmBool", true).Execute();
    insert.Reset();
    // Only the text is bound again. SQLite keeps bindings across a reset, so prmBool stays true
    // from the first run.
    insert.BindText("prmStr", "b").Execute();
    insert.Reset();
    insert.BindText("prmStr", "a");
    try {
        insert.Execute();
        FAIL() << "no error";
    } catch (const StoreError& error) {
        // One entry for each parameter with its latest value, and not one for each Bind call: the
        // 'b' of the second run is gone, and the flag from the first run is still listed.
        EXPECT_THAT(error.Values(), ElementsAre(Bound("prmStr", "a"), Bound("prmBool", "True")));
    }
}

// Values given with the SQL are known even when the SQL cannot be prepared.
TEST_F(StatementTest, StatementThatCannotBePreparedNamesTheValuesGivenWithIt) {
    const std::string sql = "insert into Missing (A, B) values (:prmStr, :prmInt)";
    try {
        // No statement comes into being here, so the error can only take the values from the list
        // passed in. The colon is dropped from the name in this form as well.
        db.Prepare(sql, {Binding::Text("prmStr", "79160000001"), Binding::Int(":prmInt", -5)});
        FAIL() << "no error";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.Message(), "no such table: Missing");
        EXPECT_EQ(error.Sql(), sql);
        EXPECT_THAT(error.Values(), ElementsAre(Bound("prmStr", "79160000001"), Bound("prmInt", "-5")));
    }
}

TEST_F(StatementTest, ValuesGivenWithTheSqlAreBound) {
    db.Prepare("INSERT INTO T (S, B, D) VALUES (:prmStr, :prmBool, :prmDT)",
               {Binding::Text("prmStr", "s"), Binding::Bool("prmBool", true),
                Binding::DateTime("prmDT", EncodeDateTime({2024, 1, 2, 3, 4, 5, 6}))})
        .Execute();
    // The table was empty, so the row inserted above has ID 1.
    auto select = db.Prepare("SELECT S, B, D FROM T WHERE ID=:prmInt", {Binding::Int("prmInt", 1)});
    ASSERT_TRUE(select.Step());
    EXPECT_EQ(select.Text("S"), "s");
    EXPECT_TRUE(select.Bool("B"));
    EXPECT_EQ(select.Text("D"), "2024-01-02 03:04:05.006");
    // A value whose name the SQL lacks is refused, just as with the Bind methods.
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
