// smsvexlor-cli mail --at and --resend-failed in processes of their own against smsvexlor-modem-sim.
#include "support/SimulatedModemCli.h"

#include <chrono>
#include <csignal>
#include <ctime>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>

namespace vexlor {
namespace {

using std::chrono::milliseconds;
using Steady = std::chrono::steady_clock;
using Wall = std::chrono::system_clock;

using test::WaitFor;

// "YYYY-MM-DD HH:MM:SS" of a moment, local time.
std::string LocalText(Wall::time_point moment) {
    // The text carries no time zone, so it names the same moment again only for a reader using
    // this machine's local zone.
    const std::time_t seconds = Wall::to_time_t(moment);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// The list file of `count` numbers, each with a name.
std::string Numbers(int count) {
    // The prefix has ten digits, so counts up to 9 give eleven-digit numbers. A count of 2 gives
    // "79160000001;name1" and "79160000002;name2".
    std::string lines;
    for (int i = 1; i <= count; ++i)
        lines += "7916000000" + std::to_string(i) + ";name" + std::to_string(i) + "\n";
    return lines;
}

// The tests follow one order: start the modem, import the list, then launch the command line
// program and judge it by its exit code, its output and what the modem took.
class MailScheduleCliTest : public ::testing::Test, protected test::SimulatedModemCli {
protected:
    // A number that was not submitted gets no key, so comparing the whole map also shows that no
    // unexpected number was sent to.
    std::map<std::string, int> Counts() const {
        std::map<std::string, int> counts;
        for (const std::string& number : SubmittedNumbers())
            ++counts[number];
        return counts;
    }

    // Returns while the process is still running. The caller can watch its output and the modem
    // meanwhile, and has to call Wait for the exit code.
    std::unique_ptr<test::ChildProcess> Mail(std::vector<std::string> more, const std::string& tag) {
        std::vector<std::string> args{"mail",  "--name",      "demo",    "--port",
                                      Modem(), "--no-report", "--pause", "0"};
        args.insert(args.end(), more.begin(), more.end());
        return StartCli(args, tag);
    }
};

TEST_F(MailScheduleCliTest, AtAFewSecondsAheadSendsNothingBeforeThatMoment) {
    StartModem();
    ImportList(Numbers(2));
    // Whole seconds, as the option takes them.
    const auto at = std::chrono::time_point_cast<std::chrono::seconds>(Wall::now()) + std::chrono::seconds(6);
    auto mail = Mail({"--at", LocalText(at)}, "mail");

    // The announcement is awaited first, so the run is known to be in its countdown before the
    // test starts looking for submissions.
    ASSERT_TRUE(mail->WaitForOutput("Отложенный старт: рассылка начнется в ")) << mail->Output();
    ASSERT_TRUE(WaitFor([this] { return !SubmittedNumbers().empty(); }, milliseconds(30000)))
        << mail->Output();
    // Read as soon as polling sees a submission. A run that ignored the option would send straight
    // after launch, seconds before `at`, and fail the comparison.
    const auto firstSend = Wall::now();
    EXPECT_GE(firstSend, at) << "a message went out before the start time";
    EXPECT_EQ(mail->Wait(), 0) << mail->Output();
    EXPECT_EQ(SubmittedNumbers().size(), 2u);
}

// The exit code tells the two refusals apart: 1 for a well-formed time that has passed, 2 for text
// in the wrong form. The wrong text names a moment in 2030, so only its form can be the reason.
TEST_F(MailScheduleCliTest, AtInThePastIsRefusedAndAWrongTimeIsAUsageError) {
    StartModem();
    ImportList(Numbers(1));
    auto past = Mail({"--at", "2020-01-01 10:00"}, "past");
    EXPECT_EQ(past->Wait(), 1);
    EXPECT_NE(past->Err().find("Время начала рассылки 01.01.2020 10:00 уже прошло."), std::string::npos)
        << past->Err();
    auto wrong = Mail({"--at", "01.01.2030 10:00"}, "wrong");
    EXPECT_EQ(wrong->Wait(), 2);
    EXPECT_TRUE(SubmittedNumbers().empty());
}

TEST_F(MailScheduleCliTest, ResendFailedSendsOnlyToTheNumbersTheLastMailingDidNotReach) {
    // The second number's three attempts are refused.
    StartModem(nlohmann::json::parse(R"({"fail_sends": [{"send": 2}, {"send": 3}, {"send": 4}]})"));
    // Send 1 is the first number, sends 2 to 4 are the three refused attempts at the second, and
    // send 5 is the third number, so one refused number does not end the mailing.
    ImportList(Numbers(3));
    auto first = Mail({}, "first");
    ASSERT_EQ(first->Wait(), 0) << first->Output();
    // The simulator logs every message body it took, a refused one too.
    ASSERT_EQ(Counts(),
              (std::map<std::string, int>{{"79160000001", 1}, {"79160000002", 3}, {"79160000003", 1}}));

    // This run adds a single submission, the sixth, which the simulator accepts because its
    // refusals cover sends 2 to 4 only.
    auto resend = Mail({"--resend-failed"}, "resend");
    ASSERT_EQ(resend->Wait(), 0) << resend->Output();
    EXPECT_NE(resend->Out().find("Повтор неудачных из рассылки от "), std::string::npos) << resend->Out();
    EXPECT_EQ(Counts(),
              (std::map<std::string, int>{{"79160000001", 1}, {"79160000002", 4}, {"79160000003", 1}}));
    EXPECT_EQ(SubmittedNumbers().back(), "79160000002");

    // The last mailing is now the resend itself, and it reached its only number, so there is
    // nothing left to repeat and the total stays at six.
    auto nothing = Mail({"--resend-failed"}, "nothing");
    EXPECT_EQ(nothing->Wait(), 1);
    EXPECT_NE(nothing->Err().find("нет номеров, которым не удалось отправить СМС"), std::string::npos)
        << nothing->Err();
    EXPECT_EQ(SubmittedNumbers().size(), 6u);
}

} // namespace
} // namespace vexlor
