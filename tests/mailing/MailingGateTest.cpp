// A mailing run held back by the quiet hours, the scheduled start and the modem's daily limit, on a clock
// the test sets; and the run that sends again to the failed numbers of a mailing.
#include "journals/SendJournal.h"
#include "mailing/MailingFixture.h"
#include "mailing/MailingTexts.h"
#include "store/Schema.h"
#include "support/SettableClock.h"

#include <atomic>
#include <chrono>

namespace vexlor::testing {
namespace {

using test::SettableClock;

using Steady = std::chrono::steady_clock;

// The month is always January 2027, so tests tell moments apart by day and time alone.
TDateTime At(int day, int hour, int minute, int second = 0) {
    return EncodeDateTime({2027, 1, day, hour, minute, second, 0});
}

// Adds the wait texts to what the base class records. The tests' pump hooks use the first entry as
// the sign that the gate is holding the run.
class WaitRecordingObserver : public RecordingObserver {
public:
    void WaitChanged(GateReason reason, const std::string& text) override {
        waits.emplace_back(reason, text);
    }
    std::vector<std::pair<GateReason, std::string>> waits;
};

// The tests steer a run from the pump hook, which the run calls while it works and waits: the hook
// moves the clock or asks for a stop, so hours pass without real waiting. These runs report to
// m_waits, so the base class's m_observer stays empty.
class MailingGateTest : public MailingTest {
protected:
    // A run on the test's clock, made anew as a restarted program would.
    MailingOutcome RunOnClock(const MailingOptions& options, const std::string& resendOf = {}) {
        // Unlike Run, this replaces m_run every time, so whatever a second run knows about the
        // first has to come from the database. The stop-list check and the drop-out function are
        // read here and must be set beforehand; the modem must already be started.
        MailingEnvironment environment = Environment();
        environment.hooks.clock = &m_clock;
        environment.stopListed = m_stopListed;
        environment.dropOutAtDailyLimit = m_dropOut;
        m_run = std::make_unique<MailingRun>(m_db, m_operator, m_waits, nullptr, environment);
        MailingSetup setup{m_modem->Path(), m_listId, m_listName, m_template};
        setup.resendFailedOf = resendOf;
        return m_run->Start(setup, options);
    }

    static MailingOptions Options(int pause = 0, bool report = false) {
        MailingOptions options{pause, report, 1};
        options.unknownSends = UnknownSends::Record;
        return options;
    }

    std::vector<TDateTime> SendTimes() {
        // There is one row for each part sent, in the order written, so a long message contributes
        // several times.
        auto query = m_db.Prepare("select SendTime from NumberLog order by ID");
        std::vector<TDateTime> times;
        while (query.Step())
            times.push_back(query.DateTime("SendTime"));
        return times;
    }

    bool Waited() const { return !m_waits.waits.empty(); }

