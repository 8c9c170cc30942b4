// Interrupted sends against the simulated modem: a stop waits for the answer of a message that went out,
// an abandoned prompt is closed, and a message whose answer was never recorded is neither lost nor sent
// twice.
#include "journals/SendJournal.h"
#include "link/ModemChannel.h"
#include "mailing/MailingFixture.h"
#include "mailing/MailingTexts.h"
#include "store/StoreError.h"
#include "support/LaterOnThread.h"

#include <atomic>
#include <chrono>
#include <gmock/gmock.h>
#include <thread>

namespace vexlor::testing {
namespace {

using std::chrono::milliseconds;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using vexlor::test::LaterOnThread;

// Builds the options of one run. The pause and the treatment of sends with an unknown result are
// what the tests vary; the other two values stay fixed so that the expected statistics can be
// compared between tests.
MailingOptions Options(int pause, UnknownSends unknown = UnknownSends::Ask) {
    MailingOptions options{pause, false, 1};
    options.unknownSends = unknown;
    return options;
}

// Adds ways to look at the modem and the tables around a run. A SendingMark on a number stands for
// a send whose result has not been recorded: a run that finishes is expected to leave none, a run
// broken off by a refused write leaves one.
class SendsInDoubtTest : public MailingTest {
protected:
    // A modem left at a "> " prompt takes "AT" as message text and never answers it.
    bool ModemAnswersAt() {
        RecordingOperator op;
        ChannelHooks hooks;
        // The hook drops what the channel logs, so the traffic of this probe does not end up among
        // the lines of the run.
        hooks.log = [](std::string_view, LogKind) {};
        ModemChannel channel(FastMailing(), op, hooks);
        if (!channel.OpenPort(m_modem->Path()))
            return false;
        // The result is kept in a variable so that the port is closed whether or not the modem
        // answered.
        const bool answered = channel.SendAndWait("AT\r", "OK");
        channel.ClosePort();
        return answered;
    }

    // count(*) yields one row even when nothing matches, so the result of Step needs no check. The
    // query is not limited to m_listId; it fits tests that make a single list.
    int MarkedCount() {
        auto query = m_db.Prepare("select count(*) from NumberList where SendingMark is not null");
        query.Step();
        return static_cast<int>(query.IntAt(0));
    }

    // Puts a number into the state an ended run would leave behind. numberIndex counts from 1 in
    // ID order, and the inner select turns the position into an ID: index 2 becomes offset 1, the
    // second row of the list.
    void Mark(int numberIndex, const std::string& mark) {
        m_db.Prepare("update NumberList set SendingMark=:prmStr where ID=(select ID from NumberList where "
                     "ListID=:prmInt order by ID limit 1 offset :prmInt2)")
            .BindText("prmStr", mark)
            .BindInt("prmInt", m_listId)
            .BindInt("prmInt2", numberIndex - 1)
            .Execute();
    }

    // Keeps the order of submission and does not merge repeats: a two-part text shows its number
    // twice, and so would a message sent again by mistake. That makes it the check for both order
    // and double sends.
    std::vector<std::string> SubmittedNumbers() const {
        std::vector<std::string> numbers;
        for (const auto& submit : Submits())
            numbers.push_back(submit["submit"]["number"].get<std::string>());
        return numbers;
    }

