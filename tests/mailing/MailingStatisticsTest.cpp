/*
 * Pins two text builders: a count with its share in percent, and the line reported for a failed
 * database statement. The shares run as a table of count, total and wanted text. The error line is
 * checked against a real failure raised by an in-memory database and against a bare StoreError
 * that carries just a message.
 */
#include "mailing/MailingStatistics.h"

#include "mailing/DatabaseErrorLine.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <gtest/gtest.h>

namespace vexlor {
namespace {

struct ShareCase {
    int count;
    int total;
    const char* text;
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const ShareCase& c, std::ostream* out) {
    *out << c.count << " of " << c.total;
}

class ShareTextTest : public ::testing::TestWithParam<ShareCase> {};

TEST_P(ShareTextTest, CountAndShareWithHalvesToEven) {
    EXPECT_EQ(ShareText(GetParam().count, GetParam().total), GetParam().text);
}

// A total of 0 must give 0% instead of dividing by zero. 999999 of 1000000 is 99.9999, so it
// rounds to 100% although one is missing.
INSTANTIATE_TEST_SUITE_P(Statistics, ShareTextTest,
                         ::testing::Values(ShareCase{0, 0, "0 (0%)"}, ShareCase{3, 10, "3 (30%)"},
                                           ShareCase{1, 8, "1 (12%)"}, // 12.5 goes down to even
                                           ShareCase{3, 8, "3 (38%)"}, // 37.5 goes up to even
                                           ShareCase{5, 8, "5 (62%)"}, // 62.5 goes down to even
                                           ShareCase{1, 3, "1 (33%)"}, ShareCase{2, 3, "2 (67%)"},
                                           ShareCase{1, 200, "1 (0%)"}, // 0.5 goes down to even
                                           ShareCase{3, 200, "3 (2%)"}, // 1.5 goes up to even
                                           ShareCase{7, 7, "7 (100%)"},
                                           ShareCase{999999, 1000000, "999999 (100%)"}));

TEST(DatabaseErrorLineTest, MessageStatementAndEveryValueOnLinesOfTheirOwn) {
    Database db(":memory:");
    try {
        // No table exists in the fresh database, so preparing the statement already fails. The
        // statement has a placeholder for prmStr alone, yet the line lists all three bindings, in
        // the order given here.
        db.Prepare("insert into numberlog values (:prmStr)",
                   {Binding::Text("prmStr", "79161234567"), Binding::Int("prmInt", 256),
                    Binding::Bool("prmBool", false)});
        // Reached when Prepare returns normally, so a missing exception cannot pass unnoticed.
        FAIL() << "no error";
    } catch (const StoreError& error) {
        EXPECT_EQ(DatabaseErrorLine(error), "no such table: numberlog\rinsert into numberlog values (:prmStr)"
                                            "\rprmStr - 79161234567\rprmInt - 256\rprmBool - False");
    }
}

TEST(DatabaseErrorLineTest, ErrorWithoutAStatementIsItsMessage) {
    EXPECT_EQ(DatabaseErrorLine(StoreError("disk I/O error")), "disk I/O error");
}

} // namespace
} // namespace vexlor
