// Commands run on events: once per stored message, report and mailing end, with the event on standard
// input and in the environment, never through a shell, never holding up the modem.
#include "cli/AutomationFixture.h"
#include "modem-sim/SimDeliver.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <regex>
#include <set>
#include <sys/stat.h>

namespace vexlor::test {
namespace {

using ::testing::HasSubstr;

// Moscow keeps +03:00 all year.
const std::map<std::string, std::string> kMoscow{{"TZ", "Europe/Moscow"}};
// Matches a local time with optional milliseconds. The fixed +03:00 makes a time in UTC or in the
// machine's own zone fail, provided the command runs with kMoscow.
const std::regex kLocalTime(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3})?\+03:00)");

// Quotes, a command substitution, a line break and Cyrillic, within one SMS (70 characters).
const std::string kTrickyText = "Кто \"ты\"? 'Я' $(touch /tmp/vexlor-inj) `id` $HOME\nЁж";

// Adds a recorder script to the command-line fixture. Tests pass Recorder() as an event's command,
// and Records() then turns the files left by each run back into what the command received.
class EventCommands : public AutomationCli {
protected:
    void SetUp() override {
        AutomationCli::SetUp();
        // A folder with a blank in its name, as the command line must keep it one argument.
        m_records = Dir() / "записи событий";
        std::filesystem::create_directories(m_records);
        m_script = Dir() / "record event.sh";
        // Each run writes three files with one stem: standard input, SMS_TEXT and the sorted SMS_
        // variables. The stem is the time in nanoseconds plus the process id, so runs don't
        // overwrite each other and sorting by name gives their order. The first argument is the
        // folder, the optional second one the exit status; the number of arguments goes to
        // standard error.
        std::ofstream(m_script) << "#!/bin/sh\n"
                                   "f=\"$1/$(date +%s%N)-$$\"\n"
                                   "cat > \"$f.json\"\n"
                                   "printf '%s' \"$SMS_TEXT\" > \"$f.text\"\n"
                                   "env | grep '^SMS_' | sort > \"$f.env\"\n"
                                   "echo \"записано $#\" >&2\n"
                                   "exit ${2:-0}\n";
        // A file written through a stream has no execute permission, and the script is started
        // directly.
        chmod(m_script.c_str(), 0755);
    }
    // The command line of the recorder, quoted as a user writes it.
    std::string Recorder(const std::string& exitStatus = "") const {
        // Both paths contain a blank, and each gets a different kind of quote, so the splitting of
        // the command line is tested with single and double ones.
        return "'" + m_script.string() + "' \"" + m_records.string() + "\"" +
               (exitStatus.empty() ? "" : " " + exitStatus);
    }
    struct Record {
        nlohmann::json input;
        std::string text;
        std::string environment;
    };
    // Every run of the recorder, in the order they ran.
    std::vector<Record> Records() const {
        // The three files of a run share a stem, which the set reduces to one entry while sorting
        // the runs by time.
        std::set<std::string> stems;
        for (const auto& entry : std::filesystem::directory_iterator(m_records))
            stems.insert((m_records / entry.path().stem()).string());
        std::vector<Record> records;
        for (const std::string& stem : stems) {
            const std::string json = Read(stem + ".json");
            // With exceptions turned off, bad input gives a discarded value that is not an object,
            // so the check below fails and shows the raw text.
            const auto input = nlohmann::json::parse(json, nullptr, false);
            EXPECT_TRUE(input.is_object()) << json;
            EXPECT_EQ(std::count(json.begin(), json.end(), '\n'), 1) << "one JSON object, one line";
            records.push_back({input, Read(stem + ".text"), Read(stem + ".env")});
        }
        return records;
    }
    // With no other number chosen, the program's log is gate_00.log in the data folder.
    std::string TrafficLog() const { return Read(DataDir() / "gate_00.log"); }
    static nlohmann::json Incoming(const std::string& number, const std::string& text, int atMs) {
        return {{"pdu", sim::BuildDeliver(number, text, std::time(nullptr))}, {"at_ms", atMs}};
    }

    std::filesystem::path m_records;
    std::filesystem::path m_script;
};