    // Here the row counts from 0, unlike the index of Mark, and runs over the whole journal in ID
    // order. A row past the end gives an empty string, which fails a comparison instead of reading
    // a column that is not there.
    std::string StartTimeOf(int row) {
        auto query = m_db.Prepare("select StartTime from NumberLog order by ID limit 1 offset :prmInt");
        query.BindInt("prmInt", row);
        return query.Step() ? query.TextAt(0) : std::string();
    }
};

// The modem takes the first message and holds its answer back for 1200 ms. The stop is requested
// soon after the submit shows up, so it falls into that wait. The run has to take the answer
// before it ends: leaving at once would turn a delivered answer into an unknown result.
TEST_F(SendsInDoubtTest, StopWhileTheAnswerIsHeldBackWaitsForItAndRecordsTheSend) {
    MakeList("clients", "Hello", Numbers(3));
    sim::SimScenario scenario;
    scenario.answerDelayMs = 1200;
    StartModem(scenario);
    // The timeout has to be longer than the 1200 ms delay. With a shorter one the wait would run
    // out first, and the number would be recorded as unknown instead of sent.
    m_profile.answerTimeout = 5000;
    // Run blocks this thread, so the run object has to exist beforehand for the stopping thread to
    // refer to it.
    MailingRun& run = NewRun();
    LaterOnThread stop([this] { return Submits().size() >= 1; }, milliseconds(50),
                       [&run] { run.RequestStop(); });

    ASSERT_EQ(Run(Options(0)), MailingOutcome::Finished);

    EXPECT_EQ(Submits().size(), 1u);
    const auto journal = Journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_TRUE(journal[0].ok);
    // 0 is a reference like any other, so success is read from ok and not from mr.
    EXPECT_EQ(journal[0].mr, 0);
    EXPECT_EQ(ProcessedCount(), 1);
    EXPECT_EQ(MarkedCount(), 0);
    // Three numbers in the list, one handled and one sent; the last value, for unknown results,
    // stays 0 because the answer did arrive.
    EXPECT_EQ(run.Statistics(), (MailingStatistics{3, 1, 1, 0, 0}));
    EXPECT_TRUE(ModemAnswersAt());
    EXPECT_FALSE(ListActive());
}

// Here the stop comes one step earlier, after AT+CMGS= was written but before the prompt, which is
// held back for 1500 ms. No text has been handed over, so the run can give the message up without
// doubt. It must leave no journal record and no mark, since a mark would make the next run treat
// the number as possibly sent.
TEST_F(SendsInDoubtTest, StopWhileThePromptIsHeldBackClosesItAndLeavesTheNumberUntouched) {
    MakeList("clients", "Hello", Numbers(3));
    sim::SimScenario scenario;
    scenario.promptDelayMs = 1500;
    StartModem(scenario);
    m_profile.answerTimeout = 5000;
    MailingRun& run = NewRun();
    LaterOnThread stop([this] { return CommandCount("AT+CMGS=") >= 1; }, milliseconds(50),
                       [&run] { run.RequestStop(); });

    ASSERT_EQ(Run(Options(0)), MailingOutcome::Finished);

    EXPECT_TRUE(Submits().empty());
    EXPECT_TRUE(Journal().empty()) << "nothing went out, so nothing is recorded";
    EXPECT_EQ(ProcessedCount(), 0);
    EXPECT_EQ(MarkedCount(), 0);
    EXPECT_EQ(run.Statistics(), (MailingStatistics{3, 0, 0, 0, 0}));
    EXPECT_TRUE(ModemAnswersAt()) << "the prompt was closed with ESC";
}

// 161 letters are one more than a single message holds, so each number needs two parts. The stop
// is requested as soon as the first part is submitted, while its answer is held back for 300 ms.
// The second part must still follow, since a receiver cannot complete a text from half a series;
// the second number is not started.
TEST_F(SendsInDoubtTest, StopBetweenThePartsOfASeriesLetsTheWholeSeriesGo) {
    MakeList("clients", std::string(161, 'x'), Numbers(2));
    sim::SimScenario scenario;
    scenario.answerDelayMs = 300;
    StartModem(scenario);
    MailingRun& run = NewRun();
    LaterOnThread stop([this] { return Submits().size() >= 1; }, milliseconds(0),
                       [&run] { run.RequestStop(); });

    ASSERT_EQ(Run(Options(0)), MailingOutcome::Finished);

    EXPECT_THAT(SubmittedNumbers(), ElementsAre("79160000001", "79160000001"));
    EXPECT_EQ(Journal().size(), 2u);
    // Two submits and two journal records, but one processed number: progress is counted per
    // number, not per part.
    EXPECT_EQ(ProcessedCount(), 1);
    EXPECT_EQ(run.Statistics(), (MailingStatistics{2, 1, 1, 0, 0}));
}

// An answer that never comes does not prove that the message failed, so repeating it could deliver
// it twice. The run records the number with kUnknownResultMR, counts it as processed but not as
// sent, and goes on with the next one.
TEST_F(SendsInDoubtTest, MessageWithoutAnswerIsRecordedAsUnknownAndNotSentAgain) {
    MakeList("clients", "Hello", Numbers(2));
    sim::SimScenario scenario;
    // Sends are counted from 1, so the first message is the one left without an answer and the
    // second succeeds.
    scenario.failSends = {{1, sim::SendFailureMode::Silence}};
    StartModem(scenario);
    MailingRun& run = NewRun();

    ASSERT_EQ(Run(Options(0)), MailingOutcome::Finished);

    // One command per number; a retry of the first would make it three.
    EXPECT_EQ(CommandCount("AT+CMGS="), 2) << "no second attempt for a message that may have gone out";
    const auto journal = Journal();
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].number, "79160000001");
    EXPECT_EQ(journal[0].mr, kUnknownResultMR);
    EXPECT_FALSE(journal[0].ok);
    EXPECT_EQ(journal[0].text, "Hello");
    EXPECT_TRUE(journal[1].ok);
    EXPECT_EQ(ProcessedCount(), 2);
    EXPECT_EQ(MarkedCount(), 0);
    EXPECT_EQ(run.Statistics(), (MailingStatistics{2, 2, 1, 0, 1}));
    EXPECT_THAT(run.NumbersInDoubt(), ElementsAre("79160000001"));
    // back() needs at least one element, so an empty list has to end the test here.
    ASSERT_FALSE(m_operator.shown.empty());
    EXPECT_THAT(m_operator.shown.back().text, HasSubstr("79160000001"));
    EXPECT_EQ(m_operator.shown.back().caption, kCaptionWarning);
}

