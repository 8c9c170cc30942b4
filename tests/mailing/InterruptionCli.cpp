// smsvexlor-cli mail interrupted at the awkward moments of a send, then continued: against
// smsvexlor-modem-sim on a pseudo-terminal, both in processes of their own. Whatever the interruption,
// the modem is usable at once, no number is accepted twice, every number is accepted once or reported
// with an unknown result, a number is processed exactly when it has a record, and the lock is clear.
#include "journals/SendJournal.h"
#include "link/LinkFixture.h"
#include "link/ModemChannel.h"
#include "lists/ListStorage.h"
#include "mailing/EveryNumberOnce.h"
#include "store/StoreLocation.h"
#include "support/SimulatedModemCli.h"
#include "support/TestDatabases.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

namespace vexlor {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Steady = std::chrono::steady_clock;

// With the break at number 2 of 4, one number is already done and two are still to come, so one
// list shows both that nothing is repeated and that the rest is still sent.
constexpr int kNumbers = 4;
// The number whose send is interrupted (counted from 1).
constexpr int kInterrupted = 2;

using test::WaitFor;

// NumberAt(2) is "79160000002". The same text goes into the imported file and is looked up in the
// simulator's log and the database, so i should stay a single digit to keep the length equal.
std::string NumberAt(int i) {
    return "7916000000" + std::to_string(i);
}

// Stop, Term and Hup are signals the run can answer with an orderly stop. Kill gives it no chance
// to clean up or print, DeviceLoss takes the modem away, and WriteRefused leaves the modem alone
// but makes the database reject changes.
enum class Event { Stop, Term, Hup, Kill, DeviceLoss, WriteRefused };
// The first two moments are held open by a delay in the simulator's scenario, the third by the
// pause between numbers.
enum class Moment { AfterPrompt, BeforeAnswer, BetweenNumbers };

struct InterruptionCase {
    const char* name;
    Event event;
    Moment moment;
    test::Engine engine = test::Engine::Sqlite;
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const InterruptionCase& c, std::ostream* out) {
    *out << c.name;
}

class InterruptionTest : public ::testing::TestWithParam<InterruptionCase>,
                         protected test::SimulatedModemCli {
protected:
    // The PostgreSQL cases take a database of their own on the test server.
    void SetUp() override {
        if (::testing::UnitTest::GetInstance()->current_test_info()->value_param() == nullptr ||
            GetParam().engine == test::Engine::Sqlite)
            return;
        if (!test::TestServer())
            GTEST_SKIP() << test::kNoTestServer;
        m_database.emplace(*test::TestServer());
        UseServer(m_database->Address());
    }

    // Messages the modem took for sending, per recipient.
    std::map<std::string, int> Accepted() const {
        std::map<std::string, int> accepted;
        for (const auto& e : Submits())
            if (!e.value("failed", false))
                ++accepted[e["submit"]["number"].get<std::string>()];
        return accepted;
    }

    void ImportList() {
        std::string lines;
        for (int i = 1; i <= kNumbers; ++i)
            lines += NumberAt(i) + "\n";
        SimulatedModemCli::ImportList(lines, "demo", "Hello");
    }

    // "AT" answered with "OK" within a short wait: the modem is not left at a prompt.
    bool ModemAnswersAt() {
        testing::RecordingOperator op;
        ChannelHooks hooks;
        hooks.log = [](std::string_view, LogKind) {};
        // A modem still at the message prompt takes "AT" as message text and gives no "OK", so the
        // 1000 ms limit turns that state into a quick false.
        ChannelProfile profile = testing::FastMailing();
        profile.answerTimeout = 1000;
        ModemChannel channel(profile, op, hooks);
        if (!channel.OpenPort(Modem()))
            return false;
        // Opens the port from the test process, so it belongs after the run has ended: two readers
        // on one terminal would take parts of each other's answers.
        const bool answered = channel.SendAndWait("AT\r", "OK");
        channel.ClosePort();
        return answered;
    }

    // Refuses every write a run makes, as a full disk does.
    void RefuseWrites() {
        Database db = Store();
        if (m_database) {
            db.Execute("create function refuse() returns trigger language plpgsql as "
                       "'begin raise exception ''database or disk is full'' using errcode = ''23514''; end'");
            for (const char* table : {"NumberLog", "NumberList", "List"})
                db.Execute(std::string("create trigger refuse before ") +
                           (std::string(table) == "NumberLog" ? "insert" : "update") + " on " + table +
                           " for each row execute function refuse()");
            return;
        }
        for (const char* sql :
             {"create trigger refuse_log before insert on NumberLog begin select raise(abort, 'database or "
              "disk is full'); end",
              "create trigger refuse_numbers before update on NumberList begin select raise(abort, "
              "'database or disk is full'); end",
              "create trigger refuse_lists before update on List begin select raise(abort, 'database or disk "
              "is full'); end"})
            db.Execute(sql);
    }
    void AllowWrites() {
        Database db = Store();
        if (m_database) {
            for (const char* table : {"NumberLog", "NumberList", "List"})
                db.Execute(std::string("drop trigger refuse on ") + table);
            return;
        }
        for (const char* sql :
             {"drop trigger refuse_log", "drop trigger refuse_numbers", "drop trigger refuse_lists"})
            db.Execute(sql);
    }

    // The traffic logs of every slot the runs used (each run of the test takes slot 0).
    std::string TrafficLog() const {
        std::string text;
        for (const auto& entry : fs::directory_iterator(DataDir()))
            if (entry.path().filename().string().rfind("gate_", 0) == 0) {
                std::ifstream in(entry.path(), std::ios::binary);
                text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        return text;
    }

    static int SummaryProcessed(const std::string& out) {
        std::smatch match;
        static const std::regex summary("Итог: Всего номеров: \\d+; Обработано: (\\d+) ");
        return std::regex_search(out, match, summary) ? std::stoi(match[1]) : -1;
    }
    static int SummarySent(const std::string& out) {
        std::smatch match;
        static const std::regex summary("Итог: .*; Успешно отправлено: (\\d+) ");
        return std::regex_search(out, match, summary) ? std::stoi(match[1]) : -1;
    }
    int ProcessedInStore() { return QueryInt("select count(*) from NumberList where Processed<>0"); }

    std::optional<test::ServerDatabase> m_database;
};

TEST_P(InterruptionTest, ModemFreeNothingTwiceNothingLostListConsistent) {
    const InterruptionCase& c = GetParam();
    nlohmann::json scenario = nlohmann::json::object();
    if (c.moment == Moment::AfterPrompt)
        scenario["prompt_delay_ms"] = 2500;
    if (c.moment == Moment::BeforeAnswer)
        scenario["answer_delay_ms"] = 2500;
    StartModem(scenario);
    ImportList();

    const std::string pause = c.moment == Moment::BetweenNumbers ? "3" : "0";
    auto first =
        StartCli({"mail", "--name", "demo", "--port", Modem(), "--pause", pause, "--no-report"}, "first");
    // The moment: the prompt of the interrupted number is held back, or the answer to its message, or the
    // run sits in the pause after it.
    if (c.moment == Moment::AfterPrompt)
        ASSERT_TRUE(WaitFor([this] { return LogEntriesWith("command", "AT+CMGS=") >= kInterrupted; }));
    else
        ASSERT_TRUE(WaitFor([this] { return SubmitCount() >= kInterrupted; }));
    std::this_thread::sleep_for(milliseconds(c.moment == Moment::BetweenNumbers ? 1200 : 300));

    switch (c.event) {
    case Event::Stop:
        first->Signal(SIGINT);
        break;
    case Event::Term:
        first->Signal(SIGTERM);
        break;
    case Event::Hup:
        first->Signal(SIGHUP);
        break;
    case Event::Kill:
        first->Signal(SIGKILL);
        break;
    case Event::DeviceLoss:
        PullModem();
        break;
    case Event::WriteRefused:
        RefuseWrites();
        break;
    }
    const int firstStatus = first->Wait();
    const std::string firstOut = first->Out();
    switch (c.event) {
    case Event::Stop:
    case Event::Term:
    case Event::Hup:
        // A stopped mailing has an exit status of its own.
        EXPECT_EQ(firstStatus, 3) << firstOut << first->Err();
        EXPECT_NE(firstOut.find("Рассылка остановлена."), std::string::npos) << firstOut;
        break;
    case Event::Kill:
        EXPECT_EQ(firstStatus, -1);
        break;
    case Event::DeviceLoss:
        EXPECT_NE(firstOut.find("Рассылка остановлена: модем отключен."), std::string::npos) << firstOut;
        break;
    case Event::WriteRefused: {
        EXPECT_EQ(firstStatus, 1);
        // One line in the user's words; SQLite's message is in the traffic log.
        EXPECT_EQ(first->Err(),
                  "Ошибка базы данных: база данных отклонила изменение. Рассылка остановлена.\n");
        EXPECT_NE(TrafficLog().find("database or disk is full"), std::string::npos);
        AllowWrites();
        break;
    }
    }
    if (c.event != Event::Kill) {
        EXPECT_EQ(SummaryProcessed(firstOut), ProcessedInStore()) << firstOut;
    }
    // A program killed at the prompt cannot close it: the next program's modem preparation does, so the
    // continuation talks to that very modem. Otherwise the modem is free at once, and the continuation
    // talks to one that answers without delays (its log goes on in the same file).
    const bool leftAtPrompt = c.event == Event::Kill && c.moment == Moment::AfterPrompt;
    if (c.event != Event::DeviceLoss && !leftAtPrompt) {
        EXPECT_TRUE(ModemAnswersAt()) << "the modem is not left at a prompt";
    }
    if (!leftAtPrompt) {
        PullModem();
        StartModem();
    }
    if (c.event == Event::Stop || c.event == Event::Term || c.event == Event::Hup) {
        EXPECT_EQ(firstOut.find("Результат отправки неизвестен"), std::string::npos) << firstOut;
    }

    auto second = StartCli(
        {"mail", "--name", "demo", "--port", Modem(), "--pause", "0", "--no-report", "--continue"}, "second");
    ASSERT_EQ(second->Wait(), 0) << second->Out() << second->Err();
    const std::string secondOut = second->Out();
    EXPECT_EQ(SummaryProcessed(secondOut), kNumbers) << secondOut;
    EXPECT_TRUE(ModemAnswersAt());

    // Across both runs.
    const auto accepted = Accepted();
    Database db = Store();
    EXPECT_FALSE(ListActiveByName(db, "demo"));
    std::vector<std::string> numbers;
    for (int i = 1; i <= kNumbers; ++i)
        numbers.push_back(NumberAt(i));
    const auto [inDoubt, sentInJournal] =
        test::CheckEveryNumberOnce(db, numbers, accepted, firstOut + secondOut);
    // The continued run's summary agrees with the journal: a send in doubt is not counted as sent.
    EXPECT_EQ(SummarySent(secondOut), sentInJournal) << secondOut;
    if (c.event == Event::Stop || c.event == Event::Term || c.event == Event::Hup) {
        EXPECT_EQ(inDoubt, 0);
    }
    if (c.event == Event::Kill && c.moment == Moment::BeforeAnswer) {
        EXPECT_NE(secondOut.find("; Результат неизвестен: 1\n"), std::string::npos) << secondOut;
    }
    if (c.event == Event::Kill && c.moment == Moment::BeforeAnswer) {
        EXPECT_EQ(inDoubt, 1) << "the message at the modem when the program died";
    }
}

// With --resend-unknown the number whose answer a killed run never recorded is sent again, on purpose.
TEST_F(InterruptionTest, ResendUnknownSendsTheNumberInDoubtAgain) {
    StartModem({{"answer_delay_ms", 2500}});
    ImportList();
    auto first =
        StartCli({"mail", "--name", "demo", "--port", Modem(), "--pause", "0", "--no-report"}, "first");
    ASSERT_TRUE(WaitFor([this] { return SubmitCount() >= kInterrupted; }));
    std::this_thread::sleep_for(milliseconds(300));
    first->Signal(SIGKILL);
    first->Wait();
    PullModem();
    StartModem();

    auto second = StartCli({"mail", "--name", "demo", "--port", Modem(), "--pause", "0", "--no-report",
                            "--continue", "--resend-unknown"},
                           "second");
    ASSERT_EQ(second->Wait(), 0) << second->Out() << second->Err();
    EXPECT_NE(second->Out().find("; Результат неизвестен: 0\n"), std::string::npos) << second->Out();
    const auto accepted = Accepted();
    for (int i = 1; i <= kNumbers; ++i)
        EXPECT_EQ(accepted.contains(NumberAt(i)) ? accepted.at(NumberAt(i)) : 0, i == kInterrupted ? 2 : 1)
            << NumberAt(i);
    Database db = Store();
    auto unknown = db.Prepare("select count(*) from NumberLog where MR=:prmInt");
    unknown.BindInt("prmInt", kUnknownResultMR);
    ASSERT_TRUE(unknown.Step());
    EXPECT_EQ(unknown.IntAt(0), 0);
    auto processed = db.Prepare("select count(*) from NumberList where Processed<>0 and SendingMark is null");
    ASSERT_TRUE(processed.Step());
    EXPECT_EQ(processed.IntAt(0), kNumbers);
}

// Hup is tried at one moment only, the other events at all three.
INSTANTIATE_TEST_SUITE_P(
    Mail, InterruptionTest,
    ::testing::Values(
        InterruptionCase{"stop_after_prompt", Event::Stop, Moment::AfterPrompt},
        InterruptionCase{"stop_before_answer", Event::Stop, Moment::BeforeAnswer},
        InterruptionCase{"stop_between_numbers", Event::Stop, Moment::BetweenNumbers},
        InterruptionCase{"term_after_prompt", Event::Term, Moment::AfterPrompt},
        InterruptionCase{"term_before_answer", Event::Term, Moment::BeforeAnswer},
        InterruptionCase{"term_between_numbers", Event::Term, Moment::BetweenNumbers},
        InterruptionCase{"hup_before_answer", Event::Hup, Moment::BeforeAnswer},
        InterruptionCase{"kill_after_prompt", Event::Kill, Moment::AfterPrompt},
        InterruptionCase{"kill_before_answer", Event::Kill, Moment::BeforeAnswer},
        InterruptionCase{"kill_between_numbers", Event::Kill, Moment::BetweenNumbers},
        InterruptionCase{"device_loss_after_prompt", Event::DeviceLoss, Moment::AfterPrompt},
        InterruptionCase{"device_loss_before_answer", Event::DeviceLoss, Moment::BeforeAnswer},
        InterruptionCase{"device_loss_between_numbers", Event::DeviceLoss, Moment::BetweenNumbers},
        InterruptionCase{"write_refused_after_prompt", Event::WriteRefused, Moment::AfterPrompt},
        InterruptionCase{"write_refused_before_answer", Event::WriteRefused, Moment::BeforeAnswer},
        InterruptionCase{"write_refused_between_numbers", Event::WriteRefused, Moment::BetweenNumbers}),
    [](const auto& info) { return std::string(info.param.name); });

// Once on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(
    MailOnServer, InterruptionTest,
    ::testing::Values(
        InterruptionCase{"stop_before_answer", Event::Stop, Moment::BeforeAnswer, test::Engine::Postgres},
        InterruptionCase{"term_between_numbers", Event::Term, Moment::BetweenNumbers, test::Engine::Postgres},
        InterruptionCase{"kill_after_prompt", Event::Kill, Moment::AfterPrompt, test::Engine::Postgres},
        InterruptionCase{"kill_before_answer", Event::Kill, Moment::BeforeAnswer, test::Engine::Postgres},
        InterruptionCase{"device_loss_before_answer", Event::DeviceLoss, Moment::BeforeAnswer,
                         test::Engine::Postgres},
        InterruptionCase{"write_refused_after_prompt", Event::WriteRefused, Moment::AfterPrompt,
                         test::Engine::Postgres},
        InterruptionCase{"write_refused_before_answer", Event::WriteRefused, Moment::BeforeAnswer,
                         test::Engine::Postgres},
        InterruptionCase{"write_refused_between_numbers", Event::WriteRefused, Moment::BetweenNumbers,
                         test::Engine::Postgres}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vexlor