    SettableClock m_clock;
    WaitRecordingObserver m_waits;
    StopListCheck m_stopListed;
    // Left empty, a run at its daily limit waits for the next day; the test of several modems
    // fills it in to make the run leave instead.
    std::function<bool()> m_dropOut;
};

TEST_F(MailingGateTest, QuietHoursHoldTheRunTakeItsReportsMeanwhileAndItResumesByItself) {
    MakeList("clients", "Hello", Numbers(2));
    sim::SimScenario scenario;
    scenario.reportDelayMs = 2500; // the report of the first number comes inside the quiet hours
    StartModem(scenario);
    // One second before the span begins: the first number may still go, and the hook then moves
    // the clock so that the second is held.
    m_clock.Set(At(4, 20, 59, 59));
    MailingOptions options = Options(1, true);
    options.sending.quietHours = true;
    options.sending.quietFromMinutes = 21 * 60;
    options.sending.quietToMinutes = 9 * 60;
    // 99 cannot come from a list of two numbers, so the check below fails if the hook never
    // reaches the point where it takes the count.
    std::size_t sentInQuiet = 99;
    bool reportInQuiet = false;
    const auto waitStart = Steady::now();
    // The hook works in steps. After the first submission it moves the clock to 21:00, then it
    // lets the wait go on until the report is in the journal, and finally it jumps to 09:00 the
    // next day, which releases the second number.
    m_pumpHook = [&] {
        // The first number went out before nine; during the pause after it the evening turns quiet.
        if (!Submits().empty() && m_clock.Now() < At(4, 21, 0))
            m_clock.Set(At(4, 21, 0));
        // Does nothing before the gate has announced a wait, nor once the clock has reached the
        // morning, so the count is taken only once.
        if (!Waited() || m_clock.Now() >= At(5, 9, 0))
            return;
        const auto journal = Journal();
        reportInQuiet = !journal.empty() && journal[0].hasStatus;
        // The limit of 20 seconds is measured in real time, because the test's own clock stands
        // still here. If no report comes, the run is released anyway and the test fails on
        // reportInQuiet instead of hanging.
        if (reportInQuiet || Steady::now() - waitStart > std::chrono::seconds(20)) {
            // Counted before the clock moves; after it, the second number could already be on its
            // way.
            sentInQuiet = Submits().size();
            m_clock.Set(At(5, 9, 0));
        }
    };

    ASSERT_EQ(RunOnClock(options), MailingOutcome::Finished);

    ASSERT_FALSE(m_waits.waits.empty());
    EXPECT_EQ(m_waits.waits[0], std::make_pair(GateReason::QuietHours,
                                               std::string("Тихие часы: отправка продолжится в 09:00")));
    EXPECT_EQ(sentInQuiet, 1u) << "nothing is sent inside the quiet hours";
    EXPECT_TRUE(reportInQuiet) << "the delivery report that came during the wait was matched";
    EXPECT_TRUE(WasLogged("Отправка приостановлена: Тихие часы: отправка продолжится в 09:00"));
    EXPECT_TRUE(WasLogged("Отправка продолжена"));
    EXPECT_EQ(Submits().size(), 2u);
    const auto times = SendTimes();
    ASSERT_EQ(times.size(), 2u);
    // The second row's time comes from the test's clock, so this shows that the send followed the
    // jump to the morning.
    EXPECT_GE(times[1], At(5, 9, 0));
    EXPECT_EQ(m_waits.stages.back(), MailingStage::WaitingForReports);
    EXPECT_EQ(ProcessedCount(), 2);
    EXPECT_FALSE(ListActive());
}

TEST_F(MailingGateTest, StopDuringTheQuietHoursEndsTheRunWithNothingSent) {
    MakeList("clients", "Hello", Numbers(2));
    StartModem({});
    m_clock.Set(At(4, 23, 0));
    MailingOptions options = Options();
    // Only the switch is set, so the default span applies, and the test relies on 23:00 lying
    // inside it.
    options.sending.quietHours = true;
    // The stop is requested from within the pump, while the run is waiting, so the wait itself has
    // to notice it. The clock never moves, and nothing else could end this run.
    m_pumpHook = [&] {
        if (Waited())
            m_run->RequestStop();
    };

    // A stopped run still returns Finished and writes the usual closing line. Stopped() is what
    // tells it from a run that got through its list.
    ASSERT_EQ(RunOnClock(options), MailingOutcome::Finished);

    EXPECT_TRUE(Waited());
    EXPECT_TRUE(m_run->Stopped());
    EXPECT_TRUE(Submits().empty());
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(ProcessedCount(), 0);
    EXPECT_FALSE(ListActive());
    EXPECT_TRUE(WasLogged(kAllSentLine));
}

TEST_F(MailingGateTest, ScheduledStartCountsDownAndSendsNothingBeforeItsMoment) {
    MakeList("clients", "Hello", Numbers(2));
    StartModem({});
    m_clock.Set(At(4, 10, 0));
    MailingOptions options = Options();
    options.sending.startAt = At(4, 10, 30);
    std::size_t sentBefore = 99;
    // Each recorded text triggers the next clock step: the first moves it to one second before the
    // start, the second to the start itself. The submissions are counted in between, at the last
    // moment when nothing may have gone out.
    m_pumpHook = [&] {
        if (m_waits.waits.size() == 1)
            m_clock.Set(At(4, 10, 29, 59));
        else if (m_waits.waits.size() == 2 && m_clock.Now() < At(4, 10, 30)) {
            sentBefore = Submits().size();
            m_clock.Set(At(4, 10, 30));
        }
    };

    ASSERT_EQ(RunOnClock(options), MailingOutcome::Finished);

    // One text for each clock position shows that an unchanged countdown is not announced again.
    // From 10:00 there are 30 minutes left, from 10:29:59 one second.
    ASSERT_EQ(m_waits.waits.size(), 2u);
    EXPECT_EQ(m_waits.waits[0].first, GateReason::ScheduledStart);
    EXPECT_EQ(m_waits.waits[0].second, "Отложенный старт: рассылка начнется в 10:30, осталось 00:30:00");
    EXPECT_EQ(m_waits.waits[1].second, "Отложенный старт: рассылка начнется в 10:30, осталось 00:00:01");
    EXPECT_EQ(sentBefore, 0u);
    EXPECT_EQ(Submits().size(), 2u);
    for (const TDateTime sent : SendTimes())
        EXPECT_GE(sent, At(4, 10, 30));
}

TEST_F(MailingGateTest, AScheduledStartInThePastIsRefusedBeforeAnythingHappens) {
    MakeList("clients", "Hello", Numbers(2));
    StartModem({});
    m_clock.Set(At(4, 10, 0));
    MailingOptions options = Options();
    // One minute before the clock's time. The refusal reaches the operator as a single warning,
    // and the outcome is Declined rather than Finished.
    options.sending.startAt = At(4, 9, 59);

    ASSERT_EQ(RunOnClock(options), MailingOutcome::Declined);

    EXPECT_EQ(m_operator.Texts(),
              std::vector<std::string>{"Время начала рассылки 04.01.2027 09:59 уже прошло. "
                                       "Укажите время в будущем."});
    EXPECT_EQ(m_operator.shown[0].caption, kCaptionWarning);
    EXPECT_TRUE(m_modem->Commands().empty()) << "the port was not opened";
    EXPECT_FALSE(ListActive());
}

TEST_F(MailingGateTest, DailyLimitCountsThePartsOfLongMessagesAndSurvivesARestart) {
    // 161 letters: two parts each.
    MakeList("clients", std::string(161, 'a'), Numbers(4));
    StartModem({});
    m_clock.Set(At(4, 15, 0));
    MailingOptions options = Options();
    // Two messages use four parts. A third would bring the day to 4 + 2 = 6, above 5, so the run
    // is held although one part is still free: a message is not split across days.
    options.sending.dailyLimit = 5;
    // Ends the first run as soon as it is held, leaving two of the four numbers unprocessed for
    // the second run.
    m_pumpHook = [&] {
        if (Waited())
            m_run->RequestStop();
    };

    ASSERT_EQ(RunOnClock(options), MailingOutcome::Finished);

    ASSERT_EQ(m_waits.waits.size(), 1u);
    EXPECT_EQ(
        m_waits.waits[0],
        std::make_pair(GateReason::DailyLimit,
                       std::string("Дневной лимит модема (5 СМС) исчерпан: отправка продолжится в 00:00")));
    EXPECT_EQ(Submits().size(), 4u) << "two messages of two parts; a third would make six";
    EXPECT_EQ(ProcessedCount(), 2);

    // The program started again the same day: the journal still holds the four parts.
    m_waits.waits.clear();
    m_operator.answers = {Answer::Yes}; // go on with the numbers left
    std::size_t sentBeforeMidnight = 99;
    m_pumpHook = [&] {
        // The clock still shows 15:00 when the second run starts, so it must be held before
        // sending anything. One second past midnight the day's count begins at zero, and the last
        // two messages need 4 of the 5 parts.
        if (Waited() && m_clock.Now() < At(5, 0, 0)) {
            sentBeforeMidnight = Submits().size();
            m_clock.Set(At(5, 0, 0, 1));
        }
    };

    ASSERT_EQ(RunOnClock(options), MailingOutcome::Finished);

    ASSERT_FALSE(m_waits.waits.empty());
    EXPECT_EQ(m_waits.waits[0].first, GateReason::DailyLimit);
    EXPECT_EQ(sentBeforeMidnight, 4u) << "the restarted run sent nothing more that day";
    // Four parts from the first day and four from the second.
    EXPECT_EQ(Submits().size(), 8u);
    EXPECT_EQ(ProcessedCount(), 4);
}

// In a mailing of several modems, a modem at its limit leaves the others the rest of the list.
TEST_F(MailingGateTest, AtTheDailyLimitTheRunDropsOutWhenItsMailingSaysSo) {
    MakeList("clients", "Hello", Numbers(4));
    StartModem({});
    m_clock.Set(At(4, 15, 0));
    MailingOptions options = Options();
    options.sending.dailyLimit = 2;
    int asked = 0;
    // Answers that the run should leave. The counter shows that the run puts the question once and
    // does not repeat it for the numbers still on the list.
    m_dropOut = [&asked] {
        ++asked;
        return true;
    };

    ASSERT_EQ(RunOnClock(options), MailingOutcome::Finished);

    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(m_waits.waits.empty()) << "no wait until midnight";
    // Leaving at the limit is not reported as a stop, and the two numbers not sent to stay
    // unprocessed, free for another modem.
    EXPECT_FALSE(m_run->Stopped());
    EXPECT_EQ(Submits().size(), 2u);
    EXPECT_EQ(ProcessedCount(), 2);
    EXPECT_TRUE(WasLogged("Модем выходит из рассылки до завтра: Дневной лимит модема (2 СМС) исчерпан: "
                          "отправка продолжится в 00:00"));
    EXPECT_FALSE(ListActive());
}

// ---- Resend to the failed ---------------------------------------------------------------------------

class ResendFailedTest : public MailingGateTest {
protected:
    // Start time in the form the journal stores. Together with the list's id it is what identifies
    // one mailing.
    static constexpr const char* kMailing = "2027.01.04 10:00:00";