// A run cut off after a message whose answer never came (a pulled modem): the run that continues the list
// counts that number as the journal records it, handled with an unknown result, not sent.
TEST_F(SendsInDoubtTest, ContinuedRunCountsAnEarlierSendInDoubtAsTheJournalRecordsIt) {
    MakeList("clients", "Hello", Numbers(3));
    sim::SimScenario scenario;
    scenario.failSends = {{1, sim::SendFailureMode::Silence}};
    StartModem(scenario);
    MailingRun& first = NewRun();
    // The stop is requested once the first message is out. Its answer never comes, so the run ends
    // with one number handled, its result unknown, and two numbers left for the second run.
    m_pumpHook = [this, &first] {
        if (!Submits().empty())
            first.RequestStop();
    };
    ASSERT_EQ(Run(Options(0)), MailingOutcome::Finished);
    ASSERT_EQ(ProcessedCount(), 1);
    ASSERT_EQ(first.Statistics(), (MailingStatistics{3, 1, 0, 0, 1}));

    // The hook still refers to the first run and would find that run's submit at once. The
    // observer's earlier statistics have to go too, because index 1 below is meant to be an entry
    // of the second run.
    m_pumpHook = nullptr;
    m_observer.statistics.clear();
    MailingRun& second = NewRun();
    m_operator.answers = {Answer::Yes}; // continue
    ASSERT_EQ(Run(Options(0)), MailingOutcome::Finished);

    ASSERT_GE(m_observer.statistics.size(), 2u);
    EXPECT_EQ(m_observer.statistics[1], (MailingStatistics{3, 1, 0, 0, 1})) << "before the first number";
    // Numbers 2 and 3 are added to the one taken over: three handled, two sent, one unknown.
    EXPECT_EQ(second.Statistics(), (MailingStatistics{3, 3, 2, 0, 1}));
    int okInJournal = 0;
    for (const auto& row : Journal())
        okInJournal += row.ok ? 1 : 0;
    EXPECT_EQ(second.Statistics().sent, okInJournal);
}

// Only a number's latest record counts: one sent again after a restart of the list is sent.
TEST_F(SendsInDoubtTest, ContinuedRunCountsANumberByItsLatestRecord) {
    MakeList("clients", "Hello", Numbers(3));
    // Marks the list as two thirds done, so the run offers to continue it and has to work out its
    // opening statistics from the journal records written below.
    SetProcessed(2);
    // Writes a journal record for a number by its position, counted from 1. Number, ID and ListID
    // are copied from NumberList, so the record belongs to that number just as one written by a
    // run would.
    auto record = [this](int numberIndex, int mr, bool ok) {
        m_db.Prepare(
                "insert into NumberLog (Number, MR, SendResultOK, NumID, ListID) select Number, :prmInt, "
                ":prmBool, ID, ListID from NumberList where ListID=:prmInt2 order by ID limit 1 offset "
                ":prmInt3")
            .BindInt("prmInt", mr)
            .BindBool("prmBool", ok)
            .BindInt("prmInt2", m_listId)
            .BindInt("prmInt3", numberIndex - 1)
            .Execute();
    };
    record(1, kUnknownResultMR, false);
    record(1, 7, true); // the list was restarted and the number sent again
    // The reverse order for the second number: sent first, then unknown, so it has to count as
    // unknown.
    record(2, 8, true);
    record(2, kUnknownResultMR, false);
    StartModem({});
    m_operator.answers = {Answer::Yes};
    NewRun();
    ASSERT_EQ(Run(Options(0)), MailingOutcome::Finished);
    ASSERT_GE(m_observer.statistics.size(), 2u);
    // Four records but two numbers: the first counts as sent, the second as unknown. Adding up the
    // records would give two of each.
    EXPECT_EQ(m_observer.statistics[1], (MailingStatistics{3, 2, 1, 0, 1}));
}

