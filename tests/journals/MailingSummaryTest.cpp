/*
 * Checks the figures counted for one run of a mailing, which is picked out by its list name and
 * start time, against send records inserted into a database. The fixture inserts one record per
 * SMS part, and the tests compare the summary and its CSV form with totals worked out by hand. A
 * number may have several records but ends in a single outcome, while the hourly figures count
 * records. The last suite repeats a smaller mailing on SQLite and on PostgreSQL, and is skipped
 * where the engine is not available.
 */
#include "journals/MailingSummary.h"

#include "journals/SendJournal.h"
#include "support/JournalFixture.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>
#include <sstream>

namespace vexlor {
namespace {

using test::At;

// A known mailing of "Клиенты" started at 09:00: one number for every outcome, over three hours with
// nothing sent in the middle one; and records of another run and another list that must not count.
class MailingSummaryTest : public ::testing::Test {
protected:
    // Inserts one part of a message; calls with the same numId are parts for the same number. The
    // delivery status is set by a separate update on the id the insert returned, and without a
    // status the record stays as one with no report.
    void Record(std::int64_t numId, int mr, bool ok, std::optional<int> status, TDateTime sent,
                const std::string& list = "Клиенты", TDateTime start = At(2027, 1, 4, 9, 0, 0)) {
        SendRecord record;
        record.Number = "7916000000" + std::to_string(numId % 10);
        record.TextSMS = "Привет";
        record.MR = mr;
        record.SendTime = sent;
        record.Name = list;
        record.StartTime = start;
        record.SendResultOK = ok;
        record.NumID = numId;
        record.ListID = 1;
        record.IMEI = "351234567890123";
        const std::int64_t id = InsertSendRecord(m_db, record);
        if (status)
            m_db.Prepare("update NumberLog set StatusSC=:prmInt where ID=:prmInt2",
                         {Binding::Int("prmInt", *status), Binding::Int("prmInt2", id)})
                .Execute();
    }
    void KnownJournal() {
        const TDateTime nine = At(2027, 1, 4, 9, 0, 0);
        // TDateTime counts in days, so 1.0 / 1440 is one minute.
        Record(1, 10, true, 0, nine + 1.0 / 1440); // delivered
        Record(2, 11, true, 0, nine + 2.0 / 1440); // two parts, the second not delivered
        Record(2, 12, true, 70, nine + 3.0 / 1440);
        Record(3, 13, true, 48, nine + 4.0 / 1440);           // temporary error
        Record(4, 14, true, std::nullopt, nine + 5.0 / 1440); // no report
        // The last second of the hour: both parts must fall under 11:00 and not be rounded up into
        // 12:00.
        Record(5, 15, true, 0, At(2027, 1, 4, 11, 59, 59));   // two parts, one without a report
        Record(5, 16, true, std::nullopt, At(2027, 1, 4, 11, 59, 59));
        Record(6, kFailedSendMR, false, std::nullopt, nine + 6.0 / 1440);
        Record(7, kUnknownResultMR, false, std::nullopt, nine + 7.0 / 1440);
        Record(8, kStopListedMR, false, std::nullopt, nine + 8.0 / 1440);
        Record(9, 17, true, 200, nine + 9.0 / 1440); // an unknown code counts as not delivered
        // Sent within the summarised run's first hour, so only the start time keeps this record
        // out; in the next one only the list name does. Counting either would raise the 09:00
        // figure above 6.
        Record(1, 18, true, 0, nine, "Клиенты", At(2027, 1, 3, 9, 0, 0));
        Record(1, 19, true, 0, nine, "Другой");
    }

