// smsvexlor-cli receive, run as a program against the simulator (as its own program and in-process).
#include "reception/ReceptionFixture.h"
#include "store/StoreLocation.h"
#include "support/SimulatedModemCli.h"

#include <algorithm>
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
using testing::PartPdu;
using testing::SinglePdu;

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, so a check on a
// missing log fails at its find.
std::string ReadWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the program as a child process. The tests judge it by what can be seen from outside: exit
// status, printed text, stored rows, the traffic log and what is left in the simulator's memory.
class ReceiveCli : public ::testing::Test, protected test::SimulatedModemCli {
protected:
    // Puts the receive command in front, so a test lists only the options that follow it.
    std::unique_ptr<test::ChildProcess> Receive(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv{"receive"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return StartCli(argv, "receive");
    }

    // Opens the database for each call, so rows stored by a program that has since ended are seen.
    // The order is that of the time carried in the PDU, not of arrival: the second half of a
    // message arrives first below and is still listed last.
    std::vector<std::string> StoredTexts() {
        Database db = Store();
        std::vector<std::string> texts;
        Statement query = db.Prepare("SELECT TextSMS FROM ReceivedSMS ORDER BY ReceiveTimeSC");
        while (query.Step())
            texts.push_back(query.Text("TextSMS"));
        return texts;
    }
};

TEST_F(ReceiveCli, RunsForTheGivenSecondsAndPrintsEveryStoredMessage) {
    // A message waits on the SIM; a single one and the two parts of another come in while reception runs.
    const nlohmann::json scenario{
        {"stored", {{{"index", 1}, {"stat", 0}, {"pdu", SinglePdu("from the SIM")}}}},
        {"incoming",
         {{{"pdu", SinglePdu("while on", 5)}, {"after_command", "AT+CMGD"}, {"delay_ms", 200}},
          {{"pdu", PartPdu("second half", 2, 2)}, {"after_command", "AT+CMGD"}, {"delay_ms", 400}},
          {{"pdu", PartPdu("first half, ", 1, 2)}, {"after_command", "AT+CMGD"}, {"delay_ms", 600}}}}};
    // The three incoming messages are tied to the deletion command, so they come after the message
    // from the SIM has been handled. Part 2 comes at 400 ms and part 1 at 600 ms: joining has to
    // go by part number.
    StartModem(scenario);
    auto cli = Receive({"--port", Modem(), "--seconds", "3"});
    // A steady clock, so a change of the system time during the run cannot falsify the measured
    // span. Only an early end is a failure here.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(cli->Wait(), 0) << cli->Output();
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));

    const std::string output = cli->Output();
    // The leading tabs and the closing line break hold each text to a whole printed line, so a
    // longer text with the same beginning would not pass.
    for (const char* text :
         {"Прием СМС включен: ", "\t7-916-123-45-67\tfrom the SIM\n", "\t7-916-123-45-67\twhile on\n",
          "\t7-916-123-45-67\tfirst half, second half\n", "====== Конец приема СМС ======", "Принято СМС: 3"})
        EXPECT_NE(output.find(text), std::string::npos) << "missing: " << text << "\n" << output;
    // The text "first half, " has 12 characters, so the first "second half" line ending must lie
    // 12 past the start of the joined text. A part printed by itself would be found at another
    // place.
    EXPECT_EQ(output.find("second half\n"), output.find("first half, second half\n") + 12)
        << "a part is printed only as a whole message\n"
        << output;
    // Four rows for three messages: the joined text stands at the time of part 1, and the row of
    // part 2 stays beside it. Only the printed count leaves the part out.
    EXPECT_EQ(StoredTexts(), (std::vector<std::string>{"from the SIM", "while on", "first half, second half",
                                                       "second half"}));
    EXPECT_NE(ReadWhole(DataDir() / "gate_00.log").find("[GT_R]: AT+CMGD=1\r"), std::string::npos);

    EXPECT_EQ(StopModem(), 0);
}

// The port is given by the INI file alone, and the line that announces the start must name that
// same port.
TEST_F(ReceiveCli, PortComesFromTheSettingsWhenNotGiven) {
    StartModem();
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the program starts.
    std::ofstream(Dir() / "config" / "SMS Vexlor.ini") << "[General]\nCOMPort=" << Modem() << "\n";
    auto cli = Receive({"--seconds", "1"});
    EXPECT_EQ(cli->Wait(), 0) << cli->Output();
    EXPECT_NE(cli->Output().find("Прием СМС включен: " + Modem()), std::string::npos) << cli->Output();
}