// ---- Marks an ended run left behind --------------------------------------------------------------------

struct MarkCase {
    const char* name;
    UnknownSends choice;
    std::vector<Answer> answers; // to the question about the marked numbers, then to the continue question
    // True when the marked numbers go out again: with Resend, and with Ask when the first question
    // is answered with Yes.
    bool resent;
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const MarkCase& c, std::ostream* out) {
    *out << c.name;
}

// Takes WithParamInterface and not TestWithParam, because the fixture already derives from
// ::testing::Test and a second Test base would make its members ambiguous.
class MarkLeftTest : public SendsInDoubtTest, public ::testing::WithParamInterface<MarkCase> {};

// Two of three numbers begin with a mark. They are either recorded as unknown and skipped, or sent
// again; the third is sent in both cases, and no mark may remain.
TEST_P(MarkLeftTest, RecordedAsUnknownOrSentAgainAsChosen) {
    const MarkCase& c = GetParam();
    MakeList("clients", "Hi [№1]", {{"79160000001", "Ann"}, {"79160000002", "Bob"}, {"79160000003", "Cid"}});
    // The mark holds a start time and the IMEI of a modem. Both differ from those of the run
    // below, so the journal checks can tell whether the record was filled from the mark.
    Mark(1, "2026.12.01 10:00:00 111111111111111");
    Mark(2, "2026.12.01 10:00:00 111111111111111");
    m_operator.answers.assign(c.answers.begin(), c.answers.end());
    StartModem({});
    MailingRun& run = NewRun();

    ASSERT_EQ(Run(Options(0, c.choice)), MailingOutcome::Finished);

    const int questions = static_cast<int>(std::count_if(m_operator.shown.begin(), m_operator.shown.end(),
                                                         [](const auto& s) { return s.question; }));
    // Ask puts one question about the marks. The question whether to continue follows only if the
    // marks were recorded, as two numbers then count as processed. That makes 2 for Ask answered
    // No, 1 for Ask answered Yes, 1 for Record and 0 for Resend.
    EXPECT_EQ(questions, c.choice == UnknownSends::Ask ? 1 + (c.resent ? 0 : 1) : (c.resent ? 0 : 1));
    if (c.choice == UnknownSends::Ask) {
        EXPECT_THAT(m_operator.shown.front().text, HasSubstr("79160000001, 79160000002"));
        // With No as the default, a hasty confirmation leads to a record and not to a second
        // message.
        EXPECT_EQ(m_operator.defaults.front(), Answer::No);
    }
    EXPECT_EQ(ProcessedCount(), 3);
    EXPECT_EQ(MarkedCount(), 0);
    const auto journal = Journal();
    if (c.resent) {
        EXPECT_THAT(SubmittedNumbers(), ElementsAre("79160000001", "79160000002", "79160000003"));
        ASSERT_EQ(journal.size(), 3u);
        for (const auto& row : journal)
            EXPECT_TRUE(row.ok);
        EXPECT_THAT(run.NumbersResent(), ElementsAre("79160000001", "79160000002"));
        EXPECT_TRUE(run.NumbersInDoubt().empty());
        EXPECT_EQ(run.Statistics(), (MailingStatistics{3, 3, 3, 0, 0}));
    } else {
        EXPECT_THAT(SubmittedNumbers(), ElementsAre("79160000003"));
        ASSERT_EQ(journal.size(), 3u);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(journal[i].mr, kUnknownResultMR);
            EXPECT_FALSE(journal[i].ok);
            EXPECT_EQ(journal[i].imei, "111111111111111") << "the modem that had the message";
            EXPECT_EQ(StartTimeOf(i), "2026.12.01 10:00:00") << "the run that sent it";
        }
        // The mark holds no text, so the recorded text has to be built again from the template and
        // the number's own value.
        EXPECT_EQ(journal[0].text, "Hi Ann");
        EXPECT_EQ(journal[1].text, "Hi Bob");
        EXPECT_TRUE(journal[2].ok);
        EXPECT_THAT(run.NumbersInDoubt(), ElementsAre("79160000001", "79160000002"));
        // Counted processed before the run, and as the journal records them: not sent.
        EXPECT_EQ(run.Statistics(), (MailingStatistics{3, 3, 1, 0, 2}));
        const bool named = std::any_of(m_operator.shown.begin(), m_operator.shown.end(), [](const auto& s) {
            return !s.question && s.text.find("79160000001, 79160000002") != std::string::npos;
        });
        EXPECT_EQ(named, c.choice == UnknownSends::Record) << "a question already named them";
    }
}

