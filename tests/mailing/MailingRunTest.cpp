// A mailing run end to end against the simulated modem on a pseudo-terminal, with shortened time-outs.
#include "mailing/MailingFixture.h"
#include "mailing/MailingTexts.h"
#include "modem-sim/SimPdu.h"
#include "pdu/SubmitBuilder.h"
#include "store/StoreError.h"
#include "support/JournalFixture.h"
#include "support/LaterOnThread.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace vexlor::testing {
namespace {

using std::chrono::milliseconds;
using vexlor::test::LaterOnThread;
using Steady = std::chrono::steady_clock;

// The pause is in seconds: PauseTest expects a pause of 1 to take 1000 ms. The last value limits
// the wait for reports.
MailingOptions Options(int pause, bool report, int wait = 1) {
    return {pause, report, wait};
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). "Ж" is D0 96: D0 counts, 96
// does not, so the length is 1. The text must be valid UTF-8.
std::size_t Utf8Length(const std::string& text) {
    std::size_t count = 0;
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

// The fill constructor of std::string repeats a single char, which can't hold a Cyrillic letter of
// two bytes.
std::string Repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// ---- The list's state and the operator's answers ------------------------------------------------------

struct ListStateCase {
    // Becomes part of the GoogleTest name, so it must be unique in the suite and hold just
    // letters, digits and underscores.
    const char* name;
    int total;
    int processedBefore;
    // Given to the operator in this order, one for each question the run asks.
    std::vector<Answer> answers;
    std::vector<std::string> questions;
    MailingOutcome outcome;
    int mailed;           // numbers sent in this run
    int processedAtStart; // the processed statistic once PrepareDB has counted
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const ListStateCase& c, std::ostream* out) {
    *out << c.name;
}

// TEST_P needs the parameter interface next to the fixture; MailingTest already brings
// ::testing::Test, so the plain WithParamInterface is enough.
class ListStateTest : public MailingTest, public ::testing::WithParamInterface<ListStateCase> {};

// Runs one list state with scripted answers, then checks the questions asked, what the modem and
// journal got, and the marks left in the list.
TEST_P(ListStateTest, AnswersDecideWhatIsMailed) {
    const ListStateCase& c = GetParam();
    MakeList("clients", "Hello", Numbers(c.total));
    SetProcessed(c.processedBefore);
    StartModem({});
    m_operator.answers.assign(c.answers.begin(), c.answers.end());

    EXPECT_EQ(Run(Options(0, false)), c.outcome);

    std::vector<std::string> questions;
    // The operator also records plain messages, so just the questions are picked out for the
    // comparison.
    for (const auto& shown : m_operator.shown)
        if (shown.question)
            questions.push_back(shown.text);
    EXPECT_EQ(questions, c.questions);
    // The restart question preselects No, the continue question Cancel; the continue question's buttons
    // say what they do, since its No starts the whole list again.
    const ButtonCaptions continueButtons{"Продолжить", "Начать заново", "Отмена"};
    for (std::size_t i = 0; i < questions.size(); ++i) {
        EXPECT_EQ(m_operator.defaults[i], questions[i] == kRestartQuestion ? Answer::No : Answer::Cancel);
        EXPECT_EQ(m_operator.buttonCaptions[i],
                  questions[i] == kRestartQuestion ? ButtonCaptions{} : continueButtons);
    }
    EXPECT_EQ(Submits().size(), static_cast<std::size_t>(c.mailed));
    EXPECT_EQ(Journal().size(), static_cast<std::size_t>(c.mailed));
    // The active flag must be down after a declined run too, or the list would stay locked for the
    // next mailing.
    EXPECT_FALSE(ListActive());
    // Start and end come as a pair even when the operator declines.
    EXPECT_EQ(m_observer.started, 1);
    EXPECT_EQ(m_observer.ended, 1);
    EXPECT_EQ(m_observer.beeps, c.outcome == MailingOutcome::Finished ? 1 : 0);
    if (c.outcome == MailingOutcome::Finished) {
        // Holds for a continued list as well: 3 marked before plus 7 sent now make 10.
        EXPECT_EQ(ProcessedCount(), c.total);
        EXPECT_EQ(m_run->Statistics(), (MailingStatistics{c.total, c.total, c.total, 0}));
        // The statistics shown right after the counting, before any number.
        ASSERT_GE(m_observer.statistics.size(), 2u);
        // With 3 of 10 done, Yes keeps the old marks and shows 3 here, while No starts the list
        // again and shows 0.
        EXPECT_EQ(m_observer.statistics[1].processed, c.processedAtStart);
        EXPECT_EQ(m_observer.statistics[1].sent, c.processedAtStart);
    } else {
        EXPECT_TRUE(m_modem->Commands().empty()) << "a declined run never opens the port";
        // Declining must not reset the marks: after Cancel on a list with 3 of 10 done, 3 are
        // still marked.
        EXPECT_EQ(ProcessedCount(), c.processedBefore);
    }
}

// The sent count follows from the answer. With 3 of 10 processed, Yes sends the remaining 7, No
// sends all 10 and Cancel none. A fully processed list of 3 is sent again in full on Yes.
INSTANTIATE_TEST_SUITE_P(
    Mailing, ListStateTest,
    ::testing::Values(
        ListStateCase{"fresh", 3, 0, {}, {}, MailingOutcome::Finished, 3, 0},
        ListStateCase{
            "fully_processed_yes", 3, 3, {Answer::Yes}, {kRestartQuestion}, MailingOutcome::Finished, 3, 0},
        ListStateCase{
            "fully_processed_no", 3, 3, {Answer::No}, {kRestartQuestion}, MailingOutcome::Declined, 0, 0},
        ListStateCase{"partly_yes_continues",
                      10,
                      3,
                      {Answer::Yes},
                      {kContinueQuestion},
                      MailingOutcome::Finished,
                      7,
                      3},
        ListStateCase{
            "partly_no_restarts", 10, 3, {Answer::No}, {kContinueQuestion}, MailingOutcome::Finished, 10, 0},
        ListStateCase{
            "partly_cancel", 10, 3, {Answer::Cancel}, {kContinueQuestion}, MailingOutcome::Declined, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks the figure as the operator would read it: continuing with 3 of 10 done shows 30% before
// the first new number goes out.
TEST_F(MailingTest, PartlyProcessedListShowsItsShareBeforeTheFirstNumber) {
    MakeList("clients", "Hello", Numbers(10));
    SetProcessed(3);
    StartModem({});
    m_operator.answers = {Answer::Yes};
    ASSERT_EQ(Run(Options(0, false)), MailingOutcome::Finished);
    // Stops the test here if fewer than two statistics came, since the next line reads index 1.
    ASSERT_GE(m_observer.statistics.size(), 2u);
    EXPECT_EQ(ShareText(m_observer.statistics[1].processed, m_observer.statistics[1].total), "3 (30%)");
}

// ---- Refusals before anything is sent -----------------------------------------------------------------

struct RefusalCase {
    const char* name;
    std::string text;
    int numbers;
    // Sets the list's flag before the run, as if another mailing were using the list.
    bool activeAlready;
    MailingOutcome outcome;
    std::string message;
    MessageIcon icon;
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class RefusalTest : public MailingTest, public ::testing::WithParamInterface<RefusalCase> {};

// Covers runs that end with a single message before the port is used. The flag must come out as it
// went in, whether it was up or down.
TEST_P(RefusalTest, EndsWithItsMessageAndLeavesTheFlagAsItWas) {
    const RefusalCase& c = GetParam();
    MakeList("Клиенты", c.text, Numbers(c.numbers));
    if (c.activeAlready)
        SetListActive(m_db, m_listId, true);
    // A modem is running, so the empty command list checked below shows that the run sent nothing,
    // not that there was nothing to talk to.
    StartModem({});

    EXPECT_EQ(Run(Options(0, false)), c.outcome);

    ASSERT_EQ(m_operator.shown.size(), 1u);
    EXPECT_EQ(m_operator.shown[0].text, c.message);
    EXPECT_EQ(m_operator.icons[0], c.icon);
    // A flag that was already up belongs to the other mailing; clearing it here would release the
    // list while that one still uses it.
    EXPECT_EQ(ListActive(), c.activeAlready);
    EXPECT_TRUE(m_modem->Commands().empty());
    EXPECT_EQ(m_observer.beeps, 0);
    // A refused run changes nothing at all, not even the window.
    EXPECT_EQ(m_observer.started, c.activeAlready ? 0 : 1);
}

// Spaces and line breaks alone count as no text. The case with 0 numbers leaves a list that exists
// but has no rows.
INSTANTIATE_TEST_SUITE_P(
    Mailing, RefusalTest,
    ::testing::Values(RefusalCase{"list_being_mailed", "Hello", 2, true, MailingOutcome::Refused,
                                  "Список \"Клиенты\" нельзя использовать, т.к. по нему идет рассылка.",
                                  MessageIcon::Error},
                      RefusalCase{"blank_text", " \r\n ", 2, false, MailingOutcome::Declined, kNoTemplateText,
                                  MessageIcon::Warning},
                      RefusalCase{"no_numbers", "Hello", 0, false, MailingOutcome::Declined, kEmptyListText,
                                  MessageIcon::Warning}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Coding and split ---------------------------------------------------------------------------------

struct SplitCase {
    const char* name;
    std::string text;
    std::vector<std::size_t> partLengths; // characters per part
    // True when the text needs 16-bit characters; the test then expects data coding 8 instead of
    // 0.
    bool ucs2;
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const SplitCase& c, std::ostream* out) {
    *out << c.name;
}

class SplitTest : public MailingTest, public ::testing::WithParamInterface<SplitCase> {};

// Sends one text to one number and compares the parts the modem decoded with the journal, which
// has one row per part.
TEST_P(SplitTest, OnePartOrAConcatenatedSeries) {
    const SplitCase& c = GetParam();
    MakeList("clients", c.text, Numbers(1));
    StartModem({});
    ASSERT_EQ(Run(Options(0, false)), MailingOutcome::Finished);

    const auto submits = Submits();
    // Both size checks must pass before the loop, which indexes submits, journal and partLengths
    // with the same i.
    ASSERT_EQ(submits.size(), c.partLengths.size());
    const auto journal = Journal();
    ASSERT_EQ(journal.size(), c.partLengths.size());
    std::string joined;
    for (std::size_t i = 0; i < submits.size(); ++i) {
        const auto& submit = submits[i]["submit"];
        EXPECT_EQ(submit["dcs"].get<int>(), c.ucs2 ? 8 : 0);
        // The header flag belongs to a series; a text that fits one part must go out without it.
        EXPECT_EQ(submit["udhi"].get<bool>(), c.partLengths.size() > 1);
        EXPECT_EQ(Utf8Length(journal[i].text), c.partLengths[i]) << "part " << i + 1;
        // The journal must hold the reference of this very part, since a delivery report is
        // matched by it.
        EXPECT_EQ(journal[i].mr, submits[i]["reference"].get<int>());
        joined += journal[i].text;
    }
    // Joining the rows must give the text back, so no character is lost or doubled at a part
    // boundary.
    EXPECT_EQ(joined, c.text);
    // The number counts once, however many parts its text took.
    EXPECT_EQ(ProcessedCount(), 1);
}

// Tests both sides of each limit. 160 Latin letters fit one part, while 161 become 152 + 9,
// because the series header takes room in each part. A single Cyrillic letter turns the whole text
// into 16-bit characters, so 71 characters no longer fit the 70 of one part and split into 67 + 4.
INSTANTIATE_TEST_SUITE_P(
    Mailing, SplitTest,
    ::testing::Values(SplitCase{"latin_160", std::string(160, 'a'), {160}, false},
                      SplitCase{"latin_161", std::string(161, 'a'), {152, 9}, false},
                      SplitCase{"cyrillic_70", Repeat("Ж", 70), {70}, true},
                      SplitCase{"one_cyrillic_letter_71", "Ж" + std::string(70, 'a'), {67, 4}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Pauses -------------------------------------------------------------------------------------------

struct PauseCase {
    const char* name;
    std::vector<std::string> texts; // one number each
    // In whole seconds, since the test runs with a pause of 1.
    std::vector<int> pauses;        // pauses taken while each number is sent
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const PauseCase& c, std::ostream* out) {
    *out << c.name;
}

class PauseTest : public MailingTest, public ::testing::WithParamInterface<PauseCase> {};

// Times each number from its text being shown to it being counted; its sends take well under a second.
class TimingObserver : public RecordingObserver {
public:
    // An empty text is not the start of a number, so it takes no time stamp. The base class is not
    // called, so texts stays empty here.
    void TextChanged(const std::string& text) override {
        if (!text.empty())
            begins.push_back(Steady::now());
    }
    void ProgressChanged(int position, int maximum) override {
        // Skips the position 0 and takes an end only while a begin is open, so repeated progress
        // calls can't shift the pairs.
        if (position > 0 && position < maximum + 1 && begins.size() > ends.size())
            ends.push_back(Steady::now());
    }
    std::vector<Steady::time_point> begins;
    std::vector<Steady::time_point> ends;
};

// Measures the time spent on each number and compares it with the pauses expected between the
// sends, counting parts and not just numbers.
TEST_P(PauseTest, PauseFollowsEverySendButTheLast) {
    const PauseCase& c = GetParam();
    std::vector<std::vector<std::string>> rows;
    // Each row carries its own text as its first value, which the template "[№1]" puts in, so the
    // numbers can differ in part count.
    for (std::size_t i = 0; i < c.texts.size(); ++i)
        rows.push_back({Numbers(static_cast<int>(c.texts.size()))[i][0], c.texts[i]});
    MakeList("clients", "[№1]", rows);
    StartModem({});
    TimingObserver timing;
    // Built by hand because NewRun would pass m_observer. Run finds m_run set and no reception
    // given, so it keeps this one and its observer.
    m_run = std::make_unique<MailingRun>(m_db, m_operator, timing, nullptr, Environment());
    const auto begin = Steady::now();
    ASSERT_EQ(Run(Options(1, false)), MailingOutcome::Finished);
    const auto runTime = Steady::now() - begin;

    ASSERT_EQ(timing.ends.size(), c.pauses.size());
    int total = 0;
    for (std::size_t i = 0; i < c.pauses.size(); ++i) {
        // Whole seconds drop the time of the sends: 1230 ms counts as one pause. This holds as
        // long as a number's sends together take less than a second.
        const auto spent =
            std::chrono::duration_cast<milliseconds>(timing.ends[i] - timing.begins[i]).count();
        EXPECT_EQ(spent / 1000, c.pauses[i]) << "number " << i + 1 << " took " << spent << " ms";
        total += c.pauses[i];
    }
    // A lower bound over the whole run: three single messages have two pauses, so at least 2000
    // ms.
    EXPECT_GE(runTime, milliseconds(1000 * total));
}

// A 161-letter text makes two parts. On the first of two numbers it takes 2 pauses, one between
// its parts and one before the next number. On the last number it takes 1, between its parts, as
// nothing follows the final send.
INSTANTIATE_TEST_SUITE_P(
    Mailing, PauseTest,
    ::testing::Values(PauseCase{"three_single", {"one", "two", "three"}, {1, 1, 0}},
                      PauseCase{"two_parts_on_the_last", {"one", "two", std::string(161, 'x')}, {1, 1, 1}},
                      PauseCase{"two_parts_on_the_first", {std::string(161, 'x'), "two"}, {2, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A send the modem refuses -------------------------------------------------------------------------

struct RefusedSendCase {
    const char* name;
    bool promptRefused; // ERROR to "AT+CMGS=", else "+CMS ERROR" to the PDU
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const RefusedSendCase& c, std::ostream* out) {
    *out << c.name;
}

class RefusedSendTest : public MailingTest, public ::testing::WithParamInterface<RefusedSendCase> {};

// Both kinds of refusal must end the same way: the run gives the number up after three attempts,
// writes one failure record and goes on to the next.
TEST_P(RefusedSendTest, ThreeAttemptsOneFailureRecordNumberLeftUnprocessed) {
    // Longer than "Hi" on purpose: the scripted ERROR is tied to the length in the command, and
    // equal lengths would hit the second number too.
    const std::string first = "A longer text for the first number";
    MakeList("clients", "[№1]", {{"79160000001", first}, {"79160000002", "Hi"}});
    sim::SimScenario scenario;
    if (GetParam().promptRefused) {
        // Plans the same message to learn the length the run will announce, because the scripted
        // answer is keyed by the full command.
        const OutgoingMessage plan = PlanOutgoingMessage("79160000001", first, false, RandomReference);
        scenario.answers["AT+CMGS=" + std::to_string(plan.parts[0].cmgsLength)] = "\r\nERROR\r\n";
    } else {
        // Fails sends 1 to 3, which are the attempts for the first number; the fourth, for the
        // second number, goes through.
        scenario.failSends = {{1, sim::SendFailureMode::CmsError},
                              {2, sim::SendFailureMode::CmsError},
                              {3, sim::SendFailureMode::CmsError}};
    }
    StartModem(scenario);

    ASSERT_EQ(Run(Options(0, false)), MailingOutcome::Finished);

    EXPECT_EQ(CommandCount("AT+CMGS="), 4) << "three attempts for the first number, one for the second";
    const auto journal = Journal();
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].number, "79160000001");
    // 256 is outside the range of a real reference, so a later report can't be taken for this
    // record's.
    EXPECT_EQ(journal[0].mr, 256);
    EXPECT_FALSE(journal[0].ok);
    EXPECT_EQ(journal[0].text, first);
    EXPECT_TRUE(journal[1].ok);
    // The failed number keeps its mark clear, so continuing the list later would include it.
    EXPECT_EQ(ProcessedCount(), 1);
    // The second figure includes the failed number and the third leaves it out, hence 2 and 1.
    EXPECT_EQ(m_run->Statistics(), (MailingStatistics{2, 2, 1, 0}));
    // Giving up after three attempts must not be logged as a stop by the user.
    EXPECT_FALSE(m_log.ProgramLines().find(kUserStopLine) != std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Mailing, RefusedSendTest,
                         ::testing::Values(RefusedSendCase{"error_to_prompt", true},
                                           RefusedSendCase{"cms_error_to_pdu", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Stop ---------------------------------------------------------------------------------------------

TEST_F(MailingTest, StopDuringThePauseCountsTheSentNumberAndSkipsTheWaitingStage) {
    MakeList("clients", "Hello", Numbers(3));
    sim::SimScenario scenario;
    scenario.reportDelayMs = 60000; // no report comes in time
    StartModem(scenario);
    // Made before the run starts, because the thread below needs the object to call RequestStop
    // on.
    MailingRun& run = NewRun();
    const auto begin = Steady::now();
    // Waits until the modem has decoded the first message, then 400 ms more, so that the stop
    // falls into the 5-second pause.
    LaterOnThread stop([this] { return Submits().size() >= 1; }, milliseconds(400),
                       [&run] { run.RequestStop(); });

    ASSERT_EQ(Run(Options(5, true, 1)), MailingOutcome::Finished);

    EXPECT_LT(Steady::now() - begin, milliseconds(5000)) << "the pause ends at once";
    const auto journal = Journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_TRUE(journal[0].ok);
    EXPECT_EQ(ProcessedCount(), 1);
    // Of 3 numbers, the one already sent counts in full although the stop came during its pause.
    EXPECT_EQ(run.Statistics(), (MailingStatistics{3, 1, 1, 0}));
    EXPECT_TRUE(WasLogged(kAllSentLine));
    EXPECT_FALSE(WasLogged(kWaitReportsLine));
    // A report was requested and is still outstanding, yet after a stop the run must not wait for
    // it.
    EXPECT_FALSE(run.WaitedForReports());
    // A stopped run still ends as Finished, so it beeps like a complete one.
    EXPECT_EQ(m_observer.beeps, 1);
    EXPECT_FALSE(ListActive());
}

// A send stopped before its message went out is abandoned: nothing to record, the number untouched and not
// counted, so the figures agree with the list; the prompt that may still come is closed with ESC.
TEST_F(MailingTest, StopWhileWaitingForThePromptAbandonsTheSendOnce) {
    MakeList("clients", "Hello", Numbers(3));
    sim::SimScenario scenario;
    // The modem leaves the send command unanswered, which holds the run in its wait for the
    // prompt.
    scenario.silent = {"AT+CMGS"};
    StartModem(scenario);
    // Must come before NewRun, which copies the profile into the run's environment.
    m_profile.answerTimeout = 20000; // only the stop ends the wait
    MailingRun& run = NewRun();
    const auto begin = Steady::now();
    LaterOnThread stop([this] { return CommandCount("AT+CMGS") >= 1; }, milliseconds(200),
                       [&run] { run.RequestStop(); });

    ASSERT_EQ(Run(Options(0, true, 1)), MailingOutcome::Finished);

    // Well below the 20000 set above, so the time-out can't have ended the wait.
    EXPECT_LT(Steady::now() - begin, milliseconds(10000));
    EXPECT_EQ(CommandCount("AT+CMGS"), 1) << "no further attempt after a stop";
    // Unlike a refused send, an abandoned one leaves no failure record.
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(ProcessedCount(), 0);
    EXPECT_EQ(run.Statistics(), (MailingStatistics{3, 0, 0, 0}));
    EXPECT_TRUE(WasLogged(kUserStopLine));
    EXPECT_TRUE(WasLogged(kAllSentLine));
    EXPECT_FALSE(WasLogged(kWaitReportsLine));
}

// ---- Delivery reports ---------------------------------------------------------------------------------

struct ReportCase {
    const char* name;
    bool request;
    std::uint32_t delayMs;
    // The reports for a message in order: {32, 0} is a temporary status followed by the final one.
    std::vector<int> statuses;
    int pause;
    bool waits;         // the waiting stage ran
    bool matched;       // every record has its report
    int finalStatus;    // when matched
    bool injectForeign; // a "+CDS:" line for the first record reaches a run that asked for none
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const ReportCase& c, std::ostream* out) {
    *out << c.name;
}

class ReportTest : public MailingTest, public ::testing::WithParamInterface<ReportCase> {};

// Runs the same list of three with different report timing, and checks that the waiting stage
// appears in the log, in the observer and in the run's own flag alike.
TEST_P(ReportTest, WaitingStageOnlyWhileReportsArePending) {
    const ReportCase& c = GetParam();
    MakeList("clients", "Hello", Numbers(3));
    sim::SimScenario scenario;
    scenario.reportDelayMs = c.delayMs;
    scenario.reportStatuses = c.statuses;
    StartModem(scenario);
    bool injected = false;
    if (c.injectForeign)
        m_pumpHook = [&] {
            const auto submits = Submits();
            // Waits for the first message, since the report needs its reference, and then fires
            // just once.
            if (injected || submits.empty())
                return;
            injected = true;
            // Uses the reference and number of the first message, so the report would fit its
            // journal record if the run took it in.
            const std::string report =
                sim::BuildStatusReport(submits[0]["reference"].get<int>(), "79160000001", 0);
            // The length in a "+CDS:" line leaves out the service centre address at the front of
            // the PDU.
            m_modem->Sim().InjectRaw("\r\n+CDS: " + std::to_string(sim::PduLengthAfterSca(report)) + "\r\n" +
                                     report + "\r\n");
        };
    const auto begin = Steady::now();

    ASSERT_EQ(Run(Options(c.pause, c.request, 1)), MailingOutcome::Finished);

    EXPECT_LT(Steady::now() - begin, milliseconds(30000)) << "the wait ends when all reports are in";
    EXPECT_EQ(m_run->WaitedForReports(), c.waits);
    EXPECT_EQ(WasLogged(kWaitReportsLine), c.waits);
    const bool sawWaitingStage = std::find(m_observer.stages.begin(), m_observer.stages.end(),
                                           MailingStage::WaitingForReports) != m_observer.stages.end();
    EXPECT_EQ(sawWaitingStage, c.waits);
    const auto journal = Journal();
    ASSERT_EQ(journal.size(), 3u);
    for (const auto& row : journal) {
        EXPECT_EQ(row.hasStatus, c.matched) << row.number;
        if (c.matched) {
            // For {32, 0} the journal must end at 0; a 32 here would mean the temporary status was
            // kept.
            EXPECT_EQ(row.status, c.finalStatus) << row.number;
        }
    }
    // Counts messages and not reports: with two reports each, three messages still give 3.
    EXPECT_EQ(m_run->Statistics().reports, c.matched ? 3 : 0);
    // Shows that the foreign report really was injected; otherwise its case would pass without
    // testing anything.
    EXPECT_EQ(injected, c.injectForeign);
}

// With no delay the reports come in while the run is still sending, so nothing is left to wait
// for. With 1500 ms and no pause the last ones are outstanding after the last send, and the
// waiting stage runs.
INSTANTIATE_TEST_SUITE_P(
    Mailing, ReportTest,
    ::testing::Values(ReportCase{"all_in_early", true, 0, {0}, 0, false, true, 0, false},
                      ReportCase{"pending_after_the_last", true, 1500, {0}, 0, true, true, 0, false},
                      ReportCase{"temporary_then_final", true, 300, {32, 0}, 0, true, true, 0, false},
                      ReportCase{"not_requested", false, 0, {0}, 0, false, false, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Incoming messages --------------------------------------------------------------------------------

struct IncomingCase {
    const char* name;
    std::vector<test::DeliverSpec> parts;
    // The text the observer must get, joined from the parts in order.
    std::string whole;
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const IncomingCase& c, std::ostream* out) {
    *out << c.name;
}

class IncomingTest : public MailingTest, public ::testing::WithParamInterface<IncomingCase> {};

// Lets messages arrive during a mailing and checks that they are stored, announced to the observer
// and removed from the modem without disturbing the sends.
TEST_P(IncomingTest, StoredAndDeletedFromTheModem) {
    const IncomingCase& c = GetParam();
    MakeList("clients", "Hello", Numbers(2));
    sim::SimScenario scenario;
    for (const auto& part : c.parts)
        scenario.incoming.push_back({test::MakeDeliverPdu(part), std::nullopt, "AT+CMGS", 0});
    StartModem(scenario);

    ASSERT_EQ(Run(Options(1, false)), MailingOutcome::Finished);

    // Counts just the rows stored under the IMEI this run read from its modem.
    auto rows = m_db.Prepare("select count(*) from ReceivedSMS where IMEI=:prmStr");
    rows.BindText("prmStr", m_run->Imei());
    rows.Step();
    EXPECT_EQ(rows.IntAt(0), static_cast<std::int64_t>(c.parts.size()));
    // A message in two parts fills two rows but is announced once, when it is whole.
    ASSERT_EQ(m_observer.arrivals.size(), 1u);
    EXPECT_EQ(m_observer.arrivals[0].second, c.whole);
    EXPECT_EQ(CommandCount("AT+CMGR="), static_cast<int>(c.parts.size())) << "each read where announced";
    EXPECT_EQ(CommandCount("AT+CMGD="), static_cast<int>(c.parts.size())) << "each deleted once stored";
    EXPECT_TRUE(m_modem->Sim().StoredIndexes().empty());
    // Both numbers still went out, so reading the incoming messages cost no send.
    EXPECT_EQ(Journal().size(), 2u);
}

// The second case gives its parts the same reference 7 and the numbers 1 and 2 of 2. The space at
// the end of the first part must survive the joining.
INSTANTIATE_TEST_SUITE_P(
    Mailing, IncomingTest,
    ::testing::Values(
        IncomingCase{"single", {{"79031112233", "Привет", test::At(2026, 3, 1, 10, 0), 12}}, "Привет"},
        IncomingCase{"two_parts",
                     {{"79031112233", "Первая ", test::At(2026, 3, 1, 10, 0), 12, 7, 2, 1},
                      {"79031112233", "вторая", test::At(2026, 3, 1, 10, 0), 12, 7, 2, 2}},
                     "Первая вторая"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The reception of the same program ----------------------------------------------------------------

class FakeReception : public ReceptionControl {
public:
    explicit FakeReception(bool active, bool failsToStart) : m_active(active), m_fails(failsToStart) {}
    bool IsReceptionActive() const override { return m_active; }
    // Clears the active state, so a caller that wants to restart the reception later has to ask
    // IsReceptionActive before stopping it.
    void StopReception() override {
        ++stops;
        m_active = false;
    }
    bool StartReception() override {
        // Counted before the throw, so a start that fails still shows as an attempt.
        ++starts;
        if (m_fails)
            throw std::runtime_error("port busy");
        m_active = true;
        return true;
    }
    int stops = 0;
    int starts = 0;

private:
    bool m_active;
    bool m_fails;
};

struct ReceptionCase {
    const char* name;
    bool active;
    bool failsToStart;
    // Start attempts expected, including one that throws.
    int starts;
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const ReceptionCase& c, std::ostream* out) {
    *out << c.name;
}

class ReceptionHandOverTest : public MailingTest, public ::testing::WithParamInterface<ReceptionCase> {};

// The reception is switched back on only if it was on before the run.
TEST_P(ReceptionHandOverTest, StoppedBeforeThePortRestartedAfterWhenItWasOn) {
    const ReceptionCase& c = GetParam();
    MakeList("clients", "Hello", Numbers(1));
    StartModem({});
    FakeReception reception(c.active, c.failsToStart);
    // An exception from the restart must not escape or change the outcome, as the mailing itself
    // is already complete.
    EXPECT_EQ(Run(Options(0, false), &reception), MailingOutcome::Finished);
    // The run asks for the stop even when the reception is off, so a StopReception must cope with
    // that.
    EXPECT_EQ(reception.stops, 1);
    EXPECT_EQ(reception.starts, c.starts);
    EXPECT_FALSE(ListActive());
}

INSTANTIATE_TEST_SUITE_P(Mailing, ReceptionHandOverTest,
                         ::testing::Values(ReceptionCase{"was_on", true, false, 1},
                                           ReceptionCase{"was_off", false, false, 0},
                                           ReceptionCase{"restart_fails", true, true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Port and preparation -----------------------------------------------------------------------------

TEST_F(MailingTest, PortThatDoesNotOpenEndsTheRunWithoutBeep) {
    MakeList("clients", "Hello", Numbers(1));
    EXPECT_EQ(Run(Options(0, false)), MailingOutcome::PortFailed);
    // Calling back() on an empty container is undefined, so the test ends here if no message was
    // shown.
    ASSERT_FALSE(m_operator.shown.empty());
    EXPECT_EQ(m_operator.shown.back().text, "Ошибка открытия порта.");
    EXPECT_FALSE(WasLogged(kRunEndLine)) << "the port steps only follow an open port";
    EXPECT_EQ(m_observer.beeps, 0);
    EXPECT_EQ(m_observer.ended, 1);
    EXPECT_FALSE(ListActive());
}

TEST_F(MailingTest, FailedPreparationClosesThePortAndClearsTheFlag) {
    MakeList("clients", "Hello", Numbers(1));
    sim::SimScenario scenario;
    scenario.imei = "";
    StartModem(scenario);
    EXPECT_EQ(Run(Options(0, false)), MailingOutcome::PreparationFailed);
    EXPECT_EQ(m_operator.shown.back().text, "Не могу получить IMEI.");
    // The port did open here, so its closing steps must run, unlike after a port that failed to
    // open.
    EXPECT_TRUE(WasLogged(kRunEndLine));
    // Preparation comes before the first send, so a failure there costs no message.
    EXPECT_EQ(CommandCount("AT+CMGS"), 0);
    EXPECT_EQ(m_observer.beeps, 0);
    EXPECT_FALSE(m_observer.journalAvailable);
    EXPECT_FALSE(ListActive());
}

// Counts the modem queries to see how often the run repeats its checks, which would slow a long
// list if done for each number.
TEST_F(MailingTest, SignalEveryTenSecondsImeiEveryTenthNumber) {
    // 21 numbers take in two multiples of ten and one number beyond them: 1 query in the
    // preparation + 2 = 3.
    MakeList("clients", "Hello", Numbers(21));
    StartModem({});
    ASSERT_EQ(Run(Options(0, false)), MailingOutcome::Finished);
    EXPECT_EQ(CommandCount("AT+CGSN"), 3) << "the preparation, then numbers 10 and 20";
    // Rests on the whole run staying under ten seconds, hence no pause in the options; a longer
    // run would ask again.
    EXPECT_EQ(CommandCount("AT+CSQ"), 2) << "the preparation, then the first number of a run under 10 s";
    EXPECT_EQ(Submits().size(), 21u);
    EXPECT_TRUE(m_observer.journalAvailable);
    // Each of the two signal queries must reach the observer.
    EXPECT_EQ(m_observer.signals, 2);
}

// ---- Texts no message can carry -----------------------------------------------------------------------

TEST_F(MailingTest, TextOverTwoHundredFiftyFivePartsIsAFailedSendAndTheRunGoesOn) {
    // 255 parts of 152 letters hold 38760; one letter more needs a 256th part.
    const std::string huge(255 * 152 + 1, 'z');
    MakeList("clients", "[№1]", {{"79160000001", huge}, {"79160000002", "Hi"}});
    StartModem({});
    ASSERT_EQ(Run(Options(0, false)), MailingOutcome::Finished);
    const auto journal = Journal();
    ASSERT_EQ(journal.size(), 2u);
    // The mark of a failed record, as for a refused send; that it equals the part count is chance.
    EXPECT_EQ(journal[0].mr, 256);
    EXPECT_FALSE(journal[0].ok);
    // The record holds the whole text in one row, as no part of it went out.
    EXPECT_EQ(journal[0].text, huge);
    EXPECT_TRUE(journal[1].ok);
    // Just "Hi" reached the modem: the long text is turned down before any command and is not
    // tried again.
    EXPECT_EQ(CommandCount("AT+CMGS"), 1);
    EXPECT_NE(m_log.ProgramLines().find("256 частей"), std::string::npos);
    EXPECT_EQ(m_run->Statistics(), (MailingStatistics{2, 2, 1, 0}));
}

// ---- A database error ---------------------------------------------------------------------------------

TEST_F(MailingTest, DatabaseErrorIsLoggedWithStatementAndValuesThenEndStepsRun) {
    MakeList("clients", "Hello", Numbers(2));
    StartModem({});
    // Removes the journal table after the fixture has set up the database, so the run breaks at
    // its first insert, in the middle of its work.
    m_db.Execute("drop table NumberLog");
    // The error reaches the caller, but the end steps checked below must have run on the way out.
    EXPECT_THROW(Run(Options(0, false)), StoreError);
    const std::string lines = m_log.ProgramLines();
    EXPECT_NE(lines.find("no such table"), std::string::npos) << lines;
    EXPECT_NE(lines.find("insert into numberlog\n"), std::string::npos);
    // The values stand in the log in binding order, each after a carriage return: number, text and
    // a 0.
    EXPECT_NE(lines.find("\rprmStr - 79160000001\rprmStr2 - Hello\rprmInt - 0\r"), std::string::npos)
        << lines;
    EXPECT_TRUE(WasLogged(kRunEndLine));
    EXPECT_EQ(m_observer.ended, 1);
    EXPECT_EQ(m_observer.beeps, 0);
    // A flag left up after the error would block the list for later runs.
    EXPECT_FALSE(ListActive());
}

// ---- The device goes away -----------------------------------------------------------------------------

TEST_F(MailingTest, DevicePulledMidRunStopsTheRunLeavingTheRestUnprocessed) {
    MakeList("clients", "Hello", Numbers(10));
    StartModem({});
    MailingRun& run = NewRun();
    // Destroys the modem 100 ms after the second message. With a pause of 1 second this falls
    // close to the pause before the third number. From then on m_modem is null, so the checks
    // below use the journal and not Submits or CommandCount.
    LaterOnThread pull([this] { return Submits().size() >= 2; }, milliseconds(100),
                       [this] { m_modem.reset(); });
    const auto begin = Steady::now();

    ASSERT_EQ(run.Start({m_modem->Path(), m_listId, m_listName, m_template}, Options(1, true, 1)),
              MailingOutcome::Finished);

    EXPECT_LT(Steady::now() - begin, milliseconds(8000)) << "no attempts on a device that is gone";
    EXPECT_TRUE(run.DeviceLost());
    ASSERT_FALSE(m_operator.shown.empty());
    EXPECT_EQ(m_operator.shown.back().text, kDeviceLostText);
    EXPECT_NE(m_log.ProgramLines().find("Устройство модема пропало ("), std::string::npos);
    // Reports were requested, but none can arrive from a device that is gone.
    EXPECT_FALSE(run.WaitedForReports());
    const auto journal = Journal();
    // Two messages had gone out before the pull; a third record appears if a send was under way
    // when the device vanished.
    EXPECT_GE(journal.size(), 2u);
    EXPECT_LE(journal.size(), 3u);
    int failures = 0;
    for (const auto& row : journal)
        failures += row.ok ? 0 : 1;
    EXPECT_LE(failures, 1) << "at most the send in progress fails";
    // Just successful sends mark their number: 3 records with 1 failure mean 2 processed.
    EXPECT_EQ(ProcessedCount(), static_cast<int>(journal.size()) - failures);
    // At least 8 of 10 must be left for a later run, so a third record, if there is one, has to be
    // the failure.
    EXPECT_GE(10 - ProcessedCount(), 8);
    EXPECT_FALSE(ListActive());
}

} // namespace
} // namespace vexlor::testing
