// smsvexlor-cli mail through several modems: one process with several --port, and copies of the program
// joining one mailing with --join, each against a smsvexlor-modem-sim process of its own.
#include "lists/ListStorage.h"
#include "mailing/MailingClaims.h"
#include "support/SimulatedModemCli.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace vexlor {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Steady = std::chrono::steady_clock;

using test::WaitFor;

// The prefix has 14 digits, so a one-digit modem index completes a 15-digit IMEI: modem 1 gives
// 860912012345671. An index of 10 or more would make it 16 digits long.
std::string ImeiOf(int modem) {
    return "86091201234567" + std::to_string(modem);
}

// Order of use: StartSimulators, then ImportList, then Mail. The checks then set the records in
// the database against what SubmitCount gives for each modem, so a number recorded but not
// submitted, or the reverse, shows up as a difference.
class JointMailCliTest : public ::testing::Test, protected test::SimulatedModemCli {
protected:
    // `adjust` adds to the scenario of each modem.
    void StartSimulators(int count, int answerDelayMs,
                         const std::function<void(int, nlohmann::json&)>& adjust = {}) {
        for (int i = 0; i < count; ++i) {
            nlohmann::json scenario{{"imei", ImeiOf(i)}, {"answer_delay_ms", answerDelayMs}};
            // An empty std::function throws when called, hence the test. The adjustment runs after
            // the IMEI and the delay are set, so it can replace them as well as add keys.
            if (adjust)
                adjust(i, scenario);
            StartModem(scenario, i);
        }
    }

    void ImportList(int numbers) {
        std::string lines;
        // The offset of 100000 keeps the numbers at eleven digits: i = 1 gives 79160100001 and i =
        // 30 gives 79160100030. Their order as text is then their order in the list.
        for (int i = 1; i <= numbers; ++i)
            lines += "79160" + std::to_string(100000 + i) + ";name" + std::to_string(i) + "\n";
        // The qualified name is needed: this method hides the base class's one of the same name,
        // and an unqualified call would look for an int parameter.
        SimulatedModemCli::ImportList(lines);
    }

    // `mail` through the given modems, with the given flags after them.
    std::unique_ptr<test::ChildProcess> Mail(const std::vector<int>& modems, std::vector<std::string> more,
                                             const std::string& tag) {
        std::vector<std::string> args{"mail", "--name", "demo", "--pause", "0", "--no-report"};
        for (const int modem : modems) {
            // Several modems become several --port pairs of one command, so Mail({0, 1}) is one
            // process with two modems, while Mail({0}) and Mail({1}) are two processes.
            args.push_back("--port");
            args.push_back(Modem(modem));
        }
        args.insert(args.end(), more.begin(), more.end());
        return StartCli(args, tag);
    }

    // Numbers of the list, each with the IMEIs its accepted sends were recorded with.
    std::map<std::string, std::vector<std::string>> Accepted() {
        Database db = Store();
        // A number whose sends all failed has no entry here. One accepted twice keeps both IMEIs
        // in its vector, so the duplicate stays visible to the callers.
        auto query = db.Prepare("select Number, IMEI from NumberLog where SendResultOK<>0");
        std::map<std::string, std::vector<std::string>> accepted;
        while (query.Step())
            accepted[query.Text("Number")].push_back(query.Text("IMEI"));
        return accepted;
    }

    // Every number of the list accepted exactly once, the records of each modem as many as it was given.
    void ExpectEveryNumberOnce(int numbers, int modems) {
        const auto accepted = Accepted();
        // The size counts distinct numbers and the loop below checks for a single record each; it
        // takes both to show that nothing was lost and nothing was sent twice.
        EXPECT_EQ(static_cast<int>(accepted.size()), numbers);
        std::map<std::string, int> byImei;
        for (const auto& [number, imeis] : accepted) {
            EXPECT_EQ(imeis.size(), 1u) << number;
            for (const std::string& imei : imeis)
                ++byImei[imei];
        }
        for (int i = 0; i < modems; ++i) {
            // A modem without records reads as 0 from the map, so it is still compared. The check
            // after it fails a mailing in which one modem did all the work.
            EXPECT_EQ(byImei[ImeiOf(i)], SubmitCount(i)) << "modem " << i;
            EXPECT_GT(SubmitCount(i), 0) << "modem " << i << " took no number";
        }
        // No active list, run or sending mark may outlast the mailing. This holds only after the
        // last copy has exited, so callers wait for all their processes first.
        EXPECT_EQ(QueryInt("select count(*) from List where Active<>0"), 0);
        EXPECT_EQ(QueryInt("select count(*) from MailingRun"), 0);
        EXPECT_EQ(QueryInt("select count(*) from NumberList where SendingMark is not null"), 0);
    }
};

