// The modem commands of smsvexlor-cli, run as programs against a simulated modem.
#include "base/InstanceSlots.h"
#include "support/ChannelFixture.h"
#include "support/CliRunner.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vexlor {
namespace {

namespace fs = std::filesystem;

// The exit code stays -1 until a program has run, a value no normal exit gives.
struct ProgramRun {
    int exitCode = -1;
    std::string output; // standard output, then standard error
};

// Gives every test a data directory of its own, so slots, logs and journals start out empty. The
// directory path is initialised from the temporary directory and must be declared after it.
class ModemCli : public ::testing::Test {
protected:
    // The arguments are written as on a command line.
    ProgramRun Cli(const std::string& arguments) {
        std::vector<std::string> argv{"--data-dir", dataDir.string()};
        for (std::string& word : test::SplitCommandLine(arguments))
            argv.push_back(std::move(word));
        const test::CliResult run = test::RunCli(argv);
        // Both streams are joined so that a test can search for a text without knowing where it
        // was printed; the order between the two is lost.
        return {run.exitStatus, run.out + run.err};
    }
    test::TempDir m_temp;
    const fs::path dataDir = m_temp.Path();
};

// The printed texts are looked for one by one, so neither their order nor other output matters.
struct CliCase {
    const char* name;
    std::string arguments; // after "modem", before "--port"
    int rssi;
    int exitCode;
    std::vector<std::string> printed;
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const CliCase& c, std::ostream* out) {
    *out << c.name;
}

class ModemCliCases : public ModemCli, public ::testing::WithParamInterface<CliCase> {};

TEST_P(ModemCliCases, PrintsWhatTheOperatorWouldSee) {
    sim::SimScenario scenario;
    scenario.rssi = GetParam().rssi;
    testing::SimulatedModem modem(scenario);
    const ProgramRun run = Cli("modem " + GetParam().arguments + " --port " + modem.Path());
    EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.output;
    for (const auto& text : GetParam().printed)
        EXPECT_NE(run.output.find(text), std::string::npos) << "missing: " << text << "\n" << run.output;
}

// The percentages follow from the rssi: 20 gives 66%, 8 gives 28% and 5 gives 19%. A weak signal
// makes "test" warn and exit with 1. "prepare" turns it into a question, which is answered No and
// ends with 1 unless --yes answers it with Yes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModemCliCases,
    ::testing::Values(
        CliCase{"TestPasses",
                "test",
                20,
                0,
                {"#1 Получить IMEI:", "#2 Проверить уровень сигнала:", "356938035643809",
                 "[Информация] Тест прошел успешно."}},
        CliCase{
            "TestWarnsOfWeakSignal",
            "test",
            5,
            1,
            {"[Внимание] Низкий уровень сигнала (19%). Рассылка и прием СМС может работать нестабильно."}},
        CliCase{"PrepareGivesImeiAndSignal",
                "prepare",
                20,
                0,
                {"Установить эхо команд", "IMEI: 356938035643809", "Сигнал: rssi 20, ber 0 (66%)"}},
        CliCase{"PrepareRefusesWeakSignal",
                "prepare",
                8,
                1,
                {"[Внимание] Низкий уровень сигнала (28%). Продолжить? -> Нет"}},
        CliCase{"PrepareAcceptsWeakSignalWhenTold",
                "prepare --yes",
                8,
                0,
                {"[Внимание] Низкий уровень сигнала (28%). Продолжить? -> Да", "IMEI: 356938035643809"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The fresh data directory has slot 0 free, so the log is gate_00.log. The last text shows that
// preparing goes as far as listing the stored messages.
TEST_F(ModemCli, PrepareWritesTheTrafficLog) {
    testing::SimulatedModem modem({});
    ASSERT_EQ(Cli("modem prepare --port " + modem.Path()).exitCode, 0);
    std::ifstream in(dataDir / "gate_00.log", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("[PR_R]: Установить эхо команд\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[GT_R]: 356938035643809\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[GT_R]: AT+CMGL=4\r"), std::string::npos) << log;
}

// Checking a modem must not lose what its SIM holds: each message goes to the received-message journal
// before it is deleted from the SIM.
TEST_F(ModemCli, PrepareStoresTheSimMessagesBeforeDeletingThem) {
    // The two messages are expected to read "ABCD" and "CBCD" in the journal, so each can be found
    // on its own and one stored twice would not pass for both.
    sim::SimScenario scenario;
    scenario.stored = {{1, 1, "07919730071111F1040B919700214365F70000421030214365800441E19008"},
                       {2, 0, "07919730071111F1040B919700214365F70000421030214365800443E19008"}};
    testing::SimulatedModem modem(scenario);
    const ProgramRun run = Cli("modem prepare --port " + modem.Path());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Сохранено СМС с SIM-карты: 2"), std::string::npos) << run.output;
    const auto commands = modem.Commands();
    // Guards the step back by three from the end below.
    ASSERT_GE(commands.size(), 3u);
    // One listing is followed by one deletion per message, by its index on the SIM, and nothing
    // comes after them.
    EXPECT_EQ(std::vector<std::string>(commands.end() - 3, commands.end()),
              (std::vector<std::string>{"AT+CMGL=4", "AT+CMGD=1", "AT+CMGD=2"}));

    // The journal is read by a separate run of the program, so the messages must have reached the
    // disk and not just the memory of the first run.
    const ProgramRun journal = Cli("journal received --full");
    ASSERT_EQ(journal.exitCode, 0) << journal.output;
    EXPECT_NE(journal.output.find("ABCD"), std::string::npos) << journal.output;
    EXPECT_NE(journal.output.find("CBCD"), std::string::npos) << journal.output;
    EXPECT_NE(journal.output.find("356938035643809"), std::string::npos) << journal.output;

    // A second look at the same modem finds the SIM empty and the journal unchanged.
    ASSERT_EQ(Cli("modem prepare --port " + modem.Path()).exitCode, 0);
    // Comparing the whole output also catches a message that was stored a second time.
    EXPECT_EQ(Cli("journal received --full").output, journal.output);
}

// The command is a copy of the program like any other: it takes a free slot and writes that slot's log.
TEST_F(ModemCli, PrepareClaimsASlotOfItsOwn) {
    fs::create_directories(dataDir / "Local Tables");
    // Holds slot 0 for as long as this variable lives, so it has to stay in scope while the
    // command runs; the command then finds slot 1 and writes gate_01.log.
    auto other = InstanceSlots(dataDir / "Local Tables").CheckFreeMutex(0);
    ASSERT_TRUE(other.has_value());
    testing::SimulatedModem modem({});
    ASSERT_EQ(Cli("modem prepare --port " + modem.Path()).exitCode, 0);
    EXPECT_FALSE(fs::exists(dataDir / "gate_00.log")) << "the log of the copy in slot 0 was written";
    std::ifstream in(dataDir / "gate_01.log", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("[PR_R]: Установить эхо команд\r\n"), std::string::npos) << log;
}

// A modem that has just been switched on refuses the first commands; the preparation waits for it.
TEST_F(ModemCli, PrepareWaitsForAStartingModem) {
    sim::SimScenario scenario;
    // Two refusals stay within the five tries named in the expected line. The first one causes the
    // announced second try, one second later.
    scenario.refuseFirst = 2;
    testing::SimulatedModem modem(scenario);
    const ProgramRun run = Cli("modem prepare --port " + modem.Path());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Модем не готов: ERROR на ATE1, повтор 2 из 5 через 1 с"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("IMEI: 356938035643809"), std::string::npos) << run.output;
}

// Both commands have to print the system's cause as well as the operator's message. The search
// covers just the start of that message, so further advice after it does not matter.
TEST_F(ModemCli, MissingPortIsRefusedWithItsCause) {
    for (const char* command : {"test", "prepare"}) {
        const ProgramRun run = Cli(std::string("modem ") + command + " --port /dev/vexlor-no-such-modem");
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find("open error: 2 (No such file or directory) - ENOENT: no such port (a modem "
                                  "unplugged, or a name mistyped)"),
                  std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("[Ошибка] Ошибка открытия порта."), std::string::npos) << run.output;
    }
}

// The simulator as its own program: a scenario file, the link it creates and the JSON log it keeps.
TEST_F(ModemCli, SimulatorProgramServesTheCommandLine) {
    const fs::path link = dataDir / "modem";
    const fs::path scenario = dataDir / "scenario.json";
    const fs::path log = dataDir / "sim.jsonl";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the simulator reads it.
    std::ofstream(scenario) << R"({"rssi": 25, "ber": 1, "imei": "861234567890123", "noise": ["^RSSI:25"]})";
    test::ChildProcess sim({test::ModemSimProgram(), "--link", link.string(), "--scenario", scenario.string(),
                            "--log", log.string()},
                           {}, dataDir, "sim");
    // The link appears once the simulator is ready, and polling allows it 200 times 10 ms, about
    // two seconds. Without the wait the command could meet a missing port.
    for (int i = 0; i < 200 && !fs::is_symlink(link); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::is_symlink(link));

    const ProgramRun run = Cli("modem prepare --port " + link.string());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("IMEI: 861234567890123"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Сигнал: rssi 25, ber 1 (81%)"), std::string::npos) << run.output;

    // The simulator has to treat the signal as a normal end, with exit code 0. Its log is read
    // after Wait, when nothing more can be added.
    sim.Signal(SIGTERM);
    EXPECT_EQ(sim.Wait(), 0) << sim.Err();
    // symlink_status looks at the link itself. Following it would report a leftover link as
    // absent, because the terminal it points to is already gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << "the link outlived the simulator";
    std::ifstream in(log);
    std::string line;
    std::vector<std::string> commands;
    // The log has one JSON object per line; entries without a command are skipped.
    while (std::getline(in, line)) {
        const auto entry = nlohmann::json::parse(line);
        if (entry.contains("command"))
            commands.push_back(entry["command"]);
    }
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), "ATE1");
    // The scenario stores no messages, so no deletion follows the listing.
    EXPECT_EQ(commands.back(), "AT+CMGL=4");
}

} // namespace
} // namespace vexlor
