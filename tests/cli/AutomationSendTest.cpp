// smsvexlor-cli send: one message through the mailing run, recorded in the send journal, sent once.
#include "cli/AutomationFixture.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <unistd.h>

namespace vexlor::test {
namespace {

using ::testing::HasSubstr;

// The standard input of the child: a file the test wrote (a plain function, run in the child).
std::string g_standardInput;
void StandardInputFromFile() {
    const int in = ::open(g_standardInput.c_str(), O_RDONLY);
    ::dup2(in, 0);
}

std::vector<nlohmann::json> JsonOf(const std::string& out) {
    std::vector<nlohmann::json> objects;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line))
        objects.push_back(nlohmann::json::parse(line));
    return objects;
}

TEST_F(AutomationCli, SendsAConcatenatedMessageFromStandardInputOnceWithItsRecords) {
    // 80 Cyrillic characters and a line break: UCS2 in two parts.
    std::string text = "Первая строка\n";
    while (text.size() < 160)
        text += "Ещё текст ";
    g_standardInput = (Dir() / "text.txt").string();
    std::ofstream(g_standardInput) << text;
    StartModem();
    const auto sent = RunCli({"send", "--to", "8 (916) 123-45-67", "--text", "-", "--port", Port(),
                              "--report", "--wait", "1", "--json"},
                             {}, &StandardInputFromFile);
    ASSERT_EQ(sent.exitStatus, 0) << sent.err;

    const auto submits = Submits();
    ASSERT_EQ(submits.size(), 2u) << "each part reaches the modem once";
    EXPECT_EQ(submits[0]["submit"]["parts"], 2);
    EXPECT_EQ(submits[0]["submit"]["number"], "79161234567");
    EXPECT_EQ(submits[0]["submit"]["text"].get<std::string>() +
                  submits[1]["submit"]["text"].get<std::string>(),
              text);

    const auto objects = JsonOf(sent.out);
    ASSERT_GE(objects.size(), 3u) << sent.out;
    const auto& summary = objects.back();
    EXPECT_EQ(summary["type"], "summary");
    EXPECT_EQ(summary["list"], "(разовая отправка)");
    EXPECT_EQ(summary["sent"], 1);
    EXPECT_EQ(summary["reports"], 1);

    const auto journal = JsonOf(RunCli({"journal", "sent", "--json"}).out);
    ASSERT_EQ(journal.size(), 2u);
    for (const auto& record : journal) {
        EXPECT_EQ(record["list"], "(разовая отправка)");
        EXPECT_EQ(record["number"], "+79161234567");
        EXPECT_EQ(record["result"], "success");
        EXPECT_EQ(record["delivery"], "delivered");
        EXPECT_EQ(record["start_time"], journal[0]["start_time"]);
    }
    EXPECT_EQ(RunCli({"list", "ls"}).out, "") << "the message's list goes once it is sent";

    // A second send has a start time of its own.
    const auto again = RunCli({"send", "--to", "+79161234567", "--text", "Ещё раз", "--port", Port()});
    ASSERT_EQ(again.exitStatus, 0) << again.err;
    const auto both = JsonOf(RunCli({"journal", "sent", "--json"}).out);
    ASSERT_EQ(both.size(), 3u);
    EXPECT_NE(both[2]["start_time"], both[0]["start_time"]);
    EXPECT_EQ(both[2]["text"], "Ещё раз");
}

TEST_F(AutomationCli, ARefusedSendExitsWithOneAndOneLine) {
    StartModem({{"fail_sends", nlohmann::json::array({{{"send", 1}, {"mode", "cms"}},
                                                      {{"send", 2}, {"mode", "cms"}},
                                                      {{"send", 3}, {"mode", "cms"}}})}});
    const auto refused = RunCli({"send", "--to", "+79161234567", "--text", "Нет", "--port", Port()});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(refused.err, "СМС не отправлено: модем не принял сообщение.\n");
    const auto journal = JsonOf(RunCli({"journal", "sent", "--json"}).out);
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0]["result"], "error");
    EXPECT_EQ(journal[0]["list"], "(разовая отправка)");
}

TEST_F(AutomationCli, SendRefusesWhatCannotBeSentBeforeTheModem) {
    for (const auto& [arguments, line] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--to", "abc", "--text", "x", "--port", "/dev/null"}, "Неверный номер телефона: \"abc\".\n"},
             {{"--to", "+79161234567", "--text", "  ", "--port", "/dev/null"}, "Не указан текст СМС.\n"},
             {{"--to", "+79161234567", "--text", "x"},
              std::string("Не выбран порт модема: укажите --port или задайте его "
                          "командой smsvexlor-cli config set COMPort ПОРТ.\n")}}) {
        std::vector<std::string> command{"send"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const auto refused = RunCli(command);
        EXPECT_EQ(refused.exitStatus, 1) << arguments[1];
        EXPECT_EQ(refused.err, line);
    }
    EXPECT_EQ(RunCli({"send", "--to", "+79161234567", "--text", "x", "--wait", "5"}).exitStatus, 2)
        << "--wait belongs to --report";
}

} // namespace
} // namespace vexlor::test
