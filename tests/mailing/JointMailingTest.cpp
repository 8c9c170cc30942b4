// Several modems mailing one list together in one process: each run on its own thread and connection.
#include "mailing/JointMailing.h"

#include "base/FillIn.h"
#include "base/InstanceSlots.h"
#include "journals/SendJournal.h"
#include "lists/StopList.h"
#include "mailing/MailingFixture.h"
#include "mailing/MailingTexts.h"
#include "store/Schema.h"
#include "store/ServerSlots.h"
#include "support/LaterOnThread.h"

#include <array>
#include <chrono>
#include <gmock/gmock.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace vexlor::testing {
namespace {

using std::chrono::milliseconds;
using ::testing::ElementsAre;

// A thread-safe operator for runs on several threads: records the texts, answers No.
class SharedOperator : public Operator {
public:
    void ShowMessage(const std::string& text, const std::string&, MessageIcon) override {
        std::lock_guard lock(m_mutex);
        texts.push_back(text);
    }
    Answer Ask(const Question& question) override {
        std::lock_guard lock(m_mutex);
        texts.push_back(question.text);
        if (answers.empty())
            return Answer::No;
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::vector<std::string> Texts() {
        std::lock_guard lock(m_mutex);
        return texts;
    }
    std::deque<Answer> answers;

private:
    std::mutex m_mutex;
    std::vector<std::string> texts;
};

std::string ImeiOf(int modem) {
    return "35693803564380" + std::to_string(modem);
}

class JointMailingTest : public MailingTest {
protected:
    // `count` modems with IMEIs of their own; each answers "+CMGS" after `answerDelayMs`.
    void StartModems(int count, std::uint32_t answerDelayMs = 30) {
        for (int i = 0; i < count; ++i) {
            sim::SimScenario scenario;
            scenario.imei = ImeiOf(i);
            scenario.answerDelayMs = answerDelayMs;
            m_modems.push_back(std::make_unique<SimulatedModem>(scenario));
        }
        m_logs.resize(static_cast<std::size_t>(count));
    }

    JointMailing::Hooks Hooks() {
        JointMailing::Hooks hooks;
        const std::filesystem::path file = m_dir / "vexlor.sqlite3";
        hooks.openDatabase = [file] { return OpenStore(file); };
        hooks.environment = [this](std::size_t index, const std::string&) {
            MailingEnvironment environment;
            environment.profile = m_profile;
            environment.hooks.log = m_logs[index].Sink();
            environment.reference = [](std::uint16_t upper) { return static_cast<std::uint16_t>(upper / 2); };
            environment.localTimeZone = [] { return 12; };
            return environment;
        };
        return hooks;
    }

    JointMailingSetup JointSetup() {
        JointMailingSetup setup{m_listId, m_listName, m_template, {}};
        for (const auto& modem : m_modems)
            setup.ports.push_back(modem->Path());
        return setup;
    }

    static MailingOptions Quick() {
        MailingOptions options;
        options.pauseSeconds = 0;
        options.reportRequire = false;
        options.unknownSends = UnknownSends::Record;
        return options;
    }

    // The accepted sends per number, and the IMEI of each.
    std::map<std::string, std::vector<std::string>> AcceptedByNumber() {
        std::map<std::string, std::vector<std::string>> accepted;
        for (const JournalRow& row : Journal())
            if (row.ok)
                accepted[row.number].push_back(row.imei);
        return accepted;
    }

    int CountRows(const std::string& sql) {
        auto query = m_db.Prepare(sql);
        query.Step();
        return static_cast<int>(query.IntAt(0));
    }