// The parameter is the number of modems. WithParamInterface is used because the fixture already
// derives from ::testing::Test; TestWithParam would bring in a second Test base.
class JointMailCliModems : public JointMailCliTest, public ::testing::WithParamInterface<int> {};

TEST_P(JointMailCliModems, OneProcessWithSeveralPortsSendsEachNumberOnce) {
    const int modems = GetParam();
    StartSimulators(modems, 40);
    ImportList(30);
    std::vector<int> ports;
    for (int i = 0; i < modems; ++i)
        ports.push_back(i);
    auto mail = Mail(ports, {}, "mail");
    ASSERT_EQ(mail->Wait(), 0) << mail->Out() << mail->Err();

    ExpectEveryNumberOnce(30, modems);
    const std::string out = mail->Out();
    // The same closing text is expected with two and with three modems: its last figure is 0 at
    // the end, not the number of modems that took part.
    EXPECT_NE(out.find("Итог: Всего номеров: 30; Обработано: 30 (100%); Успешно отправлено: 30 (100%); "
                       "Ошибок: 0; Результат неизвестен: 0; Модемов: 0"),
              std::string::npos)
        << out;
    // How the 30 numbers divide between the modems is not fixed, so the expected count comes from
    // SubmitCount and not from a constant.
    for (int i = 0; i < modems; ++i)
        EXPECT_NE(out.find("Модем " + Modem(i) + ": IMEI " + ImeiOf(i) + "; отправлено " +
                           std::to_string(SubmitCount(i)) + "; ошибок 0; Закончил"),
                  std::string::npos)
            << out;
}

TEST_P(JointMailCliModems, CopiesOfTheProgramJoinOneMailing) {
    const int modems = GetParam();
    // At 120 ms an answer, 30 numbers would keep one modem busy for about 3.6 s, which leaves the
    // joiners time to start while there are numbers left.
    StartSimulators(modems, 120);
    ImportList(30);
    auto first = Mail({0}, {}, "first");
    // The joiners need a mailing to join, so they start only once the list is marked active.
    ASSERT_TRUE(WaitFor([this] { return QueryInt("select count(*) from List where Active<>0") == 1; }));
    std::vector<std::unique_ptr<test::ChildProcess>> joiners;
    for (int i = 1; i < modems; ++i)
        joiners.push_back(Mail({i}, {"--join"}, "join" + std::to_string(i)));
    ASSERT_EQ(first->Wait(), 0) << first->Out() << first->Err();
    for (auto& joiner : joiners)
        ASSERT_EQ(joiner->Wait(), 0) << joiner->Out() << joiner->Err();

    ExpectEveryNumberOnce(30, modems);
    // A joiner that began a mailing of its own would record a second StartTime.
    EXPECT_EQ(QueryInt("select count(distinct StartTime) from NumberLog"), 1) << "one mailing";
}

// GoogleTest applies this to all TEST_P cases of the suite, including the JSON one defined further
// down.
INSTANTIATE_TEST_SUITE_P(Modems, JointMailCliModems, ::testing::Values(2, 3));

TEST_F(JointMailCliTest, SameModemSendsEachNumberThroughTheModemItsNumberPicks) {
    StartSimulators(2, 20);
    ImportList(12);
    auto mail = Mail({0, 1}, {"--same-modem"}, "mail");
    ASSERT_EQ(mail->Wait(), 0) << mail->Out() << mail->Err();
    const std::vector<std::string> imeis{ImeiOf(0), ImeiOf(1)};
    const auto accepted = Accepted();
    ASSERT_EQ(accepted.size(), 12u);
    for (const auto& [number, sent] : accepted) {
        ASSERT_EQ(sent.size(), 1u) << number;
        // ModemForNumber returns an index into the vector it is given, so the expected IMEI is
        // looked up in that same vector.
        EXPECT_EQ(sent[0], imeis[ModemForNumber(number, imeis)]) << number;
    }
}

TEST_F(JointMailCliTest, WithoutJoinASecondCopyIsRefusedAsBefore) {
    StartSimulators(2, 150);
    // Twenty numbers at 150 ms take about 3 s, so the first copy is still mailing when the second
    // one asks for the list.
    ImportList(20);
    auto first = Mail({0}, {}, "first");
    ASSERT_TRUE(WaitFor([this] { return QueryInt("select count(*) from List where Active<>0") == 1; }));
    auto second = Mail({1}, {}, "second");
    EXPECT_EQ(second->Wait(), 1);
    EXPECT_NE(second->Err().find("Список \"demo\" нельзя использовать, т.к. по нему идет рассылка."),
              std::string::npos)
        << second->Err();
    // The refusal has to come before anything reaches the second modem, and the first copy must
    // still finish all 20 numbers.
    EXPECT_EQ(SubmitCount(1), 0);
    ASSERT_EQ(first->Wait(), 0) << first->Err();
    EXPECT_EQ(Accepted().size(), 20u);
}