// The number of answers matches the questions of each case: recorded gets just the one to
// continue, resent none, and asked_yes one, because nothing counts as processed when its marks are
// sent again.
INSTANTIATE_TEST_SUITE_P(
    Mailing, MarkLeftTest,
    ::testing::Values(MarkCase{"recorded", UnknownSends::Record, {Answer::Yes}, false},
                      MarkCase{"resent", UnknownSends::Resend, {}, true},
                      MarkCase{"asked_default_no", UnknownSends::Ask, {Answer::No, Answer::Yes}, false},
                      MarkCase{"asked_yes", UnknownSends::Ask, {Answer::Yes}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A write the database refuses -----------------------------------------------------------------------

TEST_F(SendsInDoubtTest, RefusedWriteStopsTheRunAndTheNextRunSettlesTheNumberWithoutSendingItAgain) {
    // The trigger counts the row being inserted, so the first record passes and the second is
    // aborted and undone. By then the second message is already out. Its number must stay marked
    // and unprocessed, which lets the next run settle it from the mark and send just the third.
    MakeList("clients", "Hello", Numbers(3));
    StartModem({});
    // The second record cannot be written: the answer of the second number's message is lost.
    m_db.Execute("create trigger refuse after insert on NumberLog when (select count(*) from NumberLog) >= 2 "
                 "begin select raise(abort, 'database or disk is full'); end");
    NewRun();

    EXPECT_THROW(Run(Options(0)), StoreError);

    EXPECT_THAT(SubmittedNumbers(), ElementsAre("79160000001", "79160000002"));
    // One number is complete. The second has a mark but no record, and that difference is what the
    // next run works from.
    EXPECT_EQ(ProcessedCount(), 1);
    EXPECT_EQ(MarkedCount(), 1);
    EXPECT_EQ(Journal().size(), 1u);
    // Though the error leaves Run as an exception, the ending still has to take place: the
    // observer hears of it, the list is released, the closing line is logged and the modem takes
    // commands.
    EXPECT_EQ(m_observer.ended, 1);
    EXPECT_EQ(m_observer.beeps, 0);
    EXPECT_FALSE(ListActive());
    EXPECT_TRUE(WasLogged(kRunEndLine));
    EXPECT_TRUE(ModemAnswersAt());

    // This has to come before the next run, whose first record would otherwise be refused as well.
    m_db.Execute("drop trigger refuse");
    m_operator.answers = {Answer::Yes}; // continue the list
    MailingRun& next = NewRun();
    // Record settles the mark without a question, so the one prepared answer goes to the question
    // whether to continue.
    ASSERT_EQ(Run(Options(0, UnknownSends::Record)), MailingOutcome::Finished);

    // The submits of both runs are in this list; the second number appearing once shows that it
    // was not sent again.
    EXPECT_THAT(SubmittedNumbers(), ElementsAre("79160000001", "79160000002", "79160000003"));
    const auto journal = Journal();
    ASSERT_EQ(journal.size(), 3u);
    EXPECT_TRUE(journal[0].ok);
    EXPECT_EQ(journal[1].mr, kUnknownResultMR);
    EXPECT_EQ(journal[1].number, "79160000002");
    EXPECT_TRUE(journal[2].ok);
    EXPECT_EQ(ProcessedCount(), 3);
    EXPECT_EQ(MarkedCount(), 0);
    // Two sent, one with an unknown result: as the journal has them.
    EXPECT_EQ(next.Statistics(), (MailingStatistics{3, 3, 2, 0, 1}));
}

} // namespace
} // namespace vexlor::testing