    std::vector<std::unique_ptr<SimulatedModem>> m_modems;
    std::vector<CapturedLog> m_logs;
    SharedOperator m_shared;
};

class JointMailingModems : public JointMailingTest, public ::testing::WithParamInterface<int> {};

TEST_P(JointMailingModems, EveryNumberGoesOutOnceThroughTheModemThatRecordsIt) {
    const int modems = GetParam();
    MakeList("clients", "Hello", Numbers(36));
    StartModems(modems);
    JointMailing mailing(m_shared, Hooks());
    mailing.Start(JointSetup(), Quick());
    mailing.Wait();

    ASSERT_FALSE(mailing.FirstError());
    // The union of the journals is the list, each number accepted once.
    const auto accepted = AcceptedByNumber();
    ASSERT_EQ(accepted.size(), 36u);
    for (const auto& [number, imeis] : accepted)
        EXPECT_EQ(imeis.size(), 1u) << number;
    // Each modem's records carry its IMEI and match what that modem was given; every modem took a share.
    std::map<std::string, int> recordsByImei;
    for (const JournalRow& row : Journal())
        ++recordsByImei[row.imei];
    int submitted = 0;
    for (int i = 0; i < modems; ++i) {
        const auto submits = [&] {
            int n = 0;
            for (const auto& entry : m_modems[static_cast<std::size_t>(i)]->Sim().LogEntries())
                n += entry.contains("submit") ? 1 : 0;
            return n;
        }();
        EXPECT_EQ(recordsByImei[ImeiOf(i)], submits) << "modem " << i;
        EXPECT_GT(submits, 0) << "modem " << i << " took no number";
        submitted += submits;
        EXPECT_EQ(mailing.Results()[static_cast<std::size_t>(i)].outcome, MailingOutcome::Finished);
    }
    EXPECT_EQ(submitted, 36);
    // One mailing: one start time in every record.
    EXPECT_EQ(CountRows("select count(distinct StartTime) from NumberLog"), 1);
    const JointTotals totals = mailing.Totals();
    EXPECT_EQ(totals.total, 36);
    EXPECT_EQ(totals.processed, 36);
    EXPECT_EQ(totals.sent, 36);
    EXPECT_EQ(totals.modems, 0);
    for (const ModemFigures& figures : mailing.Figures())
        EXPECT_EQ(figures.state, ModemRunState::Finished);
    EXPECT_FALSE(ListActive());
    EXPECT_EQ(CountRows("select count(*) from MailingRun"), 0);
    EXPECT_EQ(CountRows("select count(*) from NumberList where SendingMark is not null"), 0);
}

INSTANTIATE_TEST_SUITE_P(Modems, JointMailingModems, ::testing::Values(2, 3));

TEST_F(JointMailingTest, StopListedNumbersAreSkippedByEveryModem) {
    MakeList("clients", "Hello", Numbers(12));
    for (const char* number : {"79160000003", "79160000007", "79160000011"})
        ASSERT_TRUE(AddToStopList(m_db, {number, 0, StopListSource::Manual, std::nullopt, ""}));
    StartModems(2);
    JointMailing mailing(m_shared, Hooks());
    mailing.Start(JointSetup(), Quick());
    mailing.Wait();

    ASSERT_FALSE(mailing.FirstError());
    std::set<std::string> submitted;
    for (const auto& modem : m_modems)
        for (const auto& entry : modem->Sim().LogEntries())
            if (entry.contains("submit"))
                submitted.insert(entry["submit"]["number"].get<std::string>());
    EXPECT_EQ(submitted.size(), 9u);
    for (const char* number : {"79160000003", "79160000007", "79160000011"})
        EXPECT_FALSE(submitted.contains(number)) << number;
    EXPECT_EQ(CountRows("select count(*) from NumberLog where MR=258 and SendResultOK=0"), 3);
    const JointTotals totals = mailing.Totals();
    EXPECT_EQ(totals.processed, 12);
    EXPECT_EQ(totals.sent, 9);
    EXPECT_EQ(totals.stopListed, 3);
    EXPECT_EQ(ProcessedCount(), 12);
}

TEST_F(JointMailingTest, APulledModemDropsOutWithItsMessageAndTheOthersFinishTheList) {
    MakeList("clients", "Hello", Numbers(30));
    StartModems(3, 60);
    JointMailing mailing(m_shared, Hooks());
    test::LaterOnThread pull(
        [this] {
            int n = 0;
            for (const auto& entry : m_modems[1]->Sim().LogEntries())
                n += entry.contains("submit") ? 1 : 0;
            return n >= 2;
        },
        milliseconds(20), [this] { m_modems[1].reset(); });
    mailing.Start(JointSetup(), Quick());
    mailing.Wait();

    ASSERT_FALSE(mailing.FirstError());
    EXPECT_TRUE(mailing.Results()[1].deviceLost);
    const auto figures = mailing.Figures();
    EXPECT_EQ(figures[1].state, ModemRunState::DroppedOut);
    EXPECT_EQ(figures[1].message, kDeviceLostText);
    EXPECT_EQ(figures[0].state, ModemRunState::Finished);
    EXPECT_EQ(figures[2].state, ModemRunState::Finished);
    // No number twice; every number accepted or in doubt (the pulled modem's last one at most).
    const auto accepted = AcceptedByNumber();
    for (const auto& [number, imeis] : accepted)
        EXPECT_EQ(imeis.size(), 1u) << number;
    const std::size_t inDoubt = mailing.Results()[1].inDoubt.size();
    EXPECT_LE(inDoubt, 1u);
    EXPECT_EQ(accepted.size() + inDoubt, 30u);
    EXPECT_EQ(ProcessedCount(), 30);
    EXPECT_FALSE(ListActive());
}

TEST_F(JointMailingTest, StopEndsEveryModemAfterItsSendAndContinueFinishesTheList) {
    MakeList("clients", "Hello", Numbers(40));
    StartModems(3, 80);
    {
        JointMailing mailing(m_shared, Hooks());
        test::LaterOnThread stop([this] { return ProcessedCount() >= 6; }, milliseconds(0),
                                 [&mailing] { mailing.RequestStop(); });
        mailing.Start(JointSetup(), Quick());
        mailing.Wait();
        for (const ModemFigures& figures : mailing.Figures())
            EXPECT_EQ(figures.state, ModemRunState::Stopped);
    }
    EXPECT_LT(ProcessedCount(), 40);
    EXPECT_FALSE(ListActive());
    EXPECT_EQ(CountRows("select count(*) from NumberList where SendingMark is not null"), 0);

    m_shared.answers = {Answer::Yes}; // continue
    JointMailing again(m_shared, Hooks());
    again.Start(JointSetup(), Quick());
    again.Wait();
    const auto accepted = AcceptedByNumber();
    EXPECT_EQ(accepted.size(), 40u);
    for (const auto& [number, imeis] : accepted)
        EXPECT_EQ(imeis.size(), 1u) << number;
}

TEST_F(JointMailingTest, KeepingOneModemPerNumberSendsEachThroughItsOwnModem) {
    MakeList("clients", "Hello", Numbers(24));
    StartModems(3, 10);
    MailingOptions options = Quick();
    options.sameModemPerNumber = true;
    JointMailing mailing(m_shared, Hooks());
    mailing.Start(JointSetup(), options);
    mailing.Wait();

    const std::vector<std::string> imeis{ImeiOf(0), ImeiOf(1), ImeiOf(2)};
    const auto accepted = AcceptedByNumber();
    ASSERT_EQ(accepted.size(), 24u);
    for (const auto& [number, sent] : accepted) {
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], imeis[ModemForNumber(number, imeis)]) << number;
    }
}