TEST_F(EventCommands, ReceiveRunsTheCommandOncePerStoredMessageWithTheExactText) {
    // A file left by an earlier run would make the check at the end fail for no reason.
    std::filesystem::remove("/tmp/vexlor-inj");
    StartModem({{"incoming", nlohmann::json::array({Incoming("+79161234567", kTrickyText, 300),
                                                    Incoming("+79262345678", "Второе", 600)})}});
    const auto received =
        RunCli({"receive", "--port", Port(), "--seconds", "4", "--on-receive", Recorder()}, kMoscow);
    ASSERT_EQ(received.exitStatus, 0) << received.err;
    EXPECT_THAT(received.out, HasSubstr("Принято СМС: 2"));

    const auto records = Records();
    // An assertion that ends the test, as the records are indexed right below.
    ASSERT_EQ(records.size(), 2u) << "once per stored message";
    const Record& tricky = records[0];
    EXPECT_EQ(tricky.text, kTrickyText) << "SMS_TEXT is the text, byte for byte";
    EXPECT_EQ(tricky.input["text"], kTrickyText);
    EXPECT_EQ(tricky.input["event"], "receive");
    EXPECT_EQ(tricky.input["number"], "+79161234567");
    EXPECT_EQ(tricky.input["parts"], 1);
    EXPECT_TRUE(std::regex_match(tricky.input["received_time"].get<std::string>(), kLocalTime));
    EXPECT_THAT(tricky.environment, HasSubstr("SMS_FROM=+79161234567\n"));
    EXPECT_THAT(tricky.environment, HasSubstr("SMS_PARTS=1\n"));
    EXPECT_THAT(tricky.environment, HasSubstr("SMS_IMEI=356938035643809\n"));
    EXPECT_THAT(tricky.environment,
                HasSubstr("SMS_TIME=" + tricky.input["received_time"].get<std::string>()));
    EXPECT_EQ(records[1].text, "Второе");
    EXPECT_FALSE(std::filesystem::exists("/tmp/vexlor-inj")) << "no shell ever saw the text";

    // The runs are in the traffic log with their status and the first line of their error output.
    const std::string log = TrafficLog();
    // The 1 is the recorder's argument count: had the folder's name been split at its blank, it
    // would be 2.
    EXPECT_THAT(log, HasSubstr("Команда при получении СМС \"" + m_script.string() +
                               "\": код завершения 0; stderr: записано 1"));
}

// Three ways for a command to go wrong: running too long, ending with an error and not existing.
// In each one receive must still end with status 0.
TEST_F(EventCommands, AFailingOrSlowCommandLosesNoMessageAndAMissingOneIsSaid) {
    StartModem({{"incoming", nlohmann::json::array({Incoming("+79161234567", "Раз", 300),
                                                    Incoming("+79161234567", "Два", 600)})}});
    // The command would sleep for 30 seconds but may run for 1, so it is cut off for both messages
    // within the 3 seconds of receiving.
    const auto slow = RunCli({"receive", "--port", Port(), "--seconds", "3", "--on-receive",
                              "sh -c 'sleep 30'", "--command-timeout", "1"});
    ASSERT_EQ(slow.exitStatus, 0) << slow.err;
    EXPECT_THAT(slow.out, HasSubstr("Принято СМС: 2"));
    const std::string log = TrafficLog();
    // Counts how often the timeout note occurs; one per message shows that the first cut-off
    // didn't keep the second command from running.
    std::size_t timedOut = 0;
    for (std::size_t at = log.find("прервана по истечении времени"); at != std::string::npos;
         at = log.find("прервана по истечении времени", at + 1))
        ++timedOut;
    EXPECT_EQ(timedOut, 2u) << log;
    // The JSON output has one line per message, so two line feeds mean two stored messages.
    const auto journal = RunCli({"journal", "received", "--json"});
    EXPECT_EQ(std::count(journal.out.begin(), journal.out.end(), '\n'), 2) << "both messages are stored";

    StopModem();
    StartModem({{"incoming", nlohmann::json::array({Incoming("+79161234567", "Три", 300)})}});
    const auto failing =
        RunCli({"receive", "--port", Port(), "--seconds", "3", "--on-receive", Recorder("5")});
    ASSERT_EQ(failing.exitStatus, 0) << failing.err;
    // Recorder("5") passes the folder and the status, hence two arguments, and the script ends
    // with that 5.
    EXPECT_THAT(TrafficLog(), HasSubstr("\": код завершения 5; stderr: записано 2"));
    StopModem();

    StartModem({{"incoming", nlohmann::json::array({Incoming("+79161234567", "Четыре", 300)})}});
    // The warning names the program alone, without its --flag, and the message is counted as
    // received all the same.
    const auto missing =
        RunCli({"receive", "--port", Port(), "--seconds", "3", "--on-receive", "/no/such/program --flag"});
    ASSERT_EQ(missing.exitStatus, 0) << missing.err;
    EXPECT_THAT(missing.err, HasSubstr("Не удалось запустить команду \"/no/such/program\""));
    EXPECT_THAT(missing.out, HasSubstr("Принято СМС: 1"));
}

