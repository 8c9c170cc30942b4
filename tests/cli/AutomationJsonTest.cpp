// --json: JSON Lines that another program reads line by line, with numbers, times and results it can use.
#include "cli/AutomationFixture.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <vector>

namespace vexlor::test {
namespace {

using ::testing::ElementsAre;

// Every line of the output parsed on its own; a line that is not one JSON object fails the test.
std::vector<nlohmann::json> JsonLines(const std::string& out) {
    std::vector<nlohmann::json> objects;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
        EXPECT_TRUE(object.is_object()) << "not a JSON object: " << line;
        objects.push_back(object);
    }
    return objects;
}

std::vector<std::string> Types(const std::vector<nlohmann::json>& objects) {
    std::vector<std::string> types;
    for (const auto& object : objects)
        types.push_back(object.value("type", ""));
    return types;
}

// Moscow keeps +03:00 all year, so the offset is known whatever the date.
const std::map<std::string, std::string> kMoscow{{"TZ", "Europe/Moscow"}};
const std::regex kLocalTime(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3})?\+03:00)");

TEST_F(AutomationCli, MailAndTheJournalsGiveJsonLinesWithRawNumbersLocalTimesAndResults) {
    ImportList("79161234567;Анна\n+7 (926) 234-56-78;Борис\n", "Привет, [№1]!\nВторая строка «в кавычках»");
    const auto mailed = RunCli({"mail", "--name", "Клиенты", "--simulated-modem", "--yes", "--report",
                                "--wait", "1", "--pause", "0", "--json"},
                               kMoscow);
    ASSERT_EQ(mailed.exitStatus, 0) << mailed.err;
    const auto objects = JsonLines(mailed.out);
    // The greeting the simulator sends arrives during the run; the records follow, then the summary.
    std::vector<std::string> types = Types(objects);
    std::erase(types, "received");
    ASSERT_THAT(types, ElementsAre("sent", "sent", "summary")) << mailed.out;
    const auto& summary = objects.back();
    EXPECT_EQ(summary["total"], 2);
    EXPECT_EQ(summary["sent"], 2);
    EXPECT_EQ(summary["reports"], 2);
    EXPECT_EQ(summary["stopped"], false);
    EXPECT_TRUE(std::regex_match(summary["start_time"].get<std::string>(), kLocalTime)) << summary;

    const auto journal = RunCli({"journal", "sent", "--json"}, kMoscow);
    ASSERT_EQ(journal.exitStatus, 0) << journal.err;
    const auto records = JsonLines(journal.out);
    ASSERT_EQ(records.size(), 2u) << "no header, no total line";
    EXPECT_EQ(records[0]["number"], "+79161234567");
    EXPECT_EQ(records[1]["number"], "+79262345678");
    EXPECT_EQ(records[1]["text"], "Привет, Борис!\nВторая строка «в кавычках»") << "the line break is kept";
    EXPECT_EQ(records[0]["result"], "success");
    EXPECT_EQ(records[0]["result_text"], "Успех");
    EXPECT_EQ(records[0]["delivery"], "delivered");
    EXPECT_EQ(records[0]["delivery_text"], "Доставлено");
    EXPECT_EQ(records[0]["status"], 0);
    EXPECT_EQ(records[0]["list"], "Клиенты");
    for (const char* time : {"send_time", "delivery_time", "start_time"})
        EXPECT_TRUE(std::regex_match(records[0][time].get<std::string>(), kLocalTime)) << records[0][time];
    EXPECT_EQ(records[0]["imei"], summary["imei"]);

    const auto received = RunCli({"journal", "received", "--json"}, kMoscow);
    const auto messages = JsonLines(received.out);
    ASSERT_FALSE(messages.empty()) << received.out << received.err;
    EXPECT_EQ(messages[0]["number"], "+79161234567") << "an international sender keeps its \"+\"";
    EXPECT_EQ(messages[0]["parts"], 1);
    EXPECT_TRUE(std::regex_match(messages[0]["received_time"].get<std::string>(), kLocalTime));
}

TEST_F(AutomationCli, ListsAndReceptionGiveJsonLines) {
    ImportList("79161234567;Анна;100\n");
    const auto lists = JsonLines(RunCli({"list", "ls", "--json"}).out);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0]["name"], "Клиенты");
    EXPECT_EQ(lists[0]["total"], 1);
    EXPECT_EQ(lists[0]["processed"], 0);
    const auto numbers = JsonLines(RunCli({"list", "show", "Клиенты", "--json"}).out);
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0]["number"], "79161234567");
    EXPECT_EQ(numbers[0]["values"], nlohmann::json::array({"Анна", "100"}));

    const auto received = RunCli({"receive", "--simulated-modem", "--yes", "--seconds", "5", "--json"});
    ASSERT_EQ(received.exitStatus, 0) << received.err;
    const auto messages = JsonLines(received.out);
    ASSERT_EQ(messages.size(), 1u) << "the simulator's one greeting, and nothing else on standard output";
    EXPECT_EQ(messages[0]["type"], "received");
    EXPECT_EQ(messages[0]["text"], "Привет! Это входящее СМС от модема-имитатора SMS Vexlor.");
    EXPECT_THAT(received.err, ::testing::HasSubstr("Принято СМС: 1"));
}

TEST_F(AutomationCli, JsonIsRefusedBesideCsvOrDelete) {
    EXPECT_EQ(RunCli({"journal", "sent", "--json", "--csv", "-"}).exitStatus, 2);
    EXPECT_EQ(RunCli({"journal", "received", "--json", "--delete"}).exitStatus, 2);
}

} // namespace
} // namespace vexlor::test