TEST_F(JointMailingTest, AResendToTheFailedGoesThroughEveryModemOnce) {
    MakeList("clients", "Hello", Numbers(16));
    SetProcessed(16);
    const std::string mailing = "2027.01.04 10:00:00";
    std::set<std::string> failed;
    for (int n = 1; n <= 16; ++n) {
        SendRecord record;
        record.Number = Numbers(16)[n - 1][0];
        record.TextSMS = "Hello";
        record.SendTime = 46391.5;
        record.Name = m_listName;
        record.ListID = m_listId;
        record.IMEI = ImeiOf(0);
        record.SendResultOK = n % 4 == 0; // three of four refused by the modem
        record.MR = record.SendResultOK ? n : kFailedSendMR;
        InsertSendRecordWithStart(m_db, record, mailing);
        if (!record.SendResultOK)
            failed.insert(record.Number);
    }
    StartModems(2);
    JointMailingSetup setup = JointSetup();
    setup.resendFailedOf = mailing;
    JointMailing resend(m_shared, Hooks());
    resend.Start(setup, Quick());
    resend.Wait();

    ASSERT_FALSE(resend.FirstError());
    std::map<std::string, int> submitted;
    for (const auto& modem : m_modems) {
        int byThisModem = 0;
        for (const auto& entry : modem->Sim().LogEntries())
            if (entry.contains("submit")) {
                ++submitted[entry["submit"]["number"].get<std::string>()];
                ++byThisModem;
            }
        EXPECT_GT(byThisModem, 0) << "a modem took no number";
    }
    std::set<std::string> resent;
    for (const auto& [number, times] : submitted) {
        EXPECT_EQ(times, 1) << number;
        resent.insert(number);
    }
    EXPECT_EQ(resent, failed);
    EXPECT_EQ(ProcessedCount(), 16);
    EXPECT_FALSE(ListActive());
    EXPECT_EQ(CountRows("select count(*) from MailingRun"), 0);
}