TEST_F(JointMailCliTest, APulledModemDropsOutAndTheOthersFinish) {
    StartSimulators(3, 80);
    ImportList(30);
    auto mail = Mail({0, 1, 2}, {}, "mail");
    // Two submissions show that the modem has joined in the work, so the pull falls inside the
    // mailing and not before its first send.
    ASSERT_TRUE(WaitFor([this] { return SubmitCount(1) >= 2; }));
    PullModem(1);
    ASSERT_EQ(mail->Wait(), 0) << mail->Out() << mail->Err();

    const std::string out = mail->Out();
    EXPECT_NE(out.find("Модем " + Modem(1) + ": IMEI " + ImeiOf(1)), std::string::npos) << out;
    EXPECT_NE(out.find("Выбыл: Модем отключен от компьютера. Рассылка остановлена."), std::string::npos)
        << out;
    const auto accepted = Accepted();
    for (const auto& [number, imeis] : accepted)
        EXPECT_EQ(imeis.size(), 1u) << number;
    // The pulled modem may have held one number whose outcome cannot be known, so at most one such
    // record is allowed.
    const int inDoubt = QueryInt("select count(*) from NumberLog where MR=257");
    EXPECT_LE(inDoubt, 1);
    // Either 30 accepted and none in doubt, or 29 and 1. A number in both groups would make 31, a
    // lost one 29.
    EXPECT_EQ(static_cast<int>(accepted.size()) + inDoubt, 30);
    EXPECT_EQ(QueryInt("select count(*) from List where Active<>0"), 0);
}

// Every line of standard output one JSON object.
std::vector<nlohmann::json> JsonLines(const std::string& out) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        // With exceptions off, a malformed line yields a discarded value, which is not an object:
        // the check below reports the line and the loop goes on.
        const auto object = nlohmann::json::parse(line, nullptr, false);
        EXPECT_TRUE(object.is_object()) << line;
        lines.push_back(object);
    }
    return lines;
}

TEST_P(JointMailCliModems, JsonGivesEachNumberOnceWithItsModemAndOneSummaryWithALinePerModem) {
    const int modems = GetParam();
    // Each modem is sent a message during the mailing: a "received" line with its port.
    StartSimulators(modems, 30, [](int i, nlohmann::json& scenario) {
        // The outer braces make a list holding one message, the inner pairs its fields. The
        // modem's index ends both the sender and the text, so a message can be traced to its
        // modem.
        scenario["incoming"] = {{{"from", "+7903111223" + std::to_string(i)},
                                 {"text", "Ответ " + std::to_string(i)},
                                 {"after_command", "AT+CMGS"},
                                 {"delay_ms", 50}}};
    });
    ImportList(24);
    std::vector<int> ports;
    for (int i = 0; i < modems; ++i)
        ports.push_back(i);
    auto mail = Mail(ports, {"--json"}, "mail");
    ASSERT_EQ(mail->Wait(), 0) << mail->Out() << mail->Err();

    const auto lines = JsonLines(mail->Out());
    ASSERT_FALSE(lines.empty()) << mail->Err();
    std::map<std::string, std::string> imeiOfPort;
    for (int i = 0; i < modems; ++i)
        imeiOfPort[Modem(i)] = ImeiOf(i);
    std::set<std::string> numbers;
    std::map<std::string, int> sentByPort;
    std::set<std::string> received;
    // The last line is left out, being the summary checked further down.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const auto& record = lines[i];
        if (record["type"] == "received") {
            const std::string port = record["port"];
            ASSERT_TRUE(imeiOfPort.count(port)) << record;
            EXPECT_EQ(record["imei"], imeiOfPort[port]) << record;
            // Relies on the port's name ending in the modem's index, as the text does: a port
            // ending in 1 must bring "Ответ 1".
            EXPECT_EQ(record["text"], "Ответ " + port.substr(port.size() - 1)) << record;
            EXPECT_TRUE(received.insert(port).second) << "twice: " << record;
            continue;
        }
        ASSERT_EQ(record["type"], "sent") << record;
        EXPECT_EQ(record["result"], "success") << record;
        const std::string port = record["port"];
        ASSERT_TRUE(imeiOfPort.count(port)) << record;
        EXPECT_EQ(record["imei"], imeiOfPort[port]) << record;
        EXPECT_TRUE(numbers.insert(record["number"].get<std::string>()).second) << "twice: " << record;
        ++sentByPort[port];
    }
    EXPECT_EQ(numbers.size(), 24u);
    EXPECT_EQ(received.size(), static_cast<std::size_t>(modems));
    // The set is sorted, so this is the first imported number, 79160100001, now written with a
    // plus sign.
    EXPECT_EQ(*numbers.begin(), "+79160100001");

    const auto& summary = lines.back();
    ASSERT_EQ(summary["type"], "summary") << summary;
    EXPECT_EQ(summary["list"], "demo");
    EXPECT_EQ(summary["total"], 24);
    EXPECT_EQ(summary["processed"], 24);
    EXPECT_EQ(summary["sent"], 24);
    EXPECT_EQ(summary["errors"], 0);
    EXPECT_EQ(summary["stopped"], false);
    ASSERT_EQ(summary["modems"].size(), static_cast<std::size_t>(modems)) << summary;
    for (int i = 0; i < modems; ++i) {
        const auto& modem = summary["modems"][static_cast<std::size_t>(i)];
        EXPECT_EQ(modem["port"], Modem(i));
        EXPECT_EQ(modem["imei"], ImeiOf(i));
        EXPECT_EQ(modem["state"], "finished");
        // The modem's count in the summary must agree with both the "sent" lines counted above and
        // the simulator's side.
        EXPECT_EQ(modem["sent"], sentByPort[Modem(i)]);
        EXPECT_EQ(modem["sent"], SubmitCount(i));
    }
    // Standard output holds the records only: the progress and the totals went to standard error.
    EXPECT_NE(mail->Err().find("Итог: Всего номеров: 24"), std::string::npos) << mail->Err();
}

