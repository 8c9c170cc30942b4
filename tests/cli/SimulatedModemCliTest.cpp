// Trying the program without hardware: `--simulated-modem` runs a whole mailing with delivery reports
// and a reception against the bundled simulator, and leaves nothing of the simulator behind.
#include "support/SimulatedModemCli.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

namespace vexlor {
namespace {

using ::testing::HasSubstr;

class SimulatedModemCli : public ::testing::Test, protected test::SimulatedModemCli {
protected:
    void SetUp() override {
        ImportList("79161234567;Анна\n79262345678;Борис\n", "Клиенты", "Здравствуйте, [№1]!");
    }
    // The simulator's session folders go to the runtime folder.
    int SessionFolders() const {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(Dir()))
            count += entry.path().filename().string().rfind("smsvexlor-sim-", 0) == 0;
        return count;
    }

    // Processes whose command line names `text`.
    static int ProcessesNaming(const std::string& text) {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            // Entries of /proc that are not processes, and processes that have just ended, have no
            // readable cmdline; they yield an empty string and are not counted.
            std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
            const std::string args((std::istreambuf_iterator<char>(cmdline)),
                                   std::istreambuf_iterator<char>());
            count += args.find(text) != std::string::npos;
        }
        return count;
    }
};

TEST_F(SimulatedModemCli, MailsAListWithReportsAndReceivesTheGreeting) {
    const auto mailed = RunCli({"mail", "--name", "Клиенты", "--simulated-modem", "--yes", "--report",
                                "--wait", "1", "--pause", "0"});
    ASSERT_EQ(mailed.exitStatus, 0) << mailed.err;
    EXPECT_THAT(mailed.out, HasSubstr("Модем-имитатор: "));
    EXPECT_THAT(mailed.out,
                HasSubstr("Итог: Всего номеров: 2; Обработано: 2 (100%); Успешно отправлено: 2 (100%); "
                          "Получено отчетов о доставке: 2 (100%)"));
    EXPECT_EQ(SessionFolders(), 0) << "the simulator and its folder go when the run ends";

    const auto received = RunCli({"receive", "--simulated-modem", "--yes", "--seconds", "6"});
    ASSERT_EQ(received.exitStatus, 0) << received.err;
    EXPECT_THAT(received.out, HasSubstr("Привет! Это входящее СМС от модема-имитатора SMS Vexlor."));

    const auto journal = RunCli({"journal", "sent"});
    EXPECT_THAT(journal.out, HasSubstr("Здравствуйте, Борис!"));
    EXPECT_THAT(journal.out, HasSubstr("Доставлено"));
    EXPECT_EQ(SessionFolders(), 0);
}

TEST_F(SimulatedModemCli, AKilledProgramTakesItsSimulatorAlongAndTheNextSessionClearsItsFolder) {
    auto receiving = StartCli({"receive", "--simulated-modem", "--yes", "--seconds", "60"}, "receive");
    ASSERT_TRUE(receiving->WaitForOutput("Модем-имитатор: ")) << receiving->Output();
    ASSERT_EQ(SessionFolders(), 1);
    const std::string sessionMarker = (Dir() / "smsvexlor-sim-").string();
    ASSERT_EQ(ProcessesNaming(sessionMarker), 1) << "the simulator runs for the session";

    receiving->Signal(SIGKILL);
    receiving->Wait();
    for (int i = 0; i < 500 && ProcessesNaming(sessionMarker) > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ProcessesNaming(sessionMarker), 0) << "the simulator ends with the program that started it";
    EXPECT_EQ(SessionFolders(), 1) << "nobody was left to remove the folder";

    const auto next = RunCli({"receive", "--simulated-modem", "--yes", "--seconds", "1"});
    ASSERT_EQ(next.exitStatus, 0) << next.err;
    EXPECT_EQ(SessionFolders(), 0) << "the abandoned folder goes with the next session's own";
}

TEST_F(SimulatedModemCli, ExcludesAPortGivenByHand) {
    const auto refused = RunCli({"mail", "--name", "Клиенты", "--simulated-modem", "--port", "ttyUSB0"});
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_THAT(refused.err, HasSubstr("--port нельзя указывать вместе с --simulated-modem"));
}

} // namespace
} // namespace vexlor