TEST(ModemForNumberTest, AModemThatDropsOutPassesOnlyItsOwnNumbers) {
    const std::vector<std::string> three{"111111111111111", "222222222222222", "333333333333333"};
    const std::vector<std::string> two{three[0], three[2]};
    std::array<int, 3> share{};
    for (int i = 0; i < 600; ++i) {
        const std::string number = "7916" + std::to_string(1000000 + i);
        const std::size_t owner = ModemForNumber(number, three);
        ++share[owner];
        EXPECT_EQ(ModemForNumber(number, three), owner) << "stable";
        const std::string before = three[owner];
        const std::string after = two[ModemForNumber(number, two)];
        if (owner != 1) {
            EXPECT_EQ(after, before) << number;
        }
    }
    for (const int n : share)
        EXPECT_GT(n, 120) << "each modem gets a fair share";
}

TEST(SendingMarkTextTest, ReadsEveryFormBack) {
    struct Case {
        std::string mark;
        std::string imei;
        std::int64_t runId;
        MarkState state;
    };
    const TDateTime start = 46027.5; // 2026.01.05 12:00:00
    const std::vector<Case> cases{
        {"2026.01.05 10:00:00 356938035643809", "356938035643809", 0, MarkState::BodyOut},
        {RunMarkText(start, "356938035643809", 17, MarkState::BodyOut), "356938035643809", 17,
         MarkState::BodyOut},
        {RunMarkText(start, "356938035643809", 4, MarkState::Claimed), "356938035643809", 4,
         MarkState::Claimed},
        {RunMarkText(start, "356938035643809", 9, MarkState::Failed), "356938035643809", 9,
         MarkState::Failed},
        {RunMarkText(start, "", 3, MarkState::Claimed), "", 3, MarkState::Claimed},
    };
    for (const Case& c : cases) {
        const ParsedMark parsed = ParseSendingMark(c.mark);
        EXPECT_EQ(parsed.imei, c.imei) << c.mark;
        EXPECT_EQ(parsed.runId, c.runId) << c.mark;
        EXPECT_EQ(parsed.state, c.state) << c.mark;
        EXPECT_EQ(parsed.startTime, c.mark.substr(0, 19));
    }
}

// ---- Entering and leaving the list's mailing ------------------------------------------------------------

class MailingEntryTest : public MailingTest {
protected:
    // A run row of another copy: alive or dead as the liveness below says by its pid.
    std::int64_t AddRun(std::int64_t pid, bool opened = true) {
        auto insert =
            m_db.Prepare("insert into MailingRun (ListID, StartTime, StartValue, IMEI, Port, Slot, Pid, "
                         "Opened) values (:prmInt, '2026.01.05 10:00:00', '46027.41', "
                         "'356938035643800', 'ttyUSB7', 19, :prmInt2, :prmBool) returning ID");
        insert.BindInt("prmInt", m_listId).BindInt("prmInt2", pid).Bind(Binding::Bool("prmBool", opened));
        insert.Step();
        return insert.Int("ID");
    }
    void SetMark(int row, const std::string& mark) {
        auto update =
            m_db.Prepare("update NumberList set SendingMark=:prmStr where ID=(select ID from NumberList "
                         "where ListID=:prmInt order by ID limit 1 offset :prmInt2)");
        update.BindText("prmStr", mark).BindInt("prmInt", m_listId).BindInt("prmInt2", row).Execute();
    }
    MailingOutcome RunWith(MailingOptions options) {
        MailingEnvironment environment = Environment();
        environment.runAlive = [](const ActiveRun& run) { return run.pid != kDeadPid; };
        m_run = std::make_unique<MailingRun>(m_db, m_operator, m_observer, nullptr, environment);
        return m_run->Start({m_modem->Path(), m_listId, m_listName, m_template}, options);
    }
    int RunRows() {
        auto query = m_db.Prepare("select count(*) from MailingRun");
        query.Step();
        return static_cast<int>(query.IntAt(0));
    }
    static MailingOptions Options(JoinRunning join) {
        MailingOptions options;
        options.pauseSeconds = 0;
        options.reportRequire = false;
        options.unknownSends = UnknownSends::Record;
        options.join = join;
        return options;
    }
    static constexpr std::int64_t kDeadPid = 999999;
    static constexpr std::int64_t kLivePid = 424242;
};

