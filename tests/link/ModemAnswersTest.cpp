/*
 * Checks how raw modem answers become values, and how those values become what the operator sees.
 * Fixed answer texts go through the signal and IMEI readers and the filter for status lines that a
 * modem sends unasked; rssi and ber numbers go through the percentage, the indicator and the
 * question about going on. The tests need no port or simulated modem, and the tables put
 * neighbouring values on both sides of a limit, so a shifted threshold shows up as a single
 * failing case.
 */
#include "link/ModemAnswers.h"

#include "link/LinkFixture.h"
#include "link/ModemPreparation.h"
#include "link/UnsolicitedLines.h"

#include <gtest/gtest.h>

namespace vexlor {
namespace {

// In both numbers 99 stands for "no reading", so a failed parse is expected to give the same
// result as a modem that reports 99 itself.
struct PowerCase {
    const char* name;
    std::string answer;
    int rssi;
    int ber;
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const PowerCase& c, std::ostream* out) {
    *out << c.name;
}

class PowerLevelReading : public ::testing::TestWithParam<PowerCase> {};

TEST_P(PowerLevelReading, ReadsRssiAndBer) {
    const SignalReading r = PowerLevel(GetParam().answer);
    EXPECT_EQ(r.rssi, GetParam().rssi);
    EXPECT_EQ(r.ber, GetParam().ber);
}

// The two numbers fail separately: "x,2" loses the rssi and keeps ber 2, while "12,4" without a
// line end keeps rssi 12 and loses the ber, which may be cut short. A missing comma loses both.
// 256 must become 99, since squeezed into eight bits it would turn into 0 and pass for a real
// reading.
INSTANTIATE_TEST_SUITE_P(
    Cases, PowerLevelReading,
    ::testing::Values(PowerCase{"Plain", "AT+CSQ\r\r\n+CSQ: 17,3\r\n\r\nOK\r\n", 17, 3},
                      PowerCase{"NoComma", "AT+CSQ\r\r\n+CSQ: 17\r\n\r\nOK\r\n", 99, 99},
                      PowerCase{"NoHeader", "AT+CSQ\r\r\nOK\r\n", 99, 99},
                      PowerCase{"NoReading", "+CSQ: 99,99\r\n", 99, 99},
                      PowerCase{"RssiNotANumber", "+CSQ: x,2\r\n", 99, 2},
                      PowerCase{"RssiAbove255", "+CSQ: 256,2\r\n", 99, 2},
                      PowerCase{"BerWithoutCarriageReturn", "+CSQ: 12,4", 12, 99},
                      PowerCase{"LineFeedLineEnds", "AT+CSQ\r\n+CSQ: 12,4\nOK\n", 12, 4},
                      PowerCase{"NoiseBeforeAndInside",
                                "^RSSI:3\r\nAT+CSQ\r\r\n^MODE:5,4\r\n+CSQ: 21,0\r\n\r\nOK\r\n", 21, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty imei means that none was found.
struct ImeiCase {
    const char* name;
    std::string answer;
    std::string imei;
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const ImeiCase& c, std::ostream* out) {
    *out << c.name;
}

class ImeiExtraction : public ::testing::TestWithParam<ImeiCase> {};

TEST_P(ImeiExtraction, TakesTheAnswerLineAfterTheEcho) {
    EXPECT_EQ(ExtractImei(GetParam().answer), GetParam().imei);
}

// The echo with its carriage return is the anchor: without it even a good number is not taken.
// After it, blank lines and status lines are passed over, so in "HuaweiStatusLineFirst" the search
// skips "^RSSI:17" and the empty line and stops at the digits. An OK reached first gives an empty
// result, not "OK" as the IMEI.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImeiExtraction,
    ::testing::Values(
        ImeiCase{"Plain", "AT+CGSN\r\r\n356938035643809\r\n\r\nOK\r\n", "356938035643809"},
        ImeiCase{"NoEcho", "\r\n356938035643809\r\n\r\nOK\r\n", ""},
        ImeiCase{"EchoWithoutCarriageReturn", "AT+CGSN\n356938035643809\r\n", ""},
        ImeiCase{"OnlyOk", "AT+CGSN\r\r\nOK\r\n", ""},
        ImeiCase{"HuaweiStatusLineFirst", "AT+CGSN\r\r\n^RSSI:17\r\n\r\n356938035643809\r\n\r\nOK\r\n",
                 "356938035643809"},
        ImeiCase{"Sim800ReadyLines",
                 "AT+CGSN\r\r\nCall Ready\r\n\r\nSMS Ready\r\n\r\n861234567890123\r\n\r\nOK\r\n",
                 "861234567890123"},
        ImeiCase{"QuectelIndication", "AT+CGSN\r\r\n+QIND: \"csq\",20,99\r\n867698041234567\r\n\r\nOK\r\n",
                 "867698041234567"},
        ImeiCase{"AnswerWithoutLeadingLineEnd", "AT+CGSN\r356938035643809\r\nOK\r\n", "356938035643809"},
        ImeiCase{"LineFeedLineEnds", "AT+CGSN\r\n356938035643809\nOK\n", "356938035643809"},
        ImeiCase{"BlanksTrimmed", "AT+CGSN\r\r\n  356938035643809 \r\n\r\nOK\r\n", "356938035643809"}),
    [](const auto& info) { return std::string(info.param.name); });

struct StatusLineCase {
    const char* line;
    bool unsolicited;
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const StatusLineCase& c, std::ostream* out) {
    *out << c.line;
}

class StatusLines : public ::testing::TestWithParam<StatusLineCase> {};

TEST_P(StatusLines, AreToldFromAnswers) {
    EXPECT_EQ(IsUnsolicitedStatusLine(GetParam().line), GetParam().unsolicited) << GetParam().line;
}

// Letter case does not matter, as "Call Ready" and "SMS READY" both count; the channel's buffer
// holds its text in upper case. The ready words must fill the whole line: "RDY2" and "Call Ready
// now" are not status lines. No name generator is given here, so the tests are numbered.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusLines,
    ::testing::Values(StatusLineCase{"^RSSI:17", true}, StatusLineCase{"^DSFLOWRPT:0,0,0", true},
                      StatusLineCase{"^MODE:5,4", true}, StatusLineCase{"^BOOT:1,0,0,4", true},
                      StatusLineCase{"Call Ready", true}, StatusLineCase{"SMS READY", true},
                      StatusLineCase{"+QIND: SMS DONE", true}, StatusLineCase{"RDY", true},
                      StatusLineCase{"RDY2", false}, StatusLineCase{"+CSQ: 17,0", false},
                      StatusLineCase{"356938035643809", false}, StatusLineCase{"OK", false},
                      StatusLineCase{"+CMGL: 1,0,,24", false}, StatusLineCase{"Call Ready now", false}));

// A "+CMT:" line goes together with the line after it, which carries its message: "0791AA"
// disappears, but "07911122" belongs to the listing and stays. Blank lines and the doubled
// carriage return of the echo must survive, because code that reads the answer afterwards looks
// for them.
TEST(StripUnsolicitedLines, KeepsEchoAndAnswerAsSent) {
    EXPECT_EQ(StripUnsolicitedLines("AT+CMGL=4\r\r\n^RSSI:9\r\n+CMGL: 1,0,,3\r\n\r\n+CMT: ,20\r\n0791AA\r\n"
                                    "07911122\r\n\r\n^MODE:5\r\nOK\r\n"),
              "AT+CMGL=4\r\r\n+CMGL: 1,0,,3\r\n\r\n07911122\r\n\r\nOK\r\n");
    EXPECT_EQ(StripUnsolicitedLines("+CSQ: 1"), "+CSQ: 1"); // an unfinished line stays
}

TEST(SignalPercent, RoundsHalvesToEven) {
    // The expected values fit (rssi + 1) * 100 / 32. For 3 that is 12.5 and gives 12, for 11 it is
    // 37.5 and gives 38, so rounding halves up would fail on the first. 99 gets no special
    // treatment and yields 312; callers have to sort out a missing reading beforehand.
    const std::pair<int, int> cases[] = {{3, 12}, {11, 38}, {31, 100}, {0, 3}, {1, 6}, {15, 50}, {99, 312}};
    for (const auto& [rssi, percent] : cases)
        EXPECT_EQ(SignalPercent(rssi), percent) << "rssi " << rssi;
}

struct IndicatorCase {
    int rssi;
    int ber;
    int level;
    std::string hint;
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const IndicatorCase& c, std::ostream* out) {
    *out << "rssi " << c.rssi << ", ber " << c.ber;
}

class SignalIndicatorLevel : public ::testing::TestWithParam<IndicatorCase> {};

TEST_P(SignalIndicatorLevel, GivesPictureAndHint) {
    const SignalIndicator indicator = ShowSignalLevel(GetParam().rssi, GetParam().ber);
    EXPECT_EQ(indicator.level, GetParam().level);
    EXPECT_EQ(indicator.hint, GetParam().hint);
}

// Pairs of neighbours pin the steps: the level rises at rssi 6, 12, 17, 22 and 27. A 99 in either
// number leaves the hint empty, and in these cases the level is 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, SignalIndicatorLevel,
    ::testing::Values(IndicatorCase{5, 0, 0, "Уровень сигнала: 19%. Процент ошибок связи: << 0.2%."},
                      IndicatorCase{6, 7, 1, "Уровень сигнала: 22%. Процент ошибок связи: > 12.8%."},
                      IndicatorCase{11, 3, 1, "Уровень сигнала: 38%. Процент ошибок связи: 0.8 - 1.6%."},
                      IndicatorCase{12, 1, 2, "Уровень сигнала: 41%. Процент ошибок связи: 0.2 - 0.4%."},
                      IndicatorCase{16, 2, 2, "Уровень сигнала: 53%. Процент ошибок связи: 0.4 - 0.8%."},
                      IndicatorCase{17, 4, 3, "Уровень сигнала: 56%. Процент ошибок связи: 1.6 - 3.2%."},
                      IndicatorCase{21, 5, 3, "Уровень сигнала: 69%. Процент ошибок связи: 3.2 - 6.4%."},
                      IndicatorCase{22, 6, 4, "Уровень сигнала: 72%. Процент ошибок связи: 6.4 - 12.8%."},
                      IndicatorCase{26, 50, 4, "Уровень сигнала: 84%. Процент ошибок связи: << 0.2%."},
                      IndicatorCase{27, 0, 5, "Уровень сигнала: 88%. Процент ошибок связи: << 0.2%."},
                      IndicatorCase{31, 99, 5, ""}, IndicatorCase{99, 99, 5, ""},
                      IndicatorCase{99, 0, 5, ""}));

// The answers are handed to the recording operator in advance; cases that expect no question leave
// the list empty.
struct JudgementCase {
    const char* name;
    int rssi;
    int ber;
    std::vector<Answer> answers;
    bool goesOn;
    std::string question; // empty: no question
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const JudgementCase& c, std::ostream* out) {
    *out << c.name;
}

class SignalJudgement : public ::testing::TestWithParam<JudgementCase> {};

TEST_P(SignalJudgement, AsksOnlyAboutWeakSignalOrManyErrors) {
    testing::RecordingOperator op;
    op.answers.assign(GetParam().answers.begin(), GetParam().answers.end());
    SignalReading signal;
    signal.rssi = static_cast<std::uint8_t>(GetParam().rssi);
    signal.ber = static_cast<std::uint8_t>(GetParam().ber);
    EXPECT_EQ(JudgeSignal(signal, op), GetParam().goesOn);
    if (GetParam().question.empty()) {
        EXPECT_TRUE(op.shown.empty());
    } else {
        // One question is the limit even when both reasons apply: "WeakSignalYes" has rssi 11 and
        // ber 7, yet a single Yes about the signal lets the work go on. The size is asserted first
        // because the lines below index the list.
        ASSERT_EQ(op.shown.size(), 1u);
        EXPECT_TRUE(op.shown[0].question);
        EXPECT_EQ(op.shown[0].text, GetParam().question);
        EXPECT_EQ(op.shown[0].caption, "Внимание");
    }
}

// Rssi 11 asks and 12 does not; ber 4 asks and 3 does not. A 99 counts as unknown rather than bad,
// so "NoReading" goes on unasked, while "NoRssiButErrors" is still questioned about its ber of 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, SignalJudgement,
    ::testing::Values(
        JudgementCase{
            "WeakSignalNo", 11, 0, {Answer::No}, false, "Низкий уровень сигнала (38%).\rПродолжить?"},
        JudgementCase{
            "WeakSignalYes", 11, 7, {Answer::Yes}, true, "Низкий уровень сигнала (38%).\rПродолжить?"},
        JudgementCase{"ManyErrorsNo",
                      15,
                      5,
                      {Answer::No},
                      false,
                      "Плохое качество связи - большой процент ошибок (3.2 - 6.4%).\rПродолжить?"},
        JudgementCase{"ManyErrorsUnknownClass",
                      20,
                      50,
                      {Answer::Yes},
                      true,
                      "Плохое качество связи - большой процент ошибок ().\rПродолжить?"},
        JudgementCase{"NoReading", 99, 99, {}, true, ""},
        JudgementCase{"NoRssiButErrors",
                      99,
                      4,
                      {Answer::No},
                      false,
                      "Плохое качество связи - большой процент "
                      "ошибок (1.6 - 3.2%).\rПродолжить?"},
        JudgementCase{"Good", 12, 3, {}, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vexlor