    Database m_db = test::MemoryStore();
};

TEST_F(MailingSummaryTest, FiguresOfAKnownMailing) {
    KnownJournal();
    const MailingSummary s = SummariseMailing(m_db, "Клиенты", "2027.01.04 09:00:00");
    // The outcomes add up to the nine numbers: 1 delivered, 2 not delivered, 1 temporary error, 2
    // without a report, 1 send error, 1 unknown result and 1 stop-listed.
    EXPECT_EQ(s.numbers, 9);
    // Numbers 1, 2, 3, 4, 5 and 9. The two-part messages of 2 and 5 count once each.
    EXPECT_EQ(s.sent, 6);
    EXPECT_EQ(s.sendErrors, 1);
    EXPECT_EQ(s.delivered, 1);
    // Number 2, where one undelivered part outweighs the delivered one, and number 9 with its
    // unknown code.
    EXPECT_EQ(s.notDelivered, 2);
    EXPECT_EQ(s.temporaryErrors, 1);
    // Number 4, and number 5, where a single part without a report is enough.
    EXPECT_EQ(s.noReport, 2);
    EXPECT_EQ(s.resultUnknown, 1);
    EXPECT_EQ(s.stopListed, 1);
    // These are records, not numbers: six parts between 09:01 and 09:09 and two at 11:59:59.
    // Failed, unknown and stop-listed records are left out, and the idle hour between stays as a
    // zero.
    EXPECT_EQ(s.perHour, (std::vector<MailingSummary::Hour>{{At(2027, 1, 4, 9, 0, 0), 6},
                                                            {At(2027, 1, 4, 10, 0, 0), 0},
                                                            {At(2027, 1, 4, 11, 0, 0), 2}}));
    // The list also has a run from the day before, so this must pick the later one.
    EXPECT_EQ(LatestMailingStart(m_db, "Клиенты"), "2027.01.04 09:00:00");
    EXPECT_EQ(LatestMailingStart(m_db, "Нет такого"), std::nullopt);
}

TEST_F(MailingSummaryTest, MailingWithoutRecordsHasNothing) {
    const MailingSummary s = SummariseMailing(m_db, "Клиенты", "2027.01.04 09:00:00");
    EXPECT_EQ(s.numbers, 0);
    EXPECT_TRUE(s.perHour.empty());
    for (const SummaryFigure& figure : SummaryFigures(s))
        EXPECT_EQ(figure.value, 0) << figure.key;
}

TEST_F(MailingSummaryTest, CsvHoldsTheFiguresAndTheHours) {
    KnownJournal();
    std::ostringstream out;
    WriteSummaryCsv(SummariseMailing(m_db, "Клиенты", "2027.01.04 09:00:00"), out, CsvEncoding::Utf8);
    // Figure names and hours that contain a space are quoted like any CSV field, while the two
    // heading lines are written raw.
    EXPECT_EQ(out.str(), "\xEF\xBB\xBF"
                         "Показатель;Значение\r\n"
                         "Номеров;9\r\nОтправлено;6\r\n\"Ошибки отправки\";1\r\nДоставлено;1\r\n"
                         "\"Не доставлено\";2\r\n\"Временные ошибки\";1\r\n\"Отчет не получен\";2\r\n"
                         "\"Результат неизвестен\";1\r\n\"Пропущено (стоп-лист)\";1\r\n"
                         "Час;Отправлено СМС\r\n"
                         "\"04.01.2027 09:00\";6\r\n\"04.01.2027 10:00\";0\r\n\"04.01.2027 11:00\";2\r\n");
}

class MailingSummaryEngineTest : public ::testing::TestWithParam<test::Engine> {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the store is not opened on an
        // engine that is missing.
        if (!m_store.Available())
            GTEST_SKIP() << test::kNoTestServer;
    }
    test::TestDatabase m_store{GetParam()};
};

TEST_P(MailingSummaryEngineTest, FiguresAndHoursOnTheEngine) {
    Database db = m_store.OpenProgramStore();
    const TDateTime start = At(2027, 1, 4, 9, 0, 0);
    // Sends at 09:30 and 11:30, then a stop-listed number at 13:30. That last record must not
    // stretch the hours past 11:00.
    for (int i = 0; i < 3; ++i) {
        SendRecord record;
        record.Number = "7916000000" + std::to_string(i);
        record.TextSMS = "Привет";
        record.MR = i == 2 ? kStopListedMR : 10 + i;
        record.SendTime = At(2027, 1, 4, 9 + 2 * i, 30, 0);
        record.Name = "Клиенты";
        record.StartTime = start;
        record.SendResultOK = i != 2;
        record.NumID = i + 1;
        record.ListID = 1;
        record.IMEI = "351234567890123";
        InsertSendRecord(db, record);
    }
    EXPECT_EQ(LatestMailingStart(db, "Клиенты"), "2027.01.04 09:00:00");
    const MailingSummary s = SummariseMailing(db, "Клиенты", "2027.01.04 09:00:00");
    EXPECT_EQ(s.numbers, 3);
    EXPECT_EQ(s.sent, 2);
    // No status is ever set here, so both sent numbers are without a report.
    EXPECT_EQ(s.noReport, 2);
    EXPECT_EQ(s.stopListed, 1);
    EXPECT_EQ(s.perHour, (std::vector<MailingSummary::Hour>{{At(2027, 1, 4, 9, 0, 0), 1},
                                                            {At(2027, 1, 4, 10, 0, 0), 0},
                                                            {At(2027, 1, 4, 11, 0, 0), 1}}));
}

INSTANTIATE_TEST_SUITE_P(Engines, MailingSummaryEngineTest,
                         ::testing::Values(test::Engine::Sqlite, test::Engine::Postgres),
                         test::EngineNamer());

} // namespace
} // namespace vexlor