TEST_F(MailingEntryTest, ADeadRunIsDroppedItsSendsBecomeDoubtsAndItsClaimsGoOutAgain) {
    MakeList("clients", "Hello", Numbers(4));
    SetListActive(m_db, m_listId, true);
    const std::int64_t dead = AddRun(kDeadPid);
    SetMark(0, RunMarkText(46027.41, "356938035643800", dead, MarkState::BodyOut));
    SetMark(1, RunMarkText(46027.41, "356938035643800", dead, MarkState::Claimed));
    SetMark(2, RunMarkText(46027.41, "356938035643800", dead, MarkState::Failed));
    StartModem({});
    m_operator.answers = {Answer::Yes}; // continue the list

    ASSERT_EQ(RunWith(Options(JoinRunning::Refuse)), MailingOutcome::Finished);

    ASSERT_EQ(m_run->NumbersInDoubt(), std::vector<std::string>{"79160000001"});
    const auto journal = Journal();
    ASSERT_EQ(journal.size(), 4u);
    EXPECT_EQ(journal[0].mr, kUnknownResultMR);
    EXPECT_EQ(journal[0].imei, "356938035643800") << "the dead run's modem";
    std::set<std::string> sent;
    for (std::size_t i = 1; i < journal.size(); ++i) {
        EXPECT_TRUE(journal[i].ok);
        sent.insert(journal[i].number);
    }
    EXPECT_EQ(sent, (std::set<std::string>{"79160000002", "79160000003", "79160000004"}));
    EXPECT_FALSE(ListActive());
    EXPECT_EQ(RunRows(), 0);
}

TEST_F(MailingEntryTest, ALiveMailingIsRefusedOrJoinedAsTheOperatorSays) {
    MakeList("clients", "Hello", Numbers(3));
    SetListActive(m_db, m_listId, true);
    AddRun(kLivePid);
    StartModem({});
    const std::string question = FillIn(kJoinQuestion, {m_listName});
    const std::string refusal = FillIn(kListInUseText, {m_listName});

    // Without a question: the lock refusal of one modem.
    EXPECT_EQ(RunWith(Options(JoinRunning::Refuse)), MailingOutcome::Refused);
    EXPECT_THAT(m_operator.Texts(), ElementsAre(refusal));
    // Asked, No (the default): the refusal.
    m_operator.shown.clear();
    EXPECT_EQ(RunWith(Options(JoinRunning::Ask)), MailingOutcome::Refused);
    EXPECT_THAT(m_operator.Texts(), ElementsAre(question, refusal));
    EXPECT_EQ(m_operator.defaults.back(), Answer::No);
    EXPECT_EQ(Journal().size(), 0u);
    EXPECT_EQ(RunRows(), 1);
    // Yes: the modem joins with the mailing's start time; the other run keeps the list locked.
    m_operator.shown.clear();
    m_operator.answers = {Answer::Yes};
    EXPECT_EQ(RunWith(Options(JoinRunning::Ask)), MailingOutcome::Finished);
    EXPECT_TRUE(m_run->Joined());
    const auto journal = Journal();
    ASSERT_EQ(journal.size(), 3u);
    auto start = m_db.Prepare("select distinct StartTime from NumberLog");
    ASSERT_TRUE(start.Step());
    EXPECT_EQ(start.TextAt(0), FormatStartTime(46027.41));
    EXPECT_TRUE(ListActive()) << "the other run is still mailing";
    EXPECT_EQ(RunRows(), 1);
}