// Ways the reception cannot start: exit status 1 with the reason.
struct RefusalCase {
    // Also becomes the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    std::vector<std::string> arguments; // "LINK" stands for the simulator's link
    nlohmann::json scenario;
    // Must be the end of a printed line: the test looks for it with a line break added.
    std::string reason;
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class ReceiveRefusals : public ReceiveCli, public ::testing::WithParamInterface<RefusalCase> {};

// The simulator runs in each case, even where the arguments do not lead to it, so a refusal comes
// from the arguments or the scenario and not from a modem that is absent.
TEST_P(ReceiveRefusals, ExitWithTheReason) {
    StartModem(GetParam().scenario);
    // A copy, because the parameter is const and the link's path is known only once the simulator
    // has started.
    std::vector<std::string> arguments = GetParam().arguments;
    for (auto& a : arguments)
        if (a == "LINK")
            a = Modem();
    auto cli = Receive(arguments);
    EXPECT_EQ(cli->Wait(), 1) << cli->Output();
    EXPECT_NE(cli->Output().find(GetParam().reason + "\n"), std::string::npos) << cli->Output();
    EXPECT_EQ(cli->Output().find("Прием СМС включен"), std::string::npos) << cli->Output();
}

// In the weak signal case the question itself is the expected reason: the run ends with status 1
// and reception does not start.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiveRefusals,
    ::testing::Values(
        RefusalCase{"MissingPort",
                    {"--port", "/dev/vexlor-no-such-modem", "--seconds", "1"},
                    nlohmann::json::object(),
                    "Ошибка открытия порта."},
        RefusalCase{"NoPortAnywhere",
                    {"--seconds", "1"},
                    nlohmann::json::object(),
                    "Не выбран порт модема: укажите --port или задайте его командой smsvexlor-cli config set "
                    "COMPort ПОРТ."},
        RefusalCase{"WeakSignalDeclined",
                    {"--port", "LINK", "--seconds", "1"},
                    {{"rssi", 5}},
                    "Низкий уровень сигнала (19%). Продолжить?"},
        RefusalCase{
            "NoImei", {"--port", "LINK", "--seconds", "1"}, {{"imei", ""}}, "Не могу получить IMEI."}),
    [](const auto& info) { return std::string(info.param.name); });

// No --seconds is given, so the signal is what ends each run. The rounds share one database, and
// the count of 1 at the end covers the current run alone.
TEST_F(ReceiveCli, StopSignalStopsCleanlyAndKeepsWhatArrived) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // Declared before the program's process object, so it is destroyed after it and the device
        // outlives the run.
        testing::SimulatedModem modem({});
        auto cli = Receive({"--port", modem.Path()});
        ASSERT_TRUE(cli->WaitForOutput("Прием СМС включен")) << cli->Output();
        // The output file of the previous round is there until the program starts: a text of its own
        // per round ("1" is a prefix of "15").
        const std::string text = "before the stop <" + std::to_string(signal) + ">";
        modem.Sim().InjectIncoming(SinglePdu(text));
        ASSERT_TRUE(cli->WaitForOutput(text));
        // Sent only after the text was printed: otherwise the message might still be on its way
        // and the final count of 1 would depend on timing.
        cli->Signal(signal);
        EXPECT_EQ(cli->Wait(), 0) << cli->Output();
        EXPECT_NE(cli->Output().find("====== Конец приема СМС ======\nПринято СМС: 1\n"), std::string::npos)
            << cli->Output();
    }
}

