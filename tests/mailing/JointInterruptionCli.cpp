// A joint mailing of three copies of smsvexlor-cli, each with a smsvexlor-modem-sim of its own, in which
// the copy that opened the mailing is interrupted at an awkward moment of a send: stopped, killed, its
// modem pulled, or its database writes refused. The other two finish the list; a continuation through all
// three modems then leaves every number accepted once or reported with an unknown result, none twice, a
// number processed exactly when it has a record, and the lock clear.
#include "journals/SendJournal.h"
#include "lists/ListStorage.h"
#include "mailing/EveryNumberOnce.h"
#include "store/StoreLocation.h"
#include "support/SimulatedModemCli.h"
#include "support/TestDatabases.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

namespace vexlor {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Steady = std::chrono::steady_clock;

constexpr int kNumbers = 12;
constexpr int kModems = 3;
// The copy that is interrupted: the one that opened the mailing.
constexpr int kVictim = 0;

using test::WaitFor;

std::string NumberAt(int i) {
    return "79160000" + std::to_string(100 + i);
}

std::string ImeiOf(int modem) {
    return "35693803564381" + std::to_string(modem);
}

// ServerRestart: the PostgreSQL server all copies share is restarted under them.
enum class Event { Stop, Kill, DeviceLoss, WriteRefused, ServerRestart };
enum class Moment { AfterPrompt, BeforeAnswer, BetweenNumbers };

struct JointCase {
    const char* name;
    Event event;
    Moment moment;
    test::Engine engine = test::Engine::Sqlite;
};

void PrintTo(const JointCase& c, std::ostream* out) {
    *out << c.name;
}

fs::path ServerScript() {
    return fs::path(VEXLOR_SOURCE_DIR) / "scripts/pg-test-server.sh";
}

class JointInterruptionTest : public ::testing::TestWithParam<JointCase>, protected test::SimulatedModemCli {
protected:
    ~JointInterruptionTest() override {
        for (int i = 0; i < kModems; ++i)
            StopModem(i);
        if (!m_serverFolder.empty())
            std::system((ServerScript().string() + " stop " + m_serverFolder + " >/dev/null 2>&1").c_str());
    }

    // On PostgreSQL every copy stands for a machine of its own: a data folder and instance slots of its
    // own, the database shared. A restart needs a server of the test's own; the others take a database
    // of the shared test server.
    void SetUp() override {
        if (GetParam().engine == test::Engine::Sqlite)
            return;
        if (!test::TestServer())
            GTEST_SKIP() << test::kNoTestServer;
        if (GetParam().event == Event::ServerRestart) {
            // A short path: the server's socket lives in the folder.
            char folder[] = "/tmp/vexlor-jr.XXXXXX";
            ASSERT_NE(mkdtemp(folder), nullptr);
            m_serverFolder = folder;
            const std::string out = (Dir() / "server.address").string();
            ASSERT_EQ(
                std::system((ServerScript().string() + " start " + m_serverFolder + " >" + out).c_str()), 0);
            std::ifstream(out) >> m_address;
        } else {
            m_database.emplace(*test::TestServer());
            m_address = m_database->Address();
        }
        UseServer(m_address);
    }
    void RestartServer() {
        ASSERT_EQ(std::system((ServerScript().string() + " restart " + m_serverFolder).c_str()), 0);
    }
    bool OnServer() const { return !m_address.empty(); }

    void StartSimulator(int i, nlohmann::json scenario) {
        scenario["imei"] = ImeiOf(i);
        StartModem(scenario, i);
    }

    // Messages the modems took for sending, per recipient.
    std::map<std::string, int> Accepted() const {
        std::map<std::string, int> accepted;
        for (int i = 0; i < kModems; ++i)
            for (const auto& e : Submits(i))
                if (!e.value("failed", false))
                    ++accepted[e["submit"]["number"].get<std::string>()];
        return accepted;
    }