TEST_F(MailingEntryTest, AJoinerWaitsForTheListToBeSettledAndEndsWhenItNeverIs) {
    MakeList("clients", "Hello", Numbers(3));
    SetListActive(m_db, m_listId, true);
    const std::int64_t opener = AddRun(kLivePid, false);
    StartModem({});
    test::LaterOnThread leave([] { return true; }, milliseconds(300),
                              [this, opener] {
                                  Database db = OpenStore(m_dir / "vexlor.sqlite3");
                                  LeaveMailing(db, m_listId, opener, [](const ActiveRun&) { return true; });
                              });
    EXPECT_EQ(RunWith(Options(JoinRunning::Join)), MailingOutcome::Declined);
    EXPECT_EQ(Journal().size(), 0u);
    EXPECT_TRUE(WasLogged(kNotOpenedLine));
    EXPECT_THAT(m_operator.Texts(), ElementsAre(kNotOpenedLine)) << "the operator is told";
    EXPECT_FALSE(ListActive()) << "the joiner was the last to leave";
}

TEST_F(MailingEntryTest, ALeftMarkIsSettledOnlyByTheRunThatStillSeesIt) {
    MakeList("clients", "Hello", Numbers(1));
    const std::string left = RunMarkText(46027.41, "356938035643800", 5, MarkState::BodyOut);
    const std::string taken = RunMarkText(46027.41, "356938035643801", 6, MarkState::Claimed);
    SetMark(0, taken); // another run settled the left mark and a live one claimed the number since
    auto row = m_db.Prepare("select ID from NumberList");
    ASSERT_TRUE(row.Step());
    const std::int64_t id = row.IntAt(0);
    EXPECT_FALSE(FinishMarkIfUnchanged(m_db, id, left));
    EXPECT_FALSE(ReleaseMarkIfUnchanged(m_db, id, left));
    EXPECT_EQ(ProcessedCount(), 0);
    auto mark = m_db.Prepare("select SendingMark from NumberList");
    ASSERT_TRUE(mark.Step());
    EXPECT_EQ(mark.TextAt(0), taken) << "the live claim stays";
    EXPECT_TRUE(FinishMarkIfUnchanged(m_db, id, taken));
    EXPECT_EQ(ProcessedCount(), 1);
}

TEST_F(MailingEntryTest, AFlagWithoutRunsStaysARefusalEvenForAJoiner) {
    MakeList("clients", "Hello", Numbers(3));
    SetListActive(m_db, m_listId, true);
    StartModem({});
    EXPECT_EQ(RunWith(Options(JoinRunning::Join)), MailingOutcome::Refused);
    EXPECT_TRUE(ListActive());
    EXPECT_EQ(RunRows(), 0);
}

// Just after a server restart a run's copy counts as alive until it takes its slot again or the grace
// ends. A starting run waits for that instead of refusing the list for a copy that may have died.
TEST_F(MailingEntryTest, AfterAServerRestartAStartWaitsForTheCopiesCutOff) {
    struct Case {
        const char* name;
        bool comesBack; // the copy takes its slot again before the grace ends
        MailingOutcome outcome;
        std::size_t journal;
    };
    for (const Case c : {Case{"died", false, MailingOutcome::Finished, 3u},
                         Case{"came back", true, MailingOutcome::Refused, 0u}}) {
        SCOPED_TRACE(c.name);
        MakeList(std::string("clients ") + c.name, "Hello", Numbers(3));
        SetListActive(m_db, m_listId, true);
        AddRun(kLivePid);
        StartModem({});
        m_operator.answers = {Answer::Yes};
        const auto graceEnd = std::chrono::steady_clock::now() + milliseconds(700);
        const auto awaited = [graceEnd](const ActiveRun&) {
            return std::chrono::steady_clock::now() < graceEnd;
        };
        MailingEnvironment environment = Environment();
        environment.runAwaited = awaited;
        environment.runAlive = [awaited, c](const ActiveRun& run) { return awaited(run) || c.comesBack; };
        m_run = std::make_unique<MailingRun>(m_db, m_operator, m_observer, nullptr, environment);

        EXPECT_EQ(
            m_run->Start({m_modem->Path(), m_listId, m_listName, m_template}, Options(JoinRunning::Refuse)),
            c.outcome);
        EXPECT_GE(std::chrono::steady_clock::now(), graceEnd) << "the start did not wait";
        EXPECT_TRUE(WasLogged(FillIn(kAwaitingCopiesText, {std::to_string(kRestartGraceSeconds)})));
        EXPECT_EQ(Journal().size(), c.journal);
        EXPECT_EQ(RunRows(), c.comesBack ? 1 : 0);
        m_db.Execute("delete from MailingRun");
        m_db.Execute("delete from NumberLog");
    }
}

