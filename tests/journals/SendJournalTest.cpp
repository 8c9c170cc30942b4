/*
 * Checks the numberlog journal of sent messages: inserting records, matching status reports to
 * them, and counting those that still wait for a report. The tests insert through InsertSendRecord
 * into an in-memory database, then apply reports or set a status directly, and read the columns
 * back. A record waits while its StatusSC is null or holds a temporary status; a final status
 * closes it to further reports. Records belong to a modem, identified by IMEI, and the queries
 * must keep modems apart. The current time is fixed, so the age limit for matching can be tested
 * to the minute.
 */
#include "journals/SendJournal.h"

#include "QueryPlanProbe.h"
#include "support/JournalFixture.h"

#include <gtest/gtest.h>
#include <optional>

namespace vexlor {
namespace {

using test::At;
using test::PlusMinutes;

constexpr const char* kImei = "351234567890123";
constexpr const char* kOtherImei = "359999999999999";
constexpr const char* kNumber = "79161234567";

// Handed to ApplyStatusReport as the current time, and the base from which the tests count minutes
// back.
TDateTime Now() {
    return At(2016, 5, 20, 12, 0);
}

class SendJournalTest : public ::testing::Test {
protected:
    // Returns the ID of the new row. IDs grow in call order, which the range tests and the tie
    // rule rely on.
    std::int64_t Send(TDateTime sendTime, int mr = 5, bool ok = true, const std::string& imei = kImei,
                      std::int64_t numID = 1, const std::string& number = kNumber) {
        SendRecord r;
        r.Number = number;
        r.TextSMS = "text";
        // A failed send ignores mr and stores kFailedSendMR, which is 256. A report carries its
        // reference in one byte, so it can never equal that value.
        r.MR = ok ? mr : kFailedSendMR;
        r.SendTime = sendTime;
        r.Name = "list";
        r.StartTime = At(2016, 5, 1, 10, 0);
        r.SendResultOK = ok;
        r.NumID = numID;
        r.ListID = 3;
        r.IMEI = imei;
        return InsertSendRecord(m_db, r);
    }
    // Writes the status directly, so a test can set up a state without going through the matching
    // rules.
    void SetStatus(std::int64_t id, int status) {
        Statement update = m_db.Prepare("update numberlog set StatusSC=:prmInt where ID=:prmInt2");
        update.BindInt("prmInt", status).BindInt("prmInt2", id);
        update.Execute();
    }
    // An empty optional means that the column is null, so no report has been applied. That differs
    // from 0, which means delivered.
    std::optional<int> StatusOf(std::int64_t id) {
        Statement query = m_db.Prepare("select StatusSC from numberlog where ID=:prmInt");
        query.BindInt("prmInt", id);
        EXPECT_TRUE(query.Step());
        if (query.IsNull("StatusSC"))
            return std::nullopt;
        return static_cast<int>(query.Int("StatusSC"));
    }
    // The default zone equals the default local zone of Apply, so times are not shifted unless a
    // test asks for it. DT, the delivery time, is set one minute after SCTS.
    static TSMSStatus Report(TDateTime scts, int status = 0, int mr = 5, int zone = 20) {
        TSMSStatus report;
        report.MR = static_cast<std::uint8_t>(mr);
        report.Number = kNumber;
        report.SCTS = scts;
        report.SCTSZone = zone;
        report.DT = PlusMinutes(scts, 1);
        report.DTZone = zone;
        report.Status = static_cast<std::uint8_t>(status);
        report.ReportPDU = "05" + std::string(40, '0');
        return report;
    }
    // Returns the ID of the completed record, or 0 when none matches. The raw report text is given
    // in lower case on purpose: it is expected back from the table as "0005A0".
    std::int64_t Apply(const TSMSStatus& report, int localZone = 20) {
        return ApplyStatusReport(m_db, report, "0005a0", ReportMatching{kImei, localZone, Now()});
    }