    // A journal record of an earlier mailing, as a run writes it.
    void Record(const std::string& number, const std::string& startTime, int mr, bool ok,
                std::optional<int> status = std::nullopt) {
        // Uses the list remembered by MakeList, so that must come first. The status is written by
        // a separate update after the insert; without one the column stays null, which stands for
        // no report yet.
        SendRecord record;
        record.Number = number;
        record.TextSMS = "Hello";
        record.MR = mr;
        record.SendTime = At(4, 10, 1);
        record.Name = m_listName;
        record.SendResultOK = ok;
        record.ListID = m_listId;
        record.IMEI = "356938035643809";
        const std::int64_t id = InsertSendRecordWithStart(m_db, record, startTime);
        if (status)
            m_db.Prepare("update NumberLog set StatusSC=:prmInt where ID=:prmInt2",
                         {Binding::Int("prmInt", *status), Binding::Int("prmInt2", id)})
                .Execute();
    }

    // The list as its mailing left it: numbers 1 to 7, those given unprocessed.
    void SetUpMailing(const std::vector<int>& unprocessed) {
        // The order matters: MakeList sets the id and name that the later steps use, and all seven
        // numbers are marked processed before the chosen ones are cleared again.
        MakeList("clients", "Hello", Numbers(7));
        SetProcessed(7);
        for (const int n : unprocessed)
            m_db.Prepare("update NumberList set Processed=0 where ListID=:prmInt and Number=:prmStr",
                         {Binding::Int("prmInt", m_listId), Binding::Text("prmStr", Number(n))})
                .Execute();
        // The rows cover the outcomes a resend has to tell apart, and it should take numbers 2, 3
        // and 6. One refused part is enough for number 6 although its other part was delivered.
        // Number 5 is left alone because a second message might reach someone who already has the
        // first, and number 7 because its failure belongs to another mailing.
        Record(Number(1), kMailing, 1, true, 0);              // delivered
        Record(Number(2), kMailing, kFailedSendMR, false);    // refused by the modem
        Record(Number(3), kMailing, 3, true, 70);             // not delivered
        Record(Number(4), kMailing, 4, true);                 // no report yet
        Record(Number(5), kMailing, kUnknownResultMR, false); // result unknown: may have gone out
        Record(Number(6), kMailing, 6, true, 0);              // two parts, the second refused
        Record(Number(6), kMailing, kFailedSendMR, false);
        Record(Number(7), "2027.01.03 10:00:00", kFailedSendMR, false); // failed in an older mailing
        Record(Number(7), kMailing, 7, true, 32);                       // temporary error, still pending
    }