TEST(RunLivenessTest, ARunIsDeadWhenItsProcessIsGoneOrItsSlotIsFree) {
    test::TempDir slots;
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    ActiveRun own;
    own.pid = getpid();
    own.slot = InstanceNumber();
    EXPECT_TRUE(IsRunAliveBySlots(own, slots.Path()));
    ActiveRun ended = own;
    ended.pid = child;
    ended.slot = 19;
    EXPECT_FALSE(IsRunAliveBySlots(ended, slots.Path())) << "the process is gone";
    ActiveRun freed = own;
    freed.pid = getppid(); // a process that runs, as another copy would
    freed.slot = 19;
    EXPECT_FALSE(IsRunAliveBySlots(freed, slots.Path())) << "its slot can be taken";
    const auto held = InstanceSlots(slots.Path()).CheckFreeMutex(19);
    ASSERT_TRUE(held.has_value());
    EXPECT_TRUE(IsRunAliveBySlots(freed, slots.Path())) << "slot held, process there";
}

TEST(MailingRunTableTest, AnOlderDatabaseGetsTheTableAndKeepsItsRows) {
    test::TempDir dir;
    {
        Database db = OpenStore(dir / "vexlor.sqlite3");
        AddList(db, "clients", "Hello");
        db.Execute("DROP TABLE MailingRun");
    }
    Database db = OpenStore(dir / "vexlor.sqlite3");
    CreateMissingTables(db);
    auto lists = db.Prepare("select count(*) from List");
    lists.Step();
    EXPECT_EQ(lists.IntAt(0), 1);
    auto runs = db.Prepare("select count(*) from MailingRun");
    ASSERT_TRUE(runs.Step());
    EXPECT_EQ(runs.IntAt(0), 0);
}

} // namespace
} // namespace vexlor::testing

namespace vexlor::testing {
namespace {

// A modem that has sent its day's SMS leaves the mailing for the day; the others send the rest.
TEST_F(JointMailingTest, AModemAtItsDailyLimitDropsOutAndTheOthersFinishTheList) {
    MakeList("clients", "Hello", Numbers(12));
    StartModems(2, 300); // the first modem is slow enough that the second one meets its limit
    for (int i = 0; i < 20; ++i) {
        SendRecord record;
        record.Number = "79169999999";
        record.MR = i;
        record.SendTime = NowLocal();
        record.SendResultOK = true;
        record.IMEI = ImeiOf(1);
        InsertSendRecord(m_db, record);
    }
    MailingOptions options = Quick();
    options.sending.dailyLimit = 20;
    JointMailing mailing(m_shared, Hooks());
    mailing.Start(JointSetup(), options);
    mailing.Wait();

    ASSERT_FALSE(mailing.FirstError());
    const auto accepted = AcceptedByNumber();
    EXPECT_EQ(accepted.size(), 13u); // the twelve and the earlier records' number
    for (const auto& [number, imeis] : accepted) {
        if (number != "79169999999") {
            EXPECT_THAT(imeis, ElementsAre(ImeiOf(0))) << number;
        }
    }
    EXPECT_TRUE(m_logs[1].HasProgramLine("Модем выходит из рассылки до завтра: Дневной лимит модема (20 СМС) "
                                         "исчерпан: отправка продолжится в 00:00"));
    EXPECT_EQ(mailing.Results()[1].outcome, MailingOutcome::Finished);
    EXPECT_FALSE(ListActive());
    EXPECT_EQ(CountRows("select count(*) from NumberList where SendingMark is not null"), 0);
    EXPECT_EQ(CountRows("select count(*) from NumberList where Processed=0"), 0);
}

} // namespace
} // namespace vexlor::testing
