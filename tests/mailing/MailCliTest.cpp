// smsvexlor-cli mail in processes of its own against smsvexlor-modem-sim: exit status, a second process
// refused by the lock, Ctrl-C as Stop, a modem that disappears.
#include "lists/ListStorage.h"
#include "store/StoreLocation.h"
#include "support/SimulatedModemCli.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

namespace vexlor {
namespace {

using std::chrono::milliseconds;
using Steady = std::chrono::steady_clock;

using test::WaitFor;

// The list file of `count` numbers, each with a name: "7916000000" and its number's last digit first.
std::string Numbers(int count) {
    std::string lines;
    for (int i = 1; i <= count; ++i)
        lines += "7916000000" + std::to_string(i % 10) + std::to_string(i / 10) + ";name" +
                 std::to_string(i) + "\n";
    return lines;
}

class MailCliTest : public ::testing::Test, protected test::SimulatedModemCli {
protected:
    std::unique_ptr<test::ChildProcess> Mail(std::vector<std::string> more, const std::string& tag) {
        std::vector<std::string> args{"mail", "--name", "demo", "--port", Modem()};
        args.insert(args.end(), more.begin(), more.end());
        return StartCli(args, tag);
    }

    int Processed() { return QueryInt("select count(*) from NumberList where Processed<>0"); }
};

// With processedBefore the whole list is marked as done before the run; without modem nothing
// exists at the port's path. expectedOut needs to be only a part of the output.
struct ExitCase {
    const char* name;
    bool processedBefore;
    std::vector<std::string> flags;
    bool modem;
    int status;
    std::string expectedOut;
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const ExitCase& c, std::ostream* out) {
    *out << c.name;
}

// Adds the parameter here and not in MailCliTest, so the tests below can use that fixture without
// one.
class MailExitTest : public MailCliTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(MailExitTest, ZeroOnlyWhenTheRunReachedItsEnd) {
    const ExitCase& c = GetParam();
    if (c.modem)
        StartModem();
    ImportList(Numbers(2));
    if (c.processedBefore)
        Store().Execute("update NumberList set Processed=1");
    auto mail = Mail(c.flags, "mail");
    EXPECT_EQ(mail->Wait(), c.status) << mail->Out() << mail->Err();
    EXPECT_NE(mail->Out().find(c.expectedOut), std::string::npos) << mail->Out();
    EXPECT_FALSE(ListActiveByName(*std::make_unique<Database>(Store()), "demo"));
}

INSTANTIATE_TEST_SUITE_P(
    Mail, MailExitTest,
    ::testing::Values(ExitCase{"sent",
                               false,
                               {"--pause", "0", "--no-report"},
                               true,
                               0,
                               "Итог: Всего номеров: 2; Обработано: 2 (100%); Успешно отправлено: 2 (100%)"},
                      ExitCase{"processed_list_declined_without_restart",
                               true,
                               {"--pause", "0"},
                               true,
                               1,
                               "[Вопрос] Список полностью обработан. Начать рассылку заново? -> Нет"},
                      ExitCase{"processed_list_restarted",
                               true,
                               {"--pause", "0", "--restart", "--no-report"},
                               true,
                               0,
                               "Успешно отправлено: 2 (100%)"},
                      ExitCase{
                          "no_modem", false, {"--pause", "0"}, false, 1, "[Ошибка] Ошибка открытия порта."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MailCliTest, SecondProcessIsRefusedWhileTheFirstMailsAndCtrlCStopsTheFirst) {
    StartModem();
    ImportList(Numbers(3));
    auto first = Mail({"--pause", "30", "--no-report"}, "first");
    ASSERT_TRUE(WaitFor([this] { return SubmitCount() >= 1; }));
    // The modem's answer to the message comes within a second; then the first run sits in its pause.
    std::this_thread::sleep_for(milliseconds(1500));
    EXPECT_TRUE(ListActiveByName(*std::make_unique<Database>(Store()), "demo"));

    auto second = Mail({"--pause", "0", "--yes", "--continue"}, "second");
    EXPECT_EQ(second->Wait(), 1);
    EXPECT_NE(
        second->Out().find("[Внимание] Список \"demo\" нельзя использовать, т.к. по нему идет рассылка."),
        std::string::npos)
        << second->Out();
    EXPECT_NE(second->Err().find("нельзя использовать"), std::string::npos) << second->Err();

    first->Signal(SIGINT);
    EXPECT_EQ(first->Wait(), 3) << first->Err(); // the status of a stopped mailing
    EXPECT_NE(first->Out().find("Рассылка остановлена."), std::string::npos) << first->Out();
    EXPECT_EQ(SubmitCount(), 1) << "the second process sent nothing";
    EXPECT_EQ(Processed(), 1);
    EXPECT_FALSE(ListActiveByName(*std::make_unique<Database>(Store()), "demo"));
}

TEST_F(MailCliTest, ModemPulledMidRunStopsTheRunAtOnce) {
    StartModem();
    ImportList(Numbers(8));
    auto mail = Mail({"--pause", "1", "--no-report"}, "mail");
    ASSERT_TRUE(WaitFor([this] { return SubmitCount() >= 2; }));
    PullModem();
    const auto pulled = Steady::now();

    EXPECT_EQ(mail->Wait(), 0) << mail->Err();
    EXPECT_LT(Steady::now() - pulled, milliseconds(10000));
    EXPECT_NE(mail->Out().find("[Ошибка] Модем отключен от компьютера. Рассылка остановлена."),
              std::string::npos)
        << mail->Out();
    EXPECT_NE(mail->Out().find("Рассылка остановлена: модем отключен."), std::string::npos);
    // The number whose answer the modem could not give any more stays unprocessed.
    EXPECT_GE(Processed(), 1);
    EXPECT_LE(Processed(), 2);
}

} // namespace
} // namespace vexlor