// A program killed outright runs no exit step: what arrived after its last read, and while no program ran,
// waits in the SIM for the next start, and nothing it had stored comes twice.
TEST_F(ReceiveCli, KilledReceptionLosesNothingAndStoresNothingTwice) {
    testing::SimulatedModem modem({});
    auto first = Receive({"--port", modem.Path()});
    ASSERT_TRUE(first->WaitForOutput("Прием СМС включен")) << first->Output();
    std::vector<std::string> sent;
    // The text takes the count before the push and the minute the count after it: the first
    // message is "message 0" at 10:01. Each therefore has a text and a time of its own.
    const auto arrive = [&](int count) {
        for (int i = 0; i < count; ++i) {
            sent.push_back("message " + std::to_string(sent.size()));
            modem.Sim().InjectIncoming(SinglePdu(sent.back(), static_cast<int>(sent.size())));
        }
    };
    arrive(3);
    ASSERT_TRUE(first->WaitForOutput("message 2")) << first->Output();
    // Nothing is awaited between these four and the kill, so any number of them may have been read
    // or stored. The final check holds in each case.
    arrive(4);
    first->Signal(SIGKILL);
    // The status is ignored, as a killed process has no exit status of its own. Waiting makes sure
    // it is gone before the last three messages arrive.
    first->Wait();
    arrive(3);

    auto second = Receive({"--port", modem.Path(), "--seconds", "2"});
    EXPECT_EQ(second->Wait(), 0) << second->Output();
    std::vector<std::string> stored = StoredTexts();
    // Only the content matters, not the order. Sorted lists still show a text that is lost or
    // stored twice, which a set would hide.
    std::sort(stored.begin(), stored.end());
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(stored, sent);
    EXPECT_TRUE(modem.Sim().StoredIndexes().empty()) << "every stored message deleted from the SIM";
}

// A database that refuses the first message: one line, the message left on the SIM for the next start.
TEST_F(ReceiveCli, RefusedWriteEndsWithOneLineAndLeavesTheMessageOnTheSim) {
    sim::SimScenario scenario;
    scenario.stored = {{1, 0, SinglePdu("kept for later")}};
    testing::SimulatedModem modem(scenario);
    const fs::path file = DataDir() / "Local Tables" / "vexlor.sqlite3";
    // The trigger needs an existing table, so the store is opened here, ahead of the program, at
    // the path the program will use. It makes each insert into ReceivedSMS fail.
    OpenStore(file).Execute("CREATE TRIGGER refuse BEFORE INSERT ON ReceivedSMS "
                            "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");

    auto refused = Receive({"--port", modem.Path(), "--seconds", "1"});
    EXPECT_EQ(refused->Wait(), 1) << refused->Output();
    const std::string output = refused->Output();
    const std::string error = refused->Err();
    // One line break in the error stream means one line, however many steps failed after the
    // refused write.
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    EXPECT_EQ(error.rfind("Ошибка базы данных: ", 0), 0u) << error;
    EXPECT_NE(error.find(kReceptionRefusedWriteText), std::string::npos) << error;
    EXPECT_EQ(output.find("database or disk"), std::string::npos) << "SQLite's text goes to the log\n"
                                                                  << output;
    EXPECT_NE(ReadWhole(DataDir() / "gate_00.log").find("database or disk is full"), std::string::npos);
    EXPECT_EQ(modem.Sim().StoredIndexes(), std::vector<int>{1});

    // With the trigger gone the same message must be stored from slot 1, which shows that the
    // refused run had not deleted it.
    OpenStore(file).Execute("DROP TRIGGER refuse");
    auto next = Receive({"--port", modem.Path(), "--seconds", "1"});
    EXPECT_EQ(next->Wait(), 0) << next->Output();
    EXPECT_EQ(StoredTexts(), std::vector<std::string>{"kept for later"});
    EXPECT_TRUE(modem.Sim().StoredIndexes().empty());
}

TEST_F(ReceiveCli, VanishedDeviceEndsTheRunWithItsReason) {
    auto modem = std::make_unique<testing::SimulatedModem>(sim::SimScenario{});
    // Thirty seconds is far longer than the test needs, so the end of the run comes from the lost
    // device.
    auto cli = Receive({"--port", modem->Path(), "--seconds", "30"});
    ASSERT_TRUE(cli->WaitForOutput("Прием СМС включен")) << cli->Output();
    // Destroying the simulator closes its side of the pseudo-terminal, and the program's next read
    // fails with error 5.
    modem = nullptr;
    EXPECT_EQ(cli->Wait(), 1) << cli->Output();
    const std::string output = cli->Output();
    EXPECT_NE(output.find("read error: 5 (Input/output error)"), std::string::npos) << output;
    EXPECT_NE(output.find(std::string("[Ошибка] ") + kDeviceLostText), std::string::npos) << output;
    // The second search starts one character after the first hit, so finding nothing means a
    // single report.
    EXPECT_EQ(output.find("read error", output.find("read error") + 1), std::string::npos)
        << "the lost device is reported once\n"
        << output;
}

} // namespace
} // namespace vexlor