    // Takes the last row of a list of n, so Number(3) is 79160000003. n must be at least 1, since
    // an empty list has no last row.
    static std::string Number(int n) { return Numbers(n).back()[0]; }

    std::vector<std::string> SubmittedNumbers() {
        std::vector<std::string> numbers;
        for (const auto& submit : Submits())
            numbers.push_back(submit["submit"]["number"].get<std::string>());
        return numbers;
    }
};

TEST_F(ResendFailedTest, SendsOnlyToTheNumbersTheChosenMailingDidNotReach) {
    // Number 3 is still marked processed here, because the modem accepted its message and the
    // failure came with the report. The run itself has to clear that mark before it can send to
    // the number again.
    SetUpMailing({2, 6});
    StartModem({});
    m_clock.Set(At(4, 16, 0));

    ASSERT_EQ(RunOnClock(Options(), kMailing), MailingOutcome::Finished);

    EXPECT_EQ(SubmittedNumbers(), (std::vector<std::string>{Number(2), Number(3), Number(6)}));
    EXPECT_TRUE(m_operator.shown.empty()) << "no question: the list is made ready for the resend";
    EXPECT_EQ(ProcessedCount(), 7);
    // The resend is a mailing of its own in the journal.
    auto query = m_db.Prepare(
        "select count(*) from NumberLog where StartTime=:prmStr and ListID=:prmInt",
        {Binding::Text("prmStr", FormatStartTime(At(4, 16, 0))), Binding::Int("prmInt", m_listId)});
    // Three rows under the new start time, one for each resent number; the rows of the earlier
    // mailing keep their own.
    query.Step();
    EXPECT_EQ(query.IntAt(0), 3);
    // The statistics cover the whole list: four numbers that were already processed plus the three
    // sent now.
    EXPECT_EQ(m_run->Statistics().total, 7);
    EXPECT_EQ(m_run->Statistics().sent, 7);
}

TEST_F(ResendFailedTest, LeavesOutStopListedNumbers) {
    SetUpMailing({2, 6});
    StartModem({});
    m_clock.Set(At(4, 16, 0));
    // Number 3 did fail in the chosen mailing, so only this check keeps it out.
    m_stopListed = [](Database&, const std::string& number) { return number == Number(3); };

    ASSERT_EQ(RunOnClock(Options(), kMailing), MailingOutcome::Finished);

    EXPECT_EQ(SubmittedNumbers(), (std::vector<std::string>{Number(2), Number(6)}));
}

TEST_F(ResendFailedTest, RefusesAListWhoseMailingIsNotFinishedAndChangesNothing) {
    // Number 4 is unprocessed but has no failure in the journal, so it counts as unfinished.
    // Numbers 2 and 6 are unprocessed too, yet they are explained by their failures, which is why
    // the message says 1 and not 3.
    SetUpMailing({2, 4, 6}); // number 4 never got its message: the mailing was stopped
    StartModem({});
    m_clock.Set(At(4, 16, 0));

    ASSERT_EQ(RunOnClock(Options(), kMailing), MailingOutcome::Declined);

    EXPECT_EQ(
        m_operator.Texts(),
        std::vector<std::string>{"Рассылка по списку \"clients\" не закончена: необработанных номеров 1. "
                                 "Сначала закончите ее (\"Старт\"), затем повторите неудачные."});
    // Seven less the three cleared in the setup. Number 3 still carries its mark, so the refusal
    // came before the list was changed.
    EXPECT_EQ(ProcessedCount(), 4);
    EXPECT_TRUE(Submits().empty());
    EXPECT_FALSE(ListActive());
}

TEST_F(ResendFailedTest, SaysSoWhenTheMailingHasNoFailedNumbers) {
    SetUpMailing({2, 6});
    StartModem({});
    m_clock.Set(At(4, 16, 0));

    // No journal row carries this start time. The answer is that there are no failed numbers,
    // although 2 and 6 are unprocessed, and the five marks stay as they were.
    ASSERT_EQ(RunOnClock(Options(), "2027.01.02 10:00:00"), MailingOutcome::Declined);

    EXPECT_EQ(m_operator.Texts(),
              std::vector<std::string>{"В списке \"clients\" нет номеров, которым не удалось "
                                       "отправить СМС в рассылке от 02.01.2027 10:00:00."});
    EXPECT_EQ(ProcessedCount(), 5);
}

TEST(ResendFailed, TheLastMailingAndBothFormsOfAStartTime) {
    Database db(":memory:");
    CreateMissingTables(db);
    // A list without journal rows gives an empty text rather than an error.
    EXPECT_EQ(LastMailingOfList(db, 1), "");
    // The latest start is inserted second and the one from the previous year last, so neither the
    // order of insertion nor the month and day alone would pick the right one.
    for (const char* start : {"2027.01.03 10:00:00", "2027.01.04 09:00:00", "2026.12.31 23:00:00"}) {
        SendRecord record;
        record.ListID = 1;
        InsertSendRecordWithStart(db, record, start);
    }
    EXPECT_EQ(LastMailingOfList(db, 1), "2027.01.04 09:00:00");
    std::string stored;
    // The form shown to the user is turned into the stored form, and text already in the stored
    // form passes unchanged. Dashes in place of dots, or missing seconds, are refused.
    EXPECT_TRUE(StoredStartTime("04.01.2027 09:00:00", stored));
    EXPECT_EQ(stored, "2027.01.04 09:00:00");
    EXPECT_TRUE(StoredStartTime("2027.01.03 10:00:00", stored));
    EXPECT_EQ(stored, "2027.01.03 10:00:00");
    EXPECT_FALSE(StoredStartTime("2027-01-03 10:00:00", stored));
    EXPECT_FALSE(StoredStartTime("04.01.2027 09:00", stored));
}

} // namespace
} // namespace vexlor::testing