TEST_F(JointMailCliTest, EventCommandsRunOncePerMessageReportAndMailingEnd) {
    // Each modem is sent a message once the mailing has handed it its first number.
    StartSimulators(2, 20, [](int i, nlohmann::json& scenario) {
        scenario["report_delay_ms"] = 200;
        // Quotes, $(id), a line break and Cyrillic must reach the command unchanged, which the
        // comparison of texts at the end checks.
        scenario["incoming"] = {{{"from", "+7903111223" + std::to_string(i)},
                                 {"text", "Ответ \"" + std::to_string(i) + "\" $(id)\nЁж"},
                                 {"after_command", "AT+CMGS"},
                                 {"delay_ms", 100}}};
    });
    ImportList(8);
    const fs::path records = Dir() / "records";
    fs::create_directories(records);
    const fs::path script = Dir() / "record.sh";
    // Each run saves its standard input to a file named by nanosecond time and process id, so
    // commands running at once do not overwrite each other. The temporary stream closes the file
    // at the end of the statement, before the script is run.
    std::ofstream(script) << "#!/bin/sh\n"
                             "f=\"$1/$(date +%s%N)-$$\"\n"
                             "cat > \"$f.json\"\n";
    chmod(script.c_str(), 0755);
    const std::string recorder = script.string() + " " + records.string();
    // Started directly, because Mail always passes --no-report and this test needs the reports.
    auto mail = StartCli({"mail", "--name", "demo", "--pause", "0", "--port", Modem(0), "--port", Modem(1),
                          "--yes", "--report", "--wait", "1", "--on-receive", recorder, "--on-report",
                          recorder, "--on-mail-end", recorder},
                         "mail");
    ASSERT_EQ(mail->Wait(), 0) << mail->Out() << mail->Err();

    std::map<std::string, int> events;
    std::set<std::string> reported;
    std::set<std::string> texts;
    nlohmann::json end;
    for (const auto& entry : fs::directory_iterator(records)) {
        std::ifstream in(entry.path());
        std::string line;
        // One line holds the whole event, since JSON escapes the line break inside the text.
        std::getline(in, line);
        const auto input = nlohmann::json::parse(line, nullptr, false);
        ASSERT_TRUE(input.is_object()) << line;
        const std::string event = input["event"];
        ++events[event];
        if (event == "report") {
            EXPECT_TRUE(reported.insert(input["number"].get<std::string>()).second) << input;
        }
        if (event == "receive")
            texts.insert(input["text"].get<std::string>());
        if (event == "mail-end")
            end = input;
    }
    EXPECT_EQ(events["report"], 8) << mail->Err();
    EXPECT_EQ(events["receive"], QueryInt("select count(*) from ReceivedSMS")) << mail->Err();
    EXPECT_EQ(texts, (std::set<std::string>{"Ответ \"0\" $(id)\nЁж", "Ответ \"1\" $(id)\nЁж"}));
    // Stops the test here if the event is missing, as the checks below read the object it fills.
    ASSERT_EQ(events["mail-end"], 1);
    EXPECT_EQ(end["sent"], 8);
    EXPECT_EQ(end["modems"].size(), 2u);
}

} // namespace
} // namespace vexlor