TEST_F(EventCommands, MailRunsTheCommandsOfReportsAndOfItsEnd) {
    ImportList("79161234567;Анна\n79262345678;Борис\n");
    const auto mailed =
        RunCli({"mail", "--name", "Клиенты", "--simulated-modem", "--yes", "--report", "--wait", "1",
                "--pause", "0", "--on-report", Recorder(), "--on-mail-end", Recorder()},
               kMoscow);
    ASSERT_EQ(mailed.exitStatus, 0) << mailed.err;
    const auto records = Records();
    // Two recipients give one report each, and the mailing's end adds the third run.
    ASSERT_EQ(records.size(), 3u) << "two reports, one end";
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(records[i].input["event"], "report");
        EXPECT_EQ(records[i].input["delivery"], "delivered");
        EXPECT_THAT(records[i].environment, HasSubstr("SMS_STATUS=delivered\n"));
        EXPECT_THAT(records[i].environment, HasSubstr("SMS_LIST=Клиенты\n"));
    }
    // The two environments are joined, so each number may turn up in either report.
    EXPECT_THAT(records[0].environment + records[1].environment, HasSubstr("SMS_TO=+79161234567\n"));
    EXPECT_THAT(records[0].environment + records[1].environment, HasSubstr("SMS_TO=+79262345678\n"));
    // The texts are joined in the order of the runs, so this also requires Anna's report to come
    // before Boris's. Each report carries the message as sent, with the recipient's name filled
    // in.
    EXPECT_EQ(records[0].text + records[1].text, "Здравствуйте, Анна!Здравствуйте, Борис!");
    // The end is the last record because its command runs after those of the reports.
    const Record& end = records[2];
    EXPECT_EQ(end.input["event"], "mail-end");
    EXPECT_EQ(end.input["sent"], 2);
    EXPECT_THAT(end.environment, HasSubstr("SMS_LIST=Клиенты\n"));
    EXPECT_THAT(end.environment, HasSubstr("SMS_SENT=2\n"));
    EXPECT_THAT(end.environment, HasSubstr("SMS_TOTAL=2\n"));
    EXPECT_THAT(end.environment, HasSubstr("SMS_STOPPED=0\n"));
}

TEST_F(EventCommands, ACommandLineThatDoesNotSplitIsWrongUsageAndTheSettingIsUsed) {
    // /dev/null is no modem, yet the error is about the quote: a command line that can't be split
    // is refused as wrong usage.
    const auto refused = RunCli({"receive", "--port", "/dev/null", "--on-receive", "notify 'unclosed"});
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_THAT(refused.err, HasSubstr("не закрыта кавычка"));
    // The stored setting follows the same rule when it is set, so a broken command is refused
    // before any message arrives.
    EXPECT_EQ(RunCli({"config", "set", "RunOnReceive", "notify 'unclosed"}).exitStatus, 2);

    ASSERT_EQ(RunCli({"config", "set", "RunOnReceive", Recorder()}).exitStatus, 0);
    StartModem({{"incoming", nlohmann::json::array({Incoming("+79161234567", "Из настройки", 300)})}});
    // No --on-receive is given, so the one record below can come just from the stored
    // RunOnReceive.
    const auto received = RunCli({"receive", "--port", Port(), "--seconds", "3"});
    ASSERT_EQ(received.exitStatus, 0) << received.err;
    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, "Из настройки");
}

} // namespace
} // namespace vexlor::test