    // On the server each copy runs on a machine of its own: a data folder and runtime folder of its own.
    std::unique_ptr<test::ChildProcess> Cli(const std::vector<std::string>& args, const std::string& tag,
                                            int machine = 0) {
        if (!OnServer())
            return StartCli(args, tag);
        const fs::path data = Dir() / ("machine" + std::to_string(machine));
        fs::create_directories(data);
        std::map<std::string, std::string> env = Env();
        env["SMSVEXLOR_DATA_DIR"] = data.string();
        env["XDG_RUNTIME_DIR"] = data.string();
        return test::StartCli(args, env, Dir(), tag);
    }

    // Through the first machine's copy.
    void ImportList() {
        std::ofstream file(Dir() / "list.txt");
        for (int i = 1; i <= kNumbers; ++i)
            file << NumberAt(i) << "\n";
        file.close();
        auto import = Cli(
            {"list", "import", (Dir() / "list.txt").string(), "--name", "demo", "--text", "Hello"}, "import");
        ASSERT_EQ(import->Wait(), 0) << import->Err();
    }

    // Refuses the writes of one modem's copy only, as its own full disk would: its journal records and
    // the marks it writes on the numbers.
    void RefuseWritesOf(int modem) {
        Database db = Store();
        const std::string imei = ImeiOf(modem);
        if (OnServer()) {
            db.Execute("create function refuse() returns trigger language plpgsql as "
                       "'begin raise exception ''database or disk is full'' using errcode = ''23514''; end'");
            db.Execute("create trigger refuse_log before insert on NumberLog for each row when (new.IMEI='" +
                       imei + "') execute function refuse()");
            db.Execute("create trigger refuse_marks before update on NumberList for each row when "
                       "(new.SendingMark like '% " +
                       imei + " %') execute function refuse()");
            return;
        }
        db.Execute("create trigger refuse_log before insert on NumberLog when new.IMEI='" + imei +
                   "' begin select raise(abort, 'database or disk is full'); end");
        db.Execute("create trigger refuse_marks before update on NumberList when new.SendingMark like '% " +
                   imei + " %' begin select raise(abort, 'database or disk is full'); end");
    }
    void AllowWrites() {
        Database db = Store();
        db.Execute(OnServer() ? "drop trigger refuse_log on NumberLog" : "drop trigger refuse_log");
        db.Execute(OnServer() ? "drop trigger refuse_marks on NumberList" : "drop trigger refuse_marks");
    }

