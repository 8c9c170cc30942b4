// The rules of when a mailing may send, on fixed moments, and the day's count of a modem from the journal.
#include "mailing/SendingGate.h"

#include "journals/SendJournal.h"
#include "mailing/ResendFailed.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

namespace vexlor {
namespace {

TDateTime At(int day, int hour, int minute, int second = 0) {
    return EncodeDateTime({2027, 1, day, hour, minute, second, 0});
}

// Sets the quiet hours only. The daily limit and the scheduled start keep their defaults, which
// hold nothing back, so the outcome depends on the span alone.
SendingRules Quiet(int fromMinutes, int toMinutes) {
    SendingRules rules;
    rules.quietHours = true;
    rules.quietFromMinutes = fromMinutes;
    rules.quietToMinutes = toMinutes;
    return rules;
}

// `resume` and `stage` are looked at only when `quiet` is true; the other cases carry 0 and an
// empty text as fillers.
struct QuietCase {
    const char* name;
    int from;
    int to;
    TDateTime now;
    bool quiet;
    TDateTime resume; // when quiet
    const char* stage;
};

// GoogleTest finds this function through the parameter's namespace and prints the case's name in
// messages; without it the struct would appear as raw bytes.
void PrintTo(const QuietCase& c, std::ostream* out) {
    *out << c.name;
}

class QuietHoursTest : public ::testing::TestWithParam<QuietCase> {};

TEST_P(QuietHoursTest, NothingIsSentInsideTheSpanAndSendingResumesAtItsEnd) {
    const QuietCase& c = GetParam();
    // No parts sent today and one part to send, so a daily limit cannot influence the decision.
    const GateDecision decision = DecideSending(Quiet(c.from, c.to), c.now, 0, 1);
    if (!c.quiet) {
        EXPECT_TRUE(decision.SendNow()) << decision.stageText;
        return;
    }
    EXPECT_EQ(decision.reason, GateReason::QuietHours);
    // Moments are floating-point numbers, and a computed one may differ from an encoded one in the
    // last bits, so the comparison allows for that.
    EXPECT_DOUBLE_EQ(decision.resumeAt, c.resume);
    EXPECT_EQ(decision.stageText, c.stage);
}

// Minutes since midnight: 1260 and 540. With the start greater than the end, the span runs across
// midnight.
constexpr int k21 = 21 * 60;
constexpr int k9 = 9 * 60;

// The first minute of a span is quiet and its last is not: 21:00 is held, 09:00 goes. Within an
// overnight span the resume day depends on the side of midnight: 23:59:59 on the 4th and 03:15 on
// the 5th both resume on the 5th at 09:00. A span inside one day works the same way, 13:40 being
// minute 820 between 780 and 870. Equal ends mean no quiet time at all, not a whole quiet day.
INSTANTIATE_TEST_SUITE_P(
    Gate, QuietHoursTest,
    ::testing::Values(QuietCase{"evening_before_span", k21, k9, At(4, 20, 59, 59), false, 0, ""},
                      QuietCase{"span_begins_on_its_minute", k21, k9, At(4, 21, 0), true, At(5, 9, 0),
                                "Тихие часы: отправка продолжится в 09:00"},
                      QuietCase{"just_before_midnight", k21, k9, At(4, 23, 59, 59), true, At(5, 9, 0),
                                "Тихие часы: отправка продолжится в 09:00"},
                      QuietCase{"after_midnight_resumes_same_day", k21, k9, At(5, 3, 15), true, At(5, 9, 0),
                                "Тихие часы: отправка продолжится в 09:00"},
                      QuietCase{"last_quiet_second", k21, k9, At(5, 8, 59, 59), true, At(5, 9, 0),
                                "Тихие часы: отправка продолжится в 09:00"},
                      QuietCase{"span_ends_on_its_minute", k21, k9, At(5, 9, 0), false, 0, ""},
                      QuietCase{"daytime_span_inside", 13 * 60, 14 * 60 + 30, At(5, 13, 40), true,
                                At(5, 14, 30), "Тихие часы: отправка продолжится в 14:30"},
                      QuietCase{"daytime_span_outside", 13 * 60, 14 * 60 + 30, At(5, 21, 40), false, 0, ""},
                      QuietCase{"empty_span_never_quiet", k9, k9, At(5, 9, 0), false, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SendingGate, QuietHoursOffSendAlways) {
    // 23:00 lies inside the span that was set, so only the switch being off lets the message go.
    SendingRules rules = Quiet(k21, k9);
    rules.quietHours = false;
    EXPECT_TRUE(DecideSending(rules, At(4, 23, 0), 0, 1).SendNow());
}

// A limit of 0 stands for no limit: with 5000 parts already sent, three more still go.
struct LimitCase {
    const char* name;
    int limit;
    int partsToday;
    int nextParts;
    bool held;
};

void PrintTo(const LimitCase& c, std::ostream* out) {
    *out << c.name;
}

class DailyLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(DailyLimitTest, AMessageGoesOnlyWhenAllItsPartsFitTheDay) {
    const LimitCase& c = GetParam();
    SendingRules rules;
    rules.dailyLimit = c.limit;
    // Without quiet hours, a message held at 15:30 on the 4th can go from the midnight that begins
    // the 5th.
    const GateDecision decision = DecideSending(rules, At(4, 15, 30), c.partsToday, c.nextParts);
    EXPECT_EQ(decision.reason, c.held ? GateReason::DailyLimit : GateReason::None);
    if (c.held) {
        EXPECT_DOUBLE_EQ(decision.resumeAt, At(5, 0, 0));
        EXPECT_EQ(decision.stageText, "Дневной лимит модема (" + std::to_string(c.limit) +
                                          " СМС) исчерпан: отправка продолжится в 00:00");
    }
}

// A message is held when the parts already sent plus its own exceed the limit: 4 + 1 = 5 fits into
// 5, 4 + 2 = 6 does not, 3 + 2 fits again. The exception is the first message of a day, which goes
// even with three parts against a limit of 2.
INSTANTIATE_TEST_SUITE_P(Gate, DailyLimitTest,
                         ::testing::Values(LimitCase{"no_limit", 0, 5000, 3, false},
                                           LimitCase{"room_for_one", 5, 4, 1, false},
                                           LimitCase{"exactly_full", 5, 5, 1, true},
                                           LimitCase{"two_parts_do_not_fit", 5, 4, 2, true},
                                           LimitCase{"two_parts_fit", 5, 3, 2, false},
                                           // Else a message longer than the limit would never go.
                                           LimitCase{"first_of_day_longer_than_limit", 2, 0, 3, false},
                                           LimitCase{"over_the_limit_already", 2, 7, 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SendingGate, DailyLimitReachedBeforeQuietNightWaitsForTheMorning) {
    // The count starts afresh at midnight, but midnight falls inside the quiet span from 22:00 to
    // 08:00, so the resume time moves on to 08:00. The reason stays DailyLimit, since at 19:00 it
    // is the limit that holds the message.
    SendingRules rules = Quiet(22 * 60, 8 * 60);
    rules.dailyLimit = 10;
    const GateDecision decision = DecideSending(rules, At(4, 19, 0), 10, 1);
    EXPECT_EQ(decision.reason, GateReason::DailyLimit);
    EXPECT_DOUBLE_EQ(decision.resumeAt, At(5, 8, 0));
    EXPECT_EQ(decision.stageText, "Дневной лимит модема (10 СМС) исчерпан: отправка продолжится в 08:00");
}

TEST(SendingGate, ScheduledStartCountsDownAndNamesTheDayWhenNotToday) {
    SendingRules rules = Quiet(k21, k9);
    rules.startAt = At(5, 9, 30);
    // 08:28:57 is inside the quiet span as well, yet the scheduled start is the reason reported,
    // so it takes precedence. From there to 09:30:00 is 01:01:03.
    GateDecision decision = DecideSending(rules, At(5, 8, 28, 57), 0, 1);
    EXPECT_EQ(decision.reason, GateReason::ScheduledStart);
    EXPECT_EQ(decision.stageText, "Отложенный старт: рассылка начнется в 09:30, осталось 01:01:03");
    // Seen from the day before, the text includes the date; 16:00 to 09:30 the next day is
    // 17:30:00.
    decision = DecideSending(rules, At(4, 16, 0), 0, 1);
    EXPECT_EQ(decision.stageText,
              "Отложенный старт: рассылка начнется 05.01.2027 в 09:30, осталось 17:30:00");
    // The start time reached: the quiet hours hold as at any other moment.
    rules.startAt = At(4, 23, 0);
    EXPECT_EQ(DecideSending(rules, At(4, 23, 0), 0, 1).reason, GateReason::QuietHours);
    rules.quietHours = false;
    EXPECT_TRUE(DecideSending(rules, At(4, 23, 0), 0, 1).SendNow());
}

TEST(SendingGate, AStartTimeBeforeTheCurrentMinuteIsRefused) {
    // The comparison works in whole minutes. A start at 15:30:00 is already 40 seconds old but
    // belongs to the current minute and is accepted, while 15:29:59 belongs to the previous one
    // and is refused.
    const TDateTime now = At(4, 15, 30, 40);
    EXPECT_EQ(ScheduledStartRefusal(At(4, 15, 30), now), "") << "the minute it is now starts at once";
    EXPECT_EQ(ScheduledStartRefusal(At(5, 9, 0), now), "");
    EXPECT_EQ(ScheduledStartRefusal(At(4, 15, 29, 59), now),
              "Время начала рассылки 04.01.2027 15:29 уже прошло. Укажите время в будущем.");
}

TEST(SendingGate, TimesOfDayAreReadStrictly) {
    int minutes = -1;
    EXPECT_TRUE(ParseMinutesText("9:05", minutes));
    EXPECT_EQ(minutes, 9 * 60 + 5);
    EXPECT_TRUE(ParseMinutesText("23:59", minutes));
    EXPECT_EQ(minutes, 23 * 60 + 59);
    // The hour may have one digit, but the minutes need two. Hours past 23, minutes past 59, a
    // missing hour or colon, and extra characters at either end are all refused.
    for (const char* wrong : {"24:00", "9:5", "09:60", ":30", "0930", "09:30 ", "a9:30"})
        EXPECT_FALSE(ParseMinutesText(wrong, minutes)) << wrong;
}

// ---- The day's count from the journal ---------------------------------------------------------------

// The journal's statements on both engines: SQLite, and PostgreSQL when the test server is there.
class GateJournalTest : public ::testing::TestWithParam<test::Engine> {
protected:
    GateJournalTest() : m_store(GetParam()) {}
    void SetUp() override {
        // Skipping leaves SetUp before m_db is filled, and the body of a skipped test does not
        // run, so the tests may use m_db without checking it.
        if (!m_store.Available())
            GTEST_SKIP() << test::kNoTestServer;
        m_db.emplace(m_store.OpenProgramStore());
    }

    // Each call stands for one message part. What the count depends on is passed in: the modem,
    // the moment and the result, with `mr` telling a refused part from one whose result is
    // unknown.
    void Record(const std::string& imei, TDateTime sent, bool ok, int mr = 5) {
        SendRecord record;
        record.Number = "79160000001";
        record.TextSMS = "part";
        record.MR = mr;
        record.SendTime = sent;
        record.Name = "clients";
        record.StartTime = At(4, 8, 0);
        record.SendResultOK = ok;
        record.IMEI = imei;
        InsertSendRecord(*m_db, record);
    }

    test::TestDatabase m_store;
    // Optional because it is opened only once the server is known to be available. Being declared
    // after m_store, it is closed before the store goes.
    std::optional<Database> m_db;
};

// Time moves only when a test assigns `now`, and Sleep returns at once, so a test of a day change
// takes no real time.
class FixedClock : public Clock {
public:
    std::uint32_t Tick() override { return 0; }
    TDateTime Now() override { return now; }
    void Sleep(std::uint32_t) override {}
    TDateTime now = 0;
};

TEST_P(GateJournalTest, CountsThisModemsPartsOfTheCalendarDayThatWentOut) {
    Record("111", At(3, 23, 59, 59), true);               // yesterday
    Record("111", At(4, 0, 0), true);                     // today from midnight
    Record("111", At(4, 12, 0), true);                    // today
    Record("111", At(4, 12, 1), false, kFailedSendMR);    // refused: not sent
    Record("111", At(4, 12, 2), false, kUnknownResultMR); // may have gone out
    Record("222", At(4, 12, 3), true);                    // another modem
    Record("111", At(5, 0, 0), true);                     // tomorrow
    // The three are the rows at 00:00, 12:00 and 12:02. Midnight itself belongs to the new day,
    // and the part with an unknown result is counted because it may have used up the allowance.
    // The refused part has the same false result flag, so only its MR value keeps it out.
    EXPECT_EQ(PartsSentOnDay(*m_db, "111", At(4, 17, 0)), 3);
    EXPECT_EQ(PartsSentOnDay(*m_db, "222", At(4, 17, 0)), 1);
}

TEST_P(GateJournalTest, TheGateGoesOnCountingNewRecordsAndStartsAgainAtMidnight) {
    FixedClock clock;
    clock.now = At(4, 10, 0);
    SendingRules rules;
    rules.dailyLimit = 3;
    // Written before the gate exists, so the gate's first count must include what the journal
    // already holds.
    Record("111", At(4, 9, 0), true);
    SendingGate gate(*m_db, clock, rules);
    // One part counted plus two to send makes exactly the limit of 3, so the message may go.
    EXPECT_TRUE(gate.Check("111", 2).SendNow());
    // Added behind the gate's back, after its first check. The gate must pick up both rows
    // although the clock has not moved, which brings it to three and leaves no room for one more.
    Record("111", At(4, 10, 0), true);
    Record("111", At(4, 10, 0), true);
    EXPECT_EQ(gate.Check("111", 1).reason, GateReason::DailyLimit) << "three parts counted";
    EXPECT_TRUE(gate.Check("222", 1).SendNow()) << "another modem has its own count";
    // The same gate object crosses midnight here; it must drop the old day's three parts and not
    // carry them over.
    clock.now = At(5, 0, 0, 1);
    EXPECT_TRUE(gate.Check("111", 1).SendNow()) << "a new day";
}

// What a resend takes from the journal and does to the list, statement by statement.
TEST_P(GateJournalTest, ResendFindsTheFailedNumbersOfOneMailingAndPreparesTheList) {
    Database& db = *m_db;
    db.Prepare("insert into List (Name, TextSMS) values ('clients', 'Hi')").Execute();
    const std::int64_t listId = db.LastInsertId();
    // The same kind of number is stored in three ways, with 7, +7 and 8 in front, while the
    // journal rows below use the form beginning with 7. Only the second number starts out
    // unprocessed.
    for (const char* number : {"79160000001", "+79160000002", "89160000003", "79160000004"})
        db.Prepare("insert into NumberList (ListID, Number, Processed) values (:prmInt, :prmStr, :prmBool)",
                   {Binding::Int("prmInt", listId), Binding::Text("prmStr", number),
                    Binding::Bool("prmBool", std::string(number) != "+79160000002")})
            .Execute();
    // The start time is a parameter because it separates one mailing from another. The status is
    // set only when one is given; otherwise it stays null.
    const auto add = [&](const std::string& number, const std::string& start, int mr, bool ok,
                         std::optional<int> status) {
        SendRecord record;
        record.Number = number;
        record.MR = mr;
        record.SendResultOK = ok;
        record.ListID = listId;
        const std::int64_t id = InsertSendRecordWithStart(db, record, start);
        if (status)
            db.Prepare("update numberlog set StatusSC=:prmInt where ID=:prmInt2",
                       {Binding::Int("prmInt", *status), Binding::Int("prmInt2", id)})
                .Execute();
    };
    // Number 1 failed only in the mailing of the day before and number 4 has an unknown result, so
    // neither is taken. Number 2 was refused by the modem and number 3 came back with status 127,
    // so both are.
    add("79160000001", "2027.01.04 10:00:00", 1, true, 0);
    add("79160000002", "2027.01.04 10:00:00", kFailedSendMR, false, std::nullopt);
    add("79160000003", "2027.01.04 10:00:00", 3, true, 127);
    add("79160000004", "2027.01.04 10:00:00", kUnknownResultMR, false, std::nullopt);
    add("79160000001", "2027.01.03 10:00:00", kFailedSendMR, false, std::nullopt);

    EXPECT_EQ(LastMailingOfList(db, listId), "2027.01.04 10:00:00");
    const std::set<std::string> failed = FailedNumbersOfMailing(db, listId, "2027.01.04 10:00:00");
    EXPECT_EQ(failed, (std::set<std::string>{"79160000002", "79160000003"}));
    // The call also changes the list: it clears the mark of the number ending in 3, which was
    // processed before, so that a run will send to it again.
    const ResendSelection selection = SelectForResend(db, listId, failed, {});
    EXPECT_EQ(selection.toSend, 2) << "the list's numbers match in their sending form";
    // The one number that was unprocessed beforehand is among the failed ones, so it does not
    // count as left over from an unfinished mailing.
    EXPECT_EQ(selection.unfinished, 0);
    Statement unprocessed =
        db.Prepare("select Number from NumberList where ListID=:prmInt and Processed=0 order by ID",
                   {Binding::Int("prmInt", listId)});
    std::vector<std::string> numbers;
    while (unprocessed.Step())
        numbers.push_back(unprocessed.Text("Number"));
    // The list keeps its numbers as they were entered; the sending form is used only for matching.
    EXPECT_EQ(numbers, (std::vector<std::string>{"+79160000002", "89160000003"}));
}

// Runs every test of the suite once on each engine, so a statement that works on only one of them
// is noticed.
INSTANTIATE_TEST_SUITE_P(Engines, GateJournalTest,
                         ::testing::Values(test::Engine::Sqlite, test::Engine::Postgres),
                         test::EngineNamer());

} // namespace
} // namespace vexlor
