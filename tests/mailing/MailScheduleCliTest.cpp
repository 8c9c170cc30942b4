// smsvexlor-cli mail --at and --resend-failed in processes of their own against smsvexlor-modem-sim.
#include "store/StoreLocation.h"
#include "support/CliRunner.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

#include <chrono>
#include <csignal>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>

namespace vexlor {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Steady = std::chrono::steady_clock;
using Wall = std::chrono::system_clock;

using test::WaitFor;

// "YYYY-MM-DD HH:MM:SS" of a moment, local time.
std::string LocalText(Wall::time_point moment) {
    const std::time_t seconds = Wall::to_time_t(moment);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

class MailScheduleCliTest : public ::testing::Test {
protected:
    MailScheduleCliTest() {
        m_env = {{"XDG_RUNTIME_DIR", m_dir.Path().string()},
                 {"XDG_CONFIG_HOME", m_dir.Path().string()},
                 {"HOME", m_dir.Path().string()}};
    }
    ~MailScheduleCliTest() override {
        if (m_sim) {
            m_sim->Signal(SIGTERM);
            m_sim->Wait();
        }
    }

    void StartSimulator(const std::string& scenario = "{}") {
        std::ofstream(m_dir / "scenario.json") << scenario;
        m_sim = std::make_unique<test::ChildProcess>(
            std::vector<std::string>{test::ModemSimProgram(), "--link", Modem(), "--scenario",
                                     (m_dir / "scenario.json").string(), "--log", SimLog().string()},
            m_env, m_dir.Path(), "sim");
        ASSERT_TRUE(WaitFor([this] { return fs::exists(Modem()); }));
    }

    std::string Modem() const { return (m_dir / "modem").string(); }
    fs::path SimLog() const { return m_dir / "sim.log"; }

    // The numbers of the SMS-SUBMITs the simulator took, in order.
    std::vector<std::string> Submitted() const {
        std::ifstream in(SimLog());
        std::vector<std::string> numbers;
        for (std::string line; std::getline(in, line);) {
            const auto entry = nlohmann::json::parse(line, nullptr, false);
            if (entry.is_object() && entry.contains("submit"))
                numbers.push_back(entry["submit"]["number"].get<std::string>());
        }
        return numbers;
    }

    std::map<std::string, int> Counts() const {
        std::map<std::string, int> counts;
        for (const std::string& number : Submitted())
            ++counts[number];
        return counts;
    }

    void ImportList(int numbers) {
        std::ofstream file(m_dir / "list.txt");
        for (int i = 1; i <= numbers; ++i)
            file << "7916000000" << i << ";name" << i << "\n";
        file.close();
        auto import = Start(
            {"list", "import", (m_dir / "list.txt").string(), "--name", "demo", "--text", "Hello, [№1]"},
            "import");
        ASSERT_EQ(import->Wait(), 0) << import->Err();
    }

    std::unique_ptr<test::ChildProcess> Start(std::vector<std::string> args, const std::string& tag) {
        args.insert(args.begin(), {"--data-dir", m_dir.Path().string()});
        return test::StartCli(args, m_env, m_dir.Path(), tag);
    }

    std::unique_ptr<test::ChildProcess> Mail(std::vector<std::string> more, const std::string& tag) {
        std::vector<std::string> args{"mail",  "--name",      "demo",    "--port",
                                      Modem(), "--no-report", "--pause", "0"};
        args.insert(args.end(), more.begin(), more.end());
        return Start(args, tag);
    }

    test::TempDir m_dir;
    std::map<std::string, std::string> m_env;
    std::unique_ptr<test::ChildProcess> m_sim;
};

TEST_F(MailScheduleCliTest, AtAFewSecondsAheadSendsNothingBeforeThatMoment) {
    StartSimulator();
    ImportList(2);
    // Whole seconds, as the option takes them.
    const auto at = std::chrono::time_point_cast<std::chrono::seconds>(Wall::now()) + std::chrono::seconds(6);
    auto mail = Mail({"--at", LocalText(at)}, "mail");

    ASSERT_TRUE(mail->WaitForOutput("Отложенный старт: рассылка начнется в ")) << mail->Output();
    ASSERT_TRUE(WaitFor([this] { return !Submitted().empty(); }, milliseconds(30000))) << mail->Output();
    const auto firstSend = Wall::now();
    EXPECT_GE(firstSend, at) << "a message went out before the start time";
    EXPECT_EQ(mail->Wait(), 0) << mail->Output();
    EXPECT_EQ(Submitted().size(), 2u);
}

TEST_F(MailScheduleCliTest, AtInThePastIsRefusedAndAWrongTimeIsAUsageError) {
    StartSimulator();
    ImportList(1);
    auto past = Mail({"--at", "2020-01-01 10:00"}, "past");
    EXPECT_EQ(past->Wait(), 1);
    EXPECT_NE(past->Err().find("Время начала рассылки 01.01.2020 10:00 уже прошло."), std::string::npos)
        << past->Err();
    auto wrong = Mail({"--at", "01.01.2030 10:00"}, "wrong");
    EXPECT_EQ(wrong->Wait(), 2);
    EXPECT_TRUE(Submitted().empty());
}

TEST_F(MailScheduleCliTest, ResendFailedSendsOnlyToTheNumbersTheLastMailingDidNotReach) {
    // The second number's three attempts are refused.
    StartSimulator(R"({"fail_sends": [{"send": 2}, {"send": 3}, {"send": 4}]})");
    ImportList(3);
    auto first = Mail({}, "first");
    ASSERT_EQ(first->Wait(), 0) << first->Output();
    // The simulator logs every message body it took, a refused one too.
    ASSERT_EQ(Counts(),
              (std::map<std::string, int>{{"79160000001", 1}, {"79160000002", 3}, {"79160000003", 1}}));

    auto resend = Mail({"--resend-failed"}, "resend");
    ASSERT_EQ(resend->Wait(), 0) << resend->Output();
    EXPECT_NE(resend->Out().find("Повтор неудачных из рассылки от "), std::string::npos) << resend->Out();
    EXPECT_EQ(Counts(),
              (std::map<std::string, int>{{"79160000001", 1}, {"79160000002", 4}, {"79160000003", 1}}));
    EXPECT_EQ(Submitted().back(), "79160000002");

    auto nothing = Mail({"--resend-failed"}, "nothing");
    EXPECT_EQ(nothing->Wait(), 1);
    EXPECT_NE(nothing->Err().find("нет номеров, которым не удалось отправить СМС"), std::string::npos)
        << nothing->Err();
    EXPECT_EQ(Submitted().size(), 6u);
}

} // namespace
} // namespace vexlor