    std::optional<test::ServerDatabase> m_database;
    std::string m_serverFolder;
    std::string m_address; // empty on SQLite
};

TEST_P(JointInterruptionTest, TheOthersFinishAndTheContinuationLosesNothing) {
    const JointCase& c = GetParam();
    // The interrupted modem holds back its prompt or its answer; the others answer at once.
    nlohmann::json slow = nlohmann::json::object();
    if (c.moment == Moment::AfterPrompt)
        slow["prompt_delay_ms"] = 2500;
    if (c.moment == Moment::BeforeAnswer)
        slow["answer_delay_ms"] = 2500;
    for (int i = 0; i < kModems; ++i)
        StartSimulator(i, i == kVictim ? slow : nlohmann::json{{"answer_delay_ms", 300}});
    ImportList();

    const std::string pause = c.moment == Moment::BetweenNumbers ? "3" : "0";
    std::vector<std::unique_ptr<test::ChildProcess>> copies;
    copies.push_back(
        Cli({"mail", "--name", "demo", "--port", Modem(0), "--pause", pause, "--no-report"}, "mail0"));
    ASSERT_TRUE(WaitFor([this] { return QueryInt("select count(*) from List where Active<>0") == 1; }));
    for (int i = 1; i < kModems; ++i)
        copies.push_back(
            Cli({"mail", "--name", "demo", "--port", Modem(i), "--pause", "0", "--no-report", "--join"},
                "mail" + std::to_string(i), i));
    // Every modem at work, then the interrupted one's next send at the moment.
    ASSERT_TRUE(
        WaitFor([this] { return QueryInt("select count(*) from MailingRun where IMEI<>''") == kModems; }));
    const char* key = c.moment == Moment::AfterPrompt ? "command" : "submit";
    const std::string prefix = c.moment == Moment::AfterPrompt ? "AT+CMGS=" : "";
    const int before = LogEntriesWith(key, prefix, kVictim);
    ASSERT_TRUE(WaitFor([&] { return LogEntriesWith(key, prefix, kVictim) > before; }));
    std::this_thread::sleep_for(milliseconds(c.moment == Moment::BetweenNumbers ? 1200 : 300));
    ASSERT_LT(QueryInt("select count(*) from NumberList where Processed<>0"), kNumbers - 2)
        << "the others must still have numbers to send";

    test::ChildProcess& victim = *copies[kVictim];
    switch (c.event) {
    case Event::Stop:
        victim.Signal(SIGINT);
        break;
    case Event::Kill:
        victim.Signal(SIGKILL);
        break;
    case Event::DeviceLoss:
        PullModem(kVictim);
        break;
    case Event::WriteRefused:
        RefuseWritesOf(kVictim);
        break;
    case Event::ServerRestart: {
        const int victimRuns =
            QueryInt("select count(*) from MailingRun where IMEI='" + ImeiOf(kVictim) + "'");
        RestartServer();
        // A copy starting on another machine right after the restart, while the copies that were mailing
        // may not have taken their slots again, leaves the list's flag alone.
        auto starter = Cli({"list", "ls"}, "starter", kModems);
        EXPECT_EQ(starter->Wait(), 0) << starter->Err();
        EXPECT_EQ(QueryInt("select count(*) from List where Active=0 and exists (select 1 from MailingRun)"),
                  0)
            << "the flag of a list being mailed cleared";
        // The slow modem still holds its number: its copy's run is not taken for dead.
        EXPECT_EQ(QueryInt("select count(*) from MailingRun where IMEI='" + ImeiOf(kVictim) + "'"),
                  victimRuns);
        break;
    }
    }
    const int victimStatus = victim.Wait();
    const std::string victimOut = victim.Out();
    switch (c.event) {
    case Event::Stop:
        // A stopped mailing has an exit status of its own.
        EXPECT_EQ(victimStatus, 3) << victimOut << victim.Err();
        EXPECT_NE(victimOut.find("Рассылка остановлена."), std::string::npos) << victimOut;
        EXPECT_EQ(victimOut.find("Результат отправки неизвестен"), std::string::npos) << victimOut;
        break;
    case Event::Kill:
        EXPECT_EQ(victimStatus, -1);
        break;
    case Event::DeviceLoss:
        EXPECT_NE(victimOut.find("Рассылка остановлена: модем отключен."), std::string::npos) << victimOut;
        break;
    case Event::WriteRefused:
        EXPECT_EQ(victimStatus, 1);
        EXPECT_EQ(victim.Err(),
                  "Ошибка базы данных: база данных отклонила изменение. Рассылка остановлена.\n");
        break;
    case Event::ServerRestart:
        // The server is back within the wait: the send in flight is answered and recorded.
        EXPECT_EQ(victimStatus, 0) << victimOut << victim.Err();
        break;
    }
    // The others go on to the end of the list.
    for (int i = 1; i < kModems; ++i)
        EXPECT_EQ(copies[static_cast<std::size_t>(i)]->Wait(), 0)
            << copies[static_cast<std::size_t>(i)]->Out() << copies[static_cast<std::size_t>(i)]->Err();
    if (c.event == Event::WriteRefused)
        AllowWrites();
    EXPECT_LE(QueryInt("select count(*) from NumberList where Processed=0"), 1)
        << "only the number the interrupted modem held may be left";
    EXPECT_EQ(QueryInt("select count(*) from List where Active<>0"), 0) << "the last one cleared the lock";
    EXPECT_EQ(QueryInt("select count(*) from MailingRun"), 0);

    // The continuation through all three modems; a program killed at the prompt left its modem there,
    // and the continuation's preparation closes it.
    const bool leftAtPrompt = c.event == Event::Kill && c.moment == Moment::AfterPrompt;
    for (int i = 0; i < kModems; ++i) {
        if (leftAtPrompt && i == kVictim)
            continue;
        PullModem(i);
        StartSimulator(i, nlohmann::json::object());
    }
    auto last = Cli({"mail", "--name", "demo", "--port", Modem(0), "--port", Modem(1), "--port", Modem(2),
                     "--pause", "0", "--no-report", "--continue"},
                    "continue");
    const int lastStatus = last->Wait();
    const std::string lastOut = last->Out();
    // With every number handled (the one in doubt recorded as such) the list is offered for a new start,
    // which --continue declines; otherwise the modems send what is left.
    if (lastOut.find("Список полностью обработан. Начать рассылку заново? -> Нет") == std::string::npos) {
        EXPECT_EQ(lastStatus, 0) << lastOut << last->Err();
    }

    std::string allOut = lastOut;
    for (const auto& copy : copies)
        allOut += copy->Out();
    const auto accepted = Accepted();
    Database db = Store();
    EXPECT_FALSE(ListActiveByName(db, "demo"));
    std::vector<std::string> numbers;
    for (int i = 1; i <= kNumbers; ++i)
        numbers.push_back(NumberAt(i));
    const int inDoubt = test::CheckEveryNumberOnce(db, numbers, accepted, allOut).inDoubt;
    EXPECT_EQ(QueryInt("select count(*) from NumberList where Processed=0"), 0)
        << "the continuation ends the list";
    if (c.event == Event::Stop) {
        EXPECT_EQ(inDoubt, 0);
    }
    if (c.event == Event::Kill && c.moment == Moment::BeforeAnswer) {
        EXPECT_EQ(inDoubt, 1) << "the message at the modem when the program died";
    }
    EXPECT_EQ(QueryInt("select count(*) from MailingRun"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Joint, JointInterruptionTest,
    ::testing::Values(JointCase{"stop_after_prompt", Event::Stop, Moment::AfterPrompt},
                      JointCase{"stop_before_answer", Event::Stop, Moment::BeforeAnswer},
                      JointCase{"stop_between_numbers", Event::Stop, Moment::BetweenNumbers},
                      JointCase{"kill_after_prompt", Event::Kill, Moment::AfterPrompt},
                      JointCase{"kill_before_answer", Event::Kill, Moment::BeforeAnswer},
                      JointCase{"kill_between_numbers", Event::Kill, Moment::BetweenNumbers},
                      JointCase{"device_loss_after_prompt", Event::DeviceLoss, Moment::AfterPrompt},
                      JointCase{"device_loss_before_answer", Event::DeviceLoss, Moment::BeforeAnswer},
                      JointCase{"device_loss_between_numbers", Event::DeviceLoss, Moment::BetweenNumbers},
                      JointCase{"write_refused_after_prompt", Event::WriteRefused, Moment::AfterPrompt},
                      JointCase{"write_refused_before_answer", Event::WriteRefused, Moment::BeforeAnswer},
                      JointCase{"write_refused_between_numbers", Event::WriteRefused,
                                Moment::BetweenNumbers}),
    [](const auto& info) { return std::string(info.param.name); });

// Once on PostgreSQL, the copies on machines of their own; the restart is the server's own fault.
INSTANTIATE_TEST_SUITE_P(
    JointOnServer, JointInterruptionTest,
    ::testing::Values(
        JointCase{"stop_before_answer", Event::Stop, Moment::BeforeAnswer, test::Engine::Postgres},
        JointCase{"kill_before_answer", Event::Kill, Moment::BeforeAnswer, test::Engine::Postgres},
        JointCase{"kill_between_numbers", Event::Kill, Moment::BetweenNumbers, test::Engine::Postgres},
        JointCase{"device_loss_after_prompt", Event::DeviceLoss, Moment::AfterPrompt, test::Engine::Postgres},
        JointCase{"write_refused_before_answer", Event::WriteRefused, Moment::BeforeAnswer,
                  test::Engine::Postgres},
        JointCase{"server_restart_before_answer", Event::ServerRestart, Moment::BeforeAnswer,
                  test::Engine::Postgres},
        JointCase{"server_restart_between_numbers", Event::ServerRestart, Moment::BetweenNumbers,
                  test::Engine::Postgres}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vexlor
