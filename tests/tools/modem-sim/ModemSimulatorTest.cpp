// The simulator itself, driven through the channel over its pseudo-terminal: sends, references,
// failures, status reports, incoming messages and the log of decoded SMS-SUBMITs.
#include "modem-sim/ModemSimulator.h"

#include "link/ResultLines.h"
#include "modem-sim/SimPdu.h"
#include "pdu/DeliverParser.h"
#include "pdu/StatusReportParser.h"
#include "pdu/SubmitBuilder.h"
#include "support/ChannelFixture.h"

#include <gtest/gtest.h>

namespace vexlor {
namespace {

const std::string kDeliverPdu = "07919730071111F1040B919700214365F70000421030214365800441E19008";

// The last argument asks for a status report; with false, sending this PDU must bring none.
const std::string kShortPdu = ShortSMSTextToPDU("79001234567", "Hi", true, false);

TEST(ModemSimulator, ReferencesCountAndWrapAt256) {
    sim::SimScenario scenario;
    scenario.firstReference = 254;
    testing::ChannelHarness h(scenario);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(h.Send(kShortPdu), ExchangeResult::Answered);
    // The reference is one octet: 254, 255, then 256 wraps to 0.
    EXPECT_EQ(h.Lines(ResultLineKind::SendReference), (std::vector<std::string>{"254", "255", "0"}));
}

// `second` is what the channel must return for the second of three sends, the one that `mode`
// makes fail.
struct FailureCase {
    const char* name;
    sim::SendFailureMode mode;
    ExchangeResult second;
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class SimulatorSendFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SimulatorSendFailure, FailsOnlyTheChosenSend) {
    sim::SimScenario scenario;
    // Sends are counted from 1, so 2 leaves the first and the third to succeed. The third also
    // shows that the channel can still be used after each kind of failure, a timeout included.
    scenario.failSends = {{2, GetParam().mode}};
    testing::ChannelHarness h(scenario);
    EXPECT_EQ(h.Send(kShortPdu), ExchangeResult::Answered);
    EXPECT_EQ(h.Send(kShortPdu), GetParam().second);
    EXPECT_EQ(h.Send(kShortPdu), ExchangeResult::Answered);
    // A failed send takes no reference.
    EXPECT_EQ(h.Lines(ResultLineKind::SendReference), (std::vector<std::string>{"0", "1"}));
}

// Error and CmsError differ in what the modem is set to do, but the channel gives the same result
// for both. Only Silence has to run into the timeout.
INSTANTIATE_TEST_SUITE_P(
    Modes, SimulatorSendFailure,
    ::testing::Values(FailureCase{"Error", sim::SendFailureMode::Error, ExchangeResult::Error},
                      FailureCase{"CmsError", sim::SendFailureMode::CmsError, ExchangeResult::Error},
                      FailureCase{"Silence", sim::SendFailureMode::Silence, ExchangeResult::TimedOut}),
    [](const auto& info) { return std::string(info.param.name); });

// The announced length must match the PDU that follows. Five octets are announced and kShortPdu is
// longer, so the refusal comes after Ctrl-Z, not at the command itself.
TEST(ModemSimulator, WrongAnnouncedLengthIsRefused) {
    testing::ChannelHarness h({});
    // The PDU may go out only after the prompt has arrived.
    ASSERT_TRUE(h.channel.SendAndWait("AT+CMGS=5\r", ">"));
    EXPECT_EQ(h.channel.Exchange(kShortPdu + "\x1A", "OK"), ExchangeResult::Error);
    EXPECT_NE(h.channel.ReceiveBuffer().find("+CMS ERROR: 304"), std::string::npos);
}

TEST(ModemSimulator, StatusReportsFollowInTheConfiguredSequence) {
    sim::SimScenario scenario;
    scenario.reportDelayMs = 30;
    // Both statuses belong to one send: the simulator reports 48 first and then 0, each time with
    // that send's reference.
    scenario.reportStatuses = {48, 0};
    scenario.firstReference = 9;
    testing::ChannelHarness h(scenario);
    // Must precede the sends: without this indication no report is passed on, as the next test
    // shows.
    ASSERT_TRUE(h.channel.SendAndWait("AT+CNMI=2,2,0,1,0\r", "OK"));
    ASSERT_EQ(h.Send(ShortSMSTextToPDU("79001234567", "Hi", true, true)), ExchangeResult::Answered);
    ASSERT_EQ(h.Send(kShortPdu), ExchangeResult::Answered); // no report asked for this one
    // The reports come 30 ms after the send, outside any command's answer, so the test has to read
    // on before it looks for them.
    testing::DrainUntilQuiet(h.channel);
    const auto reports = h.Lines(ResultLineKind::StatusReport);
    ASSERT_EQ(reports.size(), 2u);
    const int statuses[] = {48, 0};
    for (std::size_t i = 0; i < reports.size(); ++i) {
        TSMSStatus status;
        ASSERT_EQ(ParseStatusReport(reports[i], CurrentLocalYear(), status), StatusReportResult::Usable)
            << reports[i];
        // 9 is the reference of the first send. The second send takes the next one, so a report
        // wrongly made for it would show up here or in the count above.
        EXPECT_EQ(status.MR, 9);
        EXPECT_EQ(status.Number, "79001234567");
        EXPECT_EQ(status.Status, statuses[i]);
    }
}

TEST(ModemSimulator, NoReportsWithoutTheIndicationSwitchedOn) {
    sim::SimScenario scenario;
    scenario.reportDelayMs = 10;
    testing::ChannelHarness h(scenario);
    // A report is asked for here, so only the missing AT+CNMI can account for the empty list. The
    // 10 ms delay lets a wrongly sent report arrive while the channel is drained.
    ASSERT_EQ(h.Send(ShortSMSTextToPDU("79001234567", "Hi", true, true)), ExchangeResult::Answered);
    testing::DrainUntilQuiet(h.channel);
    EXPECT_TRUE(h.Lines(ResultLineKind::StatusReport).empty());
}

TEST(ModemSimulator, LogsDecodedSubmitsOfBothCodings) {
    testing::ChannelHarness h({});
    // 200 letters exceed the 160 that one message holds in the 7-bit alphabet, hence two parts.
    // The callback returns a constant, which keeps the result the same on every run; the check
    // below compares with message.reference, not with 4660.
    const auto message = PlanOutgoingMessage("79001234567", std::string(200, 'a'), false,
                                             [](std::uint16_t) { return std::uint16_t{4660}; });
    ASSERT_EQ(message.parts.size(), 2u);
    for (const auto& part : message.parts)
        ASSERT_EQ(h.Send(part.pdu), ExchangeResult::Answered);
    // The Cyrillic text needs the other coding, and this is the one send that asks for a status
    // report.
    ASSERT_EQ(h.Send(ShortSMSTextToPDU("79001234567", "Привет, мир", false, true)), ExchangeResult::Answered);

    const auto submits = h.Submits();
    ASSERT_EQ(submits.size(), 3u);
    std::string joined;
    // The log keeps the order of sending, so entry i must hold part i + 1, and joining the texts
    // in that order restores the 200 letters.
    for (int i = 0; i < 2; ++i) {
        const auto& s = submits[i]["submit"];
        EXPECT_EQ(s["number"], "79001234567");
        EXPECT_EQ(s["parts"], 2);
        EXPECT_EQ(s["part"], i + 1);
        EXPECT_EQ(s["concat_ref"], message.reference);
        EXPECT_FALSE(s["srr"].get<bool>());
        joined += s["text"].get<std::string>();
    }
    EXPECT_EQ(joined, std::string(200, 'a'));
    EXPECT_EQ(submits[2]["submit"]["text"], "Привет, мир");
    EXPECT_TRUE(submits[2]["submit"]["srr"].get<bool>());
    // The two parts took references 0 and 1.
    EXPECT_EQ(submits[2]["reference"], 2);
}

TEST(ModemSimulator, IncomingMessagesOnCommandOnScheduleAndInjected) {
    sim::SimScenario scenario;
    // The first message waits for an AT+CMGD command, the second is due at 50 ms. The third way,
    // injection, comes further down.
    scenario.incoming = {{kDeliverPdu, std::nullopt, "AT+CMGD", 20}, {kDeliverPdu, 50u, "", 0}};
    testing::ChannelHarness h(scenario);
    // Before the indications are on, the scheduled message stays in the SIM.
    testing::DrainUntilQuiet(h.channel);
    std::string listing;
    ASSERT_TRUE(h.channel.SendAndCapture("AT+CMGL=4\r", "AT+CMGL", "OK", listing));
    // 23 is the length without the service centre field: the PDU has 31 octets, of which the first
    // 8 (a length octet of 07 and the 7 it counts) are left out.
    EXPECT_NE(listing.find("+CMGL: 1,0,,23\r\n" + kDeliverPdu), std::string::npos) << listing;

    ASSERT_TRUE(h.channel.SendAndWait("AT+CNMI=2,2,0,1,0\r", "OK"));
    // This command sets off the first scripted message. The indications are already on, so it
    // arrives as a result line instead of being stored.
    ASSERT_TRUE(h.channel.SendAndWait("AT+CMGD=1,4\r", "OK"));
    h.modem.Sim().InjectIncoming(kDeliverPdu);
    testing::DrainUntilQuiet(h.channel);
    const auto incoming = h.Lines(ResultLineKind::IncomingSms);
    // The two are the one set off by AT+CMGD and the injected one. The message stored earlier was
    // seen only in the listing.
    ASSERT_EQ(incoming.size(), 2u);
    for (const auto& pdu : incoming) {
        TSMSDeliver sms;
        EXPECT_EQ(ParseReceivedSMS(pdu, CurrentLocalYear(), sms), DeliverResult::Parsed) << pdu;
        EXPECT_EQ(sms.Text, "ABCD");
    }
}

TEST(ModemSimulator, ScenarioFileRefusesUnknownKeys) {
    // A misspelt key must throw; ignored, it would leave a scenario running with a default value
    // unnoticed. An unknown failure mode throws as well.
    EXPECT_THROW(sim::ScenarioFromJson(nlohmann::json::parse(R"({"rsi": 3})")), std::runtime_error);
    EXPECT_THROW(
        sim::ScenarioFromJson(nlohmann::json::parse(R"({"fail_sends": [{"send": 1, "mode": "x"}]})")),
        std::runtime_error);
    const auto s = sim::ScenarioFromJson(nlohmann::json::parse(
        R"({"rssi": 3, "fail_sends": [{"send": 2, "mode": "silence"}], "noise": ["^RSSI:3"],
            "answers": {"AT+X": "\r\nOK\u0000\r\n"}, "incoming": [{"pdu": "00", "at_ms": 5}]})"));
    EXPECT_EQ(s.rssi, 3);
    ASSERT_EQ(s.failSends.size(), 1u);
    EXPECT_EQ(s.failSends[0].mode, sim::SendFailureMode::Silence);
    // The JSON names neither flag: giving "noise" alone turns both places on.
    EXPECT_TRUE(s.noiseAfterEcho && s.noiseBeforeFinal);
    // The length 7 is needed because the text contains a NUL; without it the expected string would
    // end after "\r\nOK", at four characters.
    EXPECT_EQ(s.answers.at("AT+X"), std::string("\r\nOK\0\r\n", 7));
    EXPECT_EQ(s.incoming.at(0).atMs, 5u);

    const auto starting = sim::ScenarioFromJson(
        nlohmann::json::parse(R"({"refuse_first": 3, "refuse_with": "+CME ERROR: 515", "at_prompt": true})"));
    EXPECT_EQ(starting.refuseFirst, 3);
    EXPECT_EQ(starting.refuseWith, "+CME ERROR: 515");
    EXPECT_TRUE(starting.atPrompt);
    EXPECT_THROW(sim::ScenarioFromJson(nlohmann::json::parse(R"({"refuse_first": -1})")), std::runtime_error);
}

TEST(ModemSimulator, AStartingModemRefusesItsFirstCommands) {
    sim::SimScenario scenario;
    scenario.refuseFirst = 2;
    scenario.refuseWith = "+CMS ERROR: 314";
    testing::ChannelHarness h(scenario);
    EXPECT_EQ(h.channel.Exchange("AT\r", "OK"), ExchangeResult::Error);
    // A refused command is still echoed, so "AT\r" stands before the error.
    EXPECT_NE(h.channel.LastAnswer().find("AT\r\r\n+CMS ERROR: 314\r\n"), std::string::npos)
        << h.channel.LastAnswer();
    EXPECT_EQ(h.channel.Exchange("AT+CSQ\r", "OK"), ExchangeResult::Error);
    // The same command as the one just refused: with refuseFirst at 2, the third command is the
    // first to be answered.
    EXPECT_EQ(h.channel.Exchange("AT+CSQ\r", "OK"), ExchangeResult::Answered);
    EXPECT_NE(h.channel.LastAnswer().find("+CSQ: 20,0"), std::string::npos);
}

// At the "> " prompt every byte is message text until Ctrl-Z or ESC, as on a real modem: commands get no
// answer, ESC abandons the text and ends the prompt, and ESC outside the prompt changes nothing.
TEST(ModemSimulator, AtThePromptOnlyCtrlZOrEscCount) {
    sim::SimScenario scenario;
    scenario.atPrompt = true;
    testing::ChannelHarness h(scenario);
    // Taken as message text, so the channel waits in vain for OK.
    EXPECT_EQ(h.channel.Exchange("ATE1\r", "OK"), ExchangeResult::TimedOut);
    EXPECT_EQ(h.channel.Exchange("\x1B", "OK"), ExchangeResult::Answered);
    // The literal is split because "\x1BAT" would read as the hex escape 1BA followed by T.
    EXPECT_EQ(h.channel.Exchange("\x1B"
                                 "AT\r",
                                 "OK"),
              ExchangeResult::Answered);
    EXPECT_EQ(h.modem.Commands(), std::vector<std::string>{"AT"});
    std::vector<std::string> abandoned;
    for (const auto& entry : h.modem.Sim().LogEntries())
        if (entry.contains("abandoned"))
            abandoned.push_back(entry["abandoned"]);
    // Only the first ESC had text to abandon. ATE1 is logged here and is absent from the commands
    // above.
    EXPECT_EQ(abandoned, std::vector<std::string>{"ATE1"});
    // A send that follows works as usual.
    EXPECT_EQ(h.Send(kShortPdu), ExchangeResult::Answered);
}

} // namespace
} // namespace vexlor