    Database m_db = test::MemoryStore();
};

// Journals of records (send time relative to now, in minutes) and the record a report should complete.
struct MatchCase {
    const char* name;
    struct Record {
        // Counts back from Now(), so a larger number is an older record.
        double minutesAgo;
        int mr = 5;
        bool ok = true;
        const char* imei = kImei;
        // Status the record already has before the report comes; left empty, the column stays
        // null.
        std::optional<int> status;
        const char* number = kNumber;
    };
    // Inserted in this order, so a lower index also means a lower ID.
    std::vector<Record> records;
    double reportMinutesAgo; // service-centre time of the report, in local time
    int expected;            // index into records, -1 for no match
};

// Test listings show the case by its name.
void PrintTo(const MatchCase& c, std::ostream* os) {
    *os << c.name;
}

// Shortens the case table: R(60) is a successful send an hour ago from the default modem to the
// default number, with no status yet.
MatchCase::Record R(double minutesAgo, int mr = 5, bool ok = true, const char* imei = kImei,
                    std::optional<int> status = std::nullopt, const char* number = kNumber) {
    return {minutesAgo, mr, ok, imei, status, number};
}

class ReportMatchingTest : public SendJournalTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(ReportMatchingTest, CompletesTheExpectedRecord) {
    const MatchCase& c = GetParam();
    std::vector<std::int64_t> ids;
    for (const auto& r : c.records) {
        ids.push_back(Send(PlusMinutes(Now(), -r.minutesAgo), r.mr, r.ok, r.imei, 1, r.number));
        if (r.status)
            SetStatus(ids.back(), *r.status);
    }
    const std::int64_t matched = Apply(Report(PlusMinutes(Now(), -c.reportMinutesAgo), 0));
    // An expected index of -1 becomes 0, the result for no match.
    EXPECT_EQ(matched, c.expected < 0 ? 0 : ids[static_cast<std::size_t>(c.expected)]);
    // Looks at every record, not just the expected one: the match must now have status 0 and the
    // others must keep what they had, so a report that touches two rows is caught.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::optional<int> expected =
            static_cast<int>(i) == c.expected ? std::optional<int>(0) : c.records[i].status;
        EXPECT_EQ(StatusOf(ids[i]), expected) << "record " << i;
    }
}

// The candidate nearest in time wins: a report from 118 minutes ago is 2 minutes from the record
// at 120 and 182 from the one at 300. At 200 both are 100 minutes away and the lower ID is taken.
// Age is counted from Now(), not from the report: the nine-day-old record is refused although its
// report is 2 minutes off, while 11519 minutes, one short of eight days, still passes. Statuses 0,
// 64 and 200 are final, 48 is temporary. In the last case the final record 2 minutes away is
// skipped for an open one 242 minutes away.
INSTANTIATE_TEST_SUITE_P(
    Rules, ReportMatchingTest,
    ::testing::Values(
        MatchCase{"NearestOfTwoSentThreeHoursApart", {R(300), R(120)}, 118, 1},
        MatchCase{"NearestIsTheEarlier", {R(300), R(120)}, 290, 0},
        MatchCase{"TieGoesToTheLowerID", {R(300), R(100)}, 200, 0},
        MatchCase{"NineDaysAgoNoCandidate", {R(9 * 24 * 60)}, 9 * 24 * 60 - 2, -1},
        MatchCase{"JustInsideEightDays", {R(8 * 24 * 60 - 1)}, 8 * 24 * 60 - 2, 0},
        MatchCase{"AlreadyDeliveredNoCandidate", {R(60, 5, true, kImei, 0)}, 58, -1},
        MatchCase{"FailedFinalNoCandidate", {R(60, 5, true, kImei, 64)}, 58, -1},
        MatchCase{"UnknownFinalNoCandidate", {R(60, 5, true, kImei, 200)}, 58, -1},
        MatchCase{"TemporaryStillCandidate", {R(60, 5, true, kImei, 48)}, 58, 0},
        MatchCase{"FailedSendNeverMatched", {R(60, 5, false)}, 58, -1},
        MatchCase{"OtherModemNotMatched", {R(60, 5, true, kOtherImei)}, 58, -1},
        MatchCase{"OtherReferenceNotMatched", {R(60, 6)}, 58, -1},
        MatchCase{"OtherNumberNotMatched", {R(60, 5, true, kImei, std::nullopt, "79160000000")}, 58, -1},
        MatchCase{"FinalRecordNearerIsSkipped", {R(300), R(60, 5, true, kImei, 0)}, 58, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SendJournalTest, TemporaryThenFinalStatusCompleteTheSameRecord) {
    const std::int64_t id = Send(PlusMinutes(Now(), -30));
    // Status 48 is temporary, so the record is updated but stays open and the next report can find
    // it again.
    EXPECT_EQ(Apply(Report(PlusMinutes(Now(), -29), 48)), id);
    EXPECT_EQ(StatusOf(id), 48);
    EXPECT_EQ(Apply(Report(PlusMinutes(Now(), -29), 0)), id);
    EXPECT_EQ(StatusOf(id), 0);
    EXPECT_EQ(Apply(Report(PlusMinutes(Now(), -29), 0)), 0) << "a final record takes no further report";
}

TEST_F(SendJournalTest, ReportTimesMovedIntoLocalTime) {
    const std::int64_t id = Send(At(2016, 5, 20, 10, 0));
    // Zone 12 is 8 quarter hours behind local zone 20, so both report times must move forward two
    // hours: 08:01 to 10:01 and 08:03 to 10:03.
    TSMSStatus report = Report(At(2016, 5, 20, 8, 1), 0, 5, /*zone=*/12);
    // Replaces the default of one minute after SCTS, so that the two time columns cannot be mixed
    // up unnoticed.
    report.DT = At(2016, 5, 20, 8, 3);
    report.MMS = 1;
    ASSERT_EQ(Apply(report, /*localZone=*/20), id);
    Statement row = m_db.Prepare("select * from numberlog where ID=:prmInt");
    row.BindInt("prmInt", id);
    ASSERT_TRUE(row.Step());
    EXPECT_EQ(FormatIsoDateTime(row.DateTime("ReceiveTimeSC")), "2016-05-20 10:01:00.000");
    EXPECT_EQ(FormatIsoDateTime(row.DateTime("ReceiveTimeClient")), "2016-05-20 10:03:00.000");
    EXPECT_EQ(row.Text("ReportOrig"), "0005A0");
    EXPECT_TRUE(row.Bool("MMS"));
}

TEST_F(SendJournalTest, ZoneShiftDecidesTheNearestRecord) {
    // Sent 10:00 and 13:00 local (zone +5 h); the report says 08:01 at +3 h, which is 10:01 here.
    const std::int64_t first = Send(At(2016, 5, 20, 10, 0));
    Send(At(2016, 5, 20, 13, 0));
    EXPECT_EQ(Apply(Report(At(2016, 5, 20, 8, 1), 0, 5, 12), 20), first);
}

TEST_F(SendJournalTest, InsertWritesEveryColumn) {
    // Seconds, reference and NumID differ from the defaults, so a column filled from the wrong
    // field shows up.
    const std::int64_t id = Send(At(2016, 5, 20, 10, 0, 7), 17, true, kImei, 42);
    Statement row = m_db.Prepare("select * from numberlog where ID=:prmInt");
    row.BindInt("prmInt", id);
    ASSERT_TRUE(row.Step());
    EXPECT_EQ(row.Text("Number"), kNumber);
    EXPECT_EQ(row.Int("MR"), 17);
    EXPECT_EQ(row.Text("SendTime"), "2016-05-20 10:00:07.000");
    EXPECT_EQ(row.Text("StartTime"), "2016.05.01 10:00:00");
    EXPECT_TRUE(row.Bool("SendResultOK"));
    EXPECT_EQ(row.Int("NumID"), 42);
    EXPECT_EQ(row.Int("ListID"), 3);
    EXPECT_EQ(row.Text("IMEI"), kImei);
    // Null marks a record without a report; matching and counting depend on it not starting as 0,
    // which would read as delivered.
    EXPECT_TRUE(row.IsNull("StatusSC"));
    // The 0 passed as reference is not used because the send failed; the row must show 256.
    const std::int64_t failed = Send(At(2016, 5, 20, 10, 1), 0, false);
    Statement failedRow = m_db.Prepare("select MR, SendResultOK from numberlog where ID=:prmInt");
    failedRow.BindInt("prmInt", failed);
    ASSERT_TRUE(failedRow.Step());
    EXPECT_EQ(failedRow.Int("MR"), 256);
    EXPECT_FALSE(failedRow.Bool("SendResultOK"));
}

TEST_F(SendJournalTest, LastIdPerModem) {
    // An empty journal gives 0, not an error.
    EXPECT_EQ(GetLastID(m_db, kImei), 0);
    const std::int64_t mine = Send(Now());
    // The other modem's record has the higher ID, so a query that ignored the IMEI would return
    // the wrong one.
    Send(Now(), 5, true, kOtherImei);
    EXPECT_EQ(GetLastID(m_db, kImei), mine);
}

TEST_F(SendJournalTest, AllReportsReceived) {
    // A range without records has nothing to wait for, so the answer is true. The same holds below
    // when the last ID is smaller than the first.
    EXPECT_TRUE(SMSAllReportsReceived(m_db, 0, 10, kImei));
    const std::int64_t a = Send(Now());
    const std::int64_t b = Send(Now(), 6);
    const std::int64_t other = Send(Now(), 7, true, kOtherImei);
    Send(Now(), 0, false);
    EXPECT_TRUE(SMSAllReportsReceived(m_db, b, a, kImei)) << "last before first";
    EXPECT_FALSE(SMSAllReportsReceived(m_db, a, b, kImei));
    SetStatus(a, 0);
    SetStatus(b, 40);
    EXPECT_FALSE(SMSAllReportsReceived(m_db, a, b, kImei)) << "a temporary error still waits";
    SetStatus(b, 70);
    // The range runs one past the other modem's record and so takes in the failed send after it.
    // Neither will receive a report for this modem, and counting them would keep the answer false.
    EXPECT_TRUE(SMSAllReportsReceived(m_db, a, other + 1, kImei))
        << "the other modem's pending record and the failed send do not count";
}

TEST_F(SendJournalTest, WithoutReportCountsNumbersNotParts) {
    // A first ID of 0 gives -1, which sets it apart from 0, the result when nothing is pending.
    EXPECT_EQ(SMSWithoutReport(m_db, 0, kImei), -1);
    const std::int64_t before = Send(Now(), 1, true, kImei, 100);
    const std::int64_t first = Send(Now(), 2, true, kImei, 1);
    // Same NumID as the record before: two parts to one number, which must count once.
    const std::int64_t part2 = Send(Now(), 3, true, kImei, 1);
    Send(Now(), 4, true, kImei, 2);
    const std::int64_t three = Send(Now(), 5, true, kImei, 3);
    Send(Now(), 0, false, kImei, 4);
    Send(Now(), 6, true, kOtherImei, 5);
    // Numbers 1, 2 and 3 wait. The record before the range, the failed send and the other modem's
    // record are left out.
    EXPECT_EQ(SMSWithoutReport(m_db, first, kImei), 3);
    SetStatus(first, 0);
    EXPECT_EQ(SMSWithoutReport(m_db, first, kImei), 3) << "number 1 still has a pending part";
    // Status 33 is temporary, so number 1 still counts. With number 3 delivered, numbers 1 and 2
    // remain.
    SetStatus(part2, 33);
    SetStatus(three, 0);
    EXPECT_EQ(SMSWithoutReport(m_db, first, kImei), 2);
    // Starting from the earlier record brings number 100 into the range, but it is now delivered
    // and the count stays at 2.
    SetStatus(before, 0);
    EXPECT_EQ(SMSWithoutReport(m_db, before, kImei), 2);
    EXPECT_EQ(SMSWithoutReport(m_db, three + 100, kImei), 0);
}

TEST_F(SendJournalTest, PerMessageStatementsSearchIndexes) {
    // Records alternate between the two modems and spread over times and references, so the
    // queries run on a mixed table.
    for (int i = 0; i < 50; ++i)
        Send(PlusMinutes(Now(), -i), i % 256, true, i % 2 ? kImei : kOtherImei, i);
    test::QueryPlanProbe probe(m_db);
    // From here each call is made for the statements it runs, and the results are ignored. Five
    // calls explain the lower bound of five statements.
    const std::int64_t first = Send(Now());
    GetLastID(m_db, kImei);
    Apply(Report(Now()));
    SMSAllReportsReceived(m_db, first, first + 1, kImei);
    SMSWithoutReport(m_db, first, kImei);
    EXPECT_GE(probe.StatementCount(), 5u);
    EXPECT_EQ(probe.FullScans(), std::vector<std::string>{});

    test::QueryPlanProbe control(m_db);
    // Filters by message text and is expected to need a scan. Without this control, a probe that
    // never reported anything would let the check above pass.
    m_db.Prepare("select count(*) from numberlog where TextSMS='x'").Step();
    EXPECT_EQ(control.FullScans().size(), 1u) << "the probe must see a scan where there is one";
}

} // namespace
} // namespace vexlor
