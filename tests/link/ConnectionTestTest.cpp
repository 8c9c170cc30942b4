/*
 * Runs the connection test against a simulated modem and checks the verdict, the message shown to
 * the operator and the lines sent to the log box. A scenario describes how the modem behaves,
 * RecordingOperator keeps the messages, and a callback collects the log. The test asks for the
 * IMEI first and the signal level second, and a failure in the first step keeps the second from
 * starting. Shortened timings from FastTestWindow keep the unanswered cases quick.
 */
#include "link/ConnectionTest.h"

#include "link/LinkFixture.h"

#include <gtest/gtest.h>

namespace vexlor {
namespace {

using testing::RecordingOperator;
using testing::SimulatedModem;

// A modem scenario with the outcome it must lead to. The text is expected both in the result and
// in the operator's message, with "\r" separating its lines.
struct TestWindowCase {
    const char* name;
    sim::SimScenario scenario;
    bool passed;
    std::string text;
    const char* caption;
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const TestWindowCase& c, std::ostream* out) {
    *out << c.name;
}

// Applies a change to a default scenario and returns it, so a case can be written as one
// expression that names only what differs from a healthy modem.
sim::SimScenario With(std::function<void(sim::SimScenario&)> change) {
    sim::SimScenario s;
    change(s);
    return s;
}

class ConnectionTestRun : public ::testing::TestWithParam<TestWindowCase> {};

// Whatever the outcome, the operator must see exactly one message, with the same text as the
// result, and the log must open with the title of the first step.
TEST_P(ConnectionTestRun, SaysWhetherTheModemAnswers) {
    const auto& c = GetParam();
    SimulatedModem modem(c.scenario);
    RecordingOperator op;
    std::vector<std::string> logBox;
    const auto result = RunConnectionTest(
        modem.Path(), op, [&](const std::string& line) { logBox.push_back(line); },
        testing::FastTestWindow());
    EXPECT_EQ(result.passed, c.passed);
    EXPECT_EQ(result.text, c.text);
    EXPECT_EQ(result.caption, c.caption);
    // Asserted, not just expected, because the next line reads the first element.
    ASSERT_EQ(op.shown.size(), 1u);
    EXPECT_EQ(op.shown[0].text, c.text);
    ASSERT_FALSE(logBox.empty());
    EXPECT_EQ(logBox[0], "#1 Получить IMEI:");
    // The test sends only its two queries.
    for (const auto& command : modem.Commands())
        EXPECT_TRUE(command == "AT+CGSN" || command == "AT+CSQ") << command;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionTestRun,
    ::testing::Values(
        TestWindowCase{"Healthy", {}, true, "Тест прошел успешно.", "Информация"},
        TestWindowCase{"NoSignalReading", With([](auto& s) {
                           // In an AT+CSQ answer 99 means "not known", so these values must not be
                           // judged as a weak signal or a high error rate: the test passes.
                           s.rssi = 99;
                           s.ber = 99;
                       }),
                       true, "Тест прошел успешно.", "Информация"},
        TestWindowCase{"ImeiRefused", With([](auto& s) {
                           s.echo = false; // the answer is then the whole last chunk
                           // The error answer goes into the message as received, line breaks
                           // included, which is why the expected text has "\r" followed by "\r\n".
                           s.answers["AT+CGSN"] = "\r\nERROR\r\n";
                       }),
                       false, "Тест завершен c ошибкой:\r\r\nERROR\r\n", "Ошибка"},
        TestWindowCase{"SignalRefused", With([](auto& s) {
                           // Here the IMEI step succeeds and the second query is refused, so the
                           // error quoted must be the answer to AT+CSQ.
                           s.echo = false;
                           s.answers["AT+CSQ"] = "\r\n+CME ERROR: 10\r\n";
                       }),
                       false, "Тест завершен c ошибкой:\r\r\n+CME ERROR: 10\r\n", "Ошибка"},
        TestWindowCase{"SignalUnanswered", With([](auto& s) { s.silent = {"AT+CSQ"}; }), false,
                       "Тест прошел неудачно.\rВыберите другой COM-порт.", "Ошибка"},
        TestWindowCase{"WeakSignal", With([](auto& s) { s.rssi = 3; }), false,
                       "Низкий уровень сигнала (12%).\rРассылка и прием СМС может работать нестабильно.",
                       "Внимание"},
        TestWindowCase{
            "ManyErrors", With([](auto& s) { s.ber = 7; }), false,
            "Плохое качество связи - большой процент ошибок (> 12.8%).\rРассылка и прием СМС может "
            "работать нестабильно.",
            "Внимание"}),
    [](const auto& info) { return std::string(info.param.name); });

// "O" and "K" in different chunks: no chunk holds "OK", so the command runs into its time-out, although
// the whole answer arrives well within it.
TEST(ConnectionTest, OkSplitBetweenChunksIsNoAnswer) {
    sim::SimScenario scenario;
    // Delivers every byte as a chunk of its own, so the two letters of "OK" can never arrive
    // together.
    scenario.chunkSize = 1;
    scenario.chunkGapMs = 25;
    SimulatedModem modem(scenario);
    RecordingOperator op;
    std::vector<std::string> logBox;
    ChannelProfile profile = testing::FastTestWindow();
    // At 25 ms a byte there is time for about 60 bytes, so the failure comes from the split and
    // not from a slow answer.
    profile.answerTimeout = 1500; // the 27 bytes of echo and answer take about 0.7 s
    const auto result = RunConnectionTest(
        modem.Path(), op, [&](const std::string& line) { logBox.push_back(line); }, profile);
    EXPECT_FALSE(result.passed);
    EXPECT_EQ(result.text, "Тест прошел неудачно.\rВыберите другой COM-порт.");
    EXPECT_NE(std::find(logBox.begin(), logBox.end(), "K"), logBox.end()) << "the answer did arrive";
    // The second title must be missing: the run ends when the first query gets no recognised
    // answer.
    EXPECT_EQ(std::find(logBox.begin(), logBox.end(), "#2 Проверить уровень сигнала:"), logBox.end());
}

TEST(ConnectionTest, LogBoxShowsTheTrimmedChunksBetweenTheTitles) {
    sim::SimScenario scenario;
    scenario.echo = false; // one chunk per answer
    SimulatedModem modem(scenario);
    RecordingOperator op;
    std::vector<std::string> logBox;
    RunConnectionTest(
        modem.Path(), op, [&](const std::string& line) { logBox.push_back(line); },
        testing::FastTestWindow());
    const auto title = std::find(logBox.begin(), logBox.end(), "#2 Проверить уровень сигнала:");
    ASSERT_NE(title, logBox.end());
    std::string first;
    // Joins the entries between the two titles, skipping the first title itself. The separator
    // keeps chunks apart, so the IMEI is found only if it arrived whole in one of them.
    for (auto it = logBox.begin() + 1; it != title; ++it)
        first += *it + "|";
    EXPECT_NE(first.find("356938035643809"), std::string::npos) << first;
    // Only the ends are trimmed: the line breaks between the reading and "OK" stay.
    EXPECT_EQ(logBox.back(), "+CSQ: 20,0\r\n\r\nOK") << "chunks lose their blanks at both ends";
}

// A modem left at the "> " prompt by a crashed program answers the test at once; the answer to the ESC
// that freed it does not show up as the first answer.
TEST(ConnectionTest, AModemLeftAtThePromptPasses) {
    sim::SimScenario scenario;
    scenario.atPrompt = true;
    SimulatedModem modem(scenario);
    RecordingOperator op;
    std::vector<std::string> logBox;
    const auto result = RunConnectionTest(
        modem.Path(), op, [&](const std::string& line) { logBox.push_back(line); },
        testing::FastTestWindow());
    EXPECT_TRUE(result.passed) << result.text;
    // Guards the reads of the first two entries below.
    ASSERT_GE(logBox.size(), 2u);
    EXPECT_EQ(logBox[0], "#1 Получить IMEI:");
    // The first chunk after the title must belong to the IMEI query; a leftover answer to the ESC
    // would take its place here.
    EXPECT_NE(logBox[1].find("AT+CGSN"), std::string::npos) << logBox[1];
    // The whole list is compared, so freeing the modem must not cost a repeated query.
    EXPECT_EQ(modem.Commands(), (std::vector<std::string>{"AT+CGSN", "AT+CSQ"}));
}

TEST(ConnectionTest, MissingPortEndsWithTheOpenMessage) {
    RecordingOperator op;
    // No log callback is passed, which has to work when the port can't be opened.
    const auto result = RunConnectionTest("vexlor-no-such-tty", op, nullptr, testing::FastTestWindow());
    EXPECT_FALSE(result.passed);
    EXPECT_EQ(result.text, "Ошибка открытия порта.\rВыберите другой COM-порт.");
    // The operator's text stays general, while the system's reason is kept apart in systemError,
    // with the error number, its name and an explanation.
    EXPECT_EQ(result.systemError, "open error: 2 (No such file or directory) - ENOENT: no such port (a modem "
                                  "unplugged, or a name mistyped)");
    ASSERT_EQ(op.shown.size(), 1u);
}

} // namespace
} // namespace vexlor
