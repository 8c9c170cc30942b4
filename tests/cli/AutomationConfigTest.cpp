// smsvexlor-cli config: the settings store's names, types and ranges; a port set here is the next mailing's.
#include "cli/AutomationFixture.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <tuple>
#include <vector>

namespace vexlor::test {
namespace {

using ::testing::HasSubstr;

// Follows a setting through the whole store: the file's path, the defaults of a fresh data folder,
// then values written by one command and read back by another.
TEST_F(AutomationCli, ConfigGetsSetsAndNamesItsFile) {
    const auto path = RunCli({"config", "path"});
    ASSERT_EQ(path.exitStatus, 0) << path.err;
    // The path is printed with a line feed, which has to be cut off again before the file is
    // opened at the end of the test.
    EXPECT_EQ(path.out, (Dir() / "config" / "SMS Vexlor" / "SMS Vexlor.ini").string() + "\n");

    const auto defaults = RunCli({"config", "get"});
    ASSERT_EQ(defaults.exitStatus, 0) << defaults.err;
    EXPECT_THAT(defaults.out, HasSubstr("COMPort=\n"));
    EXPECT_THAT(defaults.out, HasSubstr("SMSDelay=1\n"));
    EXPECT_THAT(defaults.out, HasSubstr("ReportRequire=1\n"));

    // Each row is a name, the value given and the value shown. They can differ: a boolean accepts
    // "false" but is shown as 0. Both ends of the delay's range, 0 and 60, are accepted.
    for (const auto& [name, value, shown] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"SMSDelay", "60", "60"},
             {"SMSDelay", "0", "0"},
             {"ReportRequire", "false", "0"},
             {"ReportWaitForMins", "1", "1"},
             {"JournalCsvEncoding", "1", "1"},
             {"COMPort", "/dev/ttyUSB3", "/dev/ttyUSB3"}}) {
        const auto set = RunCli({"config", "set", name, value});
        ASSERT_EQ(set.exitStatus, 0) << name << ' ' << set.err;
        EXPECT_EQ(RunCli({"config", "get", name}).out, shown + "\n") << name;
    }
    // SMSDelay was set to 60 and then to 0, so the file must hold the later value.
    EXPECT_THAT(Read(path.out.substr(0, path.out.size() - 1)), HasSubstr("SMSDelay=0"));
}

TEST_F(AutomationCli, ConfigRefusesUnknownNamesAndBadValuesWithOneLine) {
    // A value other than the default 1, so that the last check can tell "unchanged" from "reset".
    ASSERT_EQ(RunCli({"config", "set", "SMSDelay", "7"}).exitStatus, 0);
    // Names are case-sensitive, so smsdelay is unknown. Numbers fail just outside their range (61,
    // -1, a wait of 0), as a fraction or when empty; a boolean takes neither 2 nor "yes". A line
    // break in the port would split its line in the settings file.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"get", "NoSuchSetting"},
                                               {"set", "NoSuchSetting", "1"},
                                               {"set", "smsdelay", "1"},
                                               {"set", "SMSDelay", "61"},
                                               {"set", "SMSDelay", "-1"},
                                               {"set", "SMSDelay", "1.5"},
                                               {"set", "SMSDelay", ""},
                                               {"set", "ReportWaitForMins", "0"},
                                               {"set", "ReportRequire", "2"},
                                               {"set", "ReportRequire", "yes"},
                                               {"set", "PopupPos", "4"},
                                               {"set", "JournalCsvEncoding", "2"},
                                               {"set", "COMPort", "a\nb"}}) {
        std::vector<std::string> command{"config"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const auto refused = RunCli(command);
        EXPECT_EQ(refused.exitStatus, 2) << arguments[1];
        // Exactly one line feed means one line of error text, with no usage help after it.
        EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
        EXPECT_THAT(refused.err, HasSubstr(arguments[1])) << "the line names the setting";
    }
    EXPECT_EQ(RunCli({"config", "get", "SMSDelay"}).out, "7\n") << "a refused value changes nothing";
}

TEST_F(AutomationCli, TheMissingPortNamesTheCommandAndTheSetPortIsTheNextMailings) {
    ImportList("79161234567;Анна\n");
    // Status 1, not 2: the command line is correct, but no port has been set. The message has to
    // give the command that sets it.
    const auto noPort = RunCli({"mail", "--name", "Клиенты", "--yes"});
    EXPECT_EQ(noPort.exitStatus, 1);
    EXPECT_THAT(noPort.err, HasSubstr("smsvexlor-cli config set COMPort"));

    // The simulator program on a pseudo-terminal whose path is the setting.
    StartModem();
    // The port's path is known once the simulator runs, so the setting is written after
    // StartModem.
    ASSERT_EQ(RunCli({"config", "set", "COMPort", Port()}).exitStatus, 0);
    // No port is given here, so a successful mailing proves that the stored one was used. Leaving
    // out reports and the pause keeps the run short.
    const auto mailed = RunCli({"mail", "--name", "Клиенты", "--yes", "--no-report", "--pause", "0"});
    EXPECT_EQ(mailed.exitStatus, 0) << mailed.out << mailed.err;
    EXPECT_THAT(mailed.out, HasSubstr("Успешно отправлено: 1 (100%)"));
}

} // namespace
} // namespace vexlor::test
