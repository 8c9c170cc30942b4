#include "link/ModemPreparation.h"

#include "link/LinkFixture.h"

#include <gtest/gtest.h>

namespace vexlor {
namespace {

using testing::CapturedLog;
using testing::RecordingOperator;
using testing::SimulatedModem;

// A stored-message intake that keeps what it was handed.
class RecordingIntake : public StoredMessageIntake {
public:
    void ImportStoredMessages(const std::string& listing, int zone, TDateTime start,
                              const std::string& imei) override {
        listings.push_back(listing);
        timeZone = zone;
        startTime = start;
        imeis.push_back(imei);
    }
    std::vector<std::string> listings;
    std::vector<std::string> imeis;
    int timeZone = 0;
    TDateTime startTime = 0;
};

const std::string kStoredPdu = "07919730071111F1040B919700214365F70000421030214365800441E19008";

struct PreparationCase {
    const char* name;
    PreparationVariant variant;
    sim::SimScenario scenario;
    std::vector<Answer> answers;
    bool ok;
    std::vector<std::string> shown;    // every message and question, in order
    std::vector<std::string> commands; // the modem's log, in order
    std::string imei;
};

sim::SimScenario With(std::function<void(sim::SimScenario&)> change) {
    sim::SimScenario s;
    change(s);
    return s;
}

const std::vector<std::string> kMailingCommands = {"ATE1",      "AT+CSQ",         "AT+CMGF=0",
                                                   "AT+CGSN",   "AT+CPMS=\"SM\"", "AT+CNMI=2,2,0,1,0",
                                                   "AT+CMGL=4", "AT+CMGD=1,4"};
const std::vector<std::string> kReceptionCommands = {"ATE1",      "AT+CSQ",         "AT+CGSN",
                                                     "AT+CMGF=0", "AT+CPMS=\"SM\"", "AT+CNMI=2,2,0,1,0",
                                                     "AT+CMGL=4", "AT+CMGD=1,4"};
const char* const kCommandError = "Ошибка при выполнении AT-команды.";
const char* const kImei = "356938035643809";

class Preparation : public ::testing::TestWithParam<PreparationCase> {};

TEST_P(Preparation, RunsTheCommandsAndAsksAsTheModemAnswers) {
    const auto& c = GetParam();
    SimulatedModem modem(c.scenario);
    RecordingOperator op;
    op.answers.assign(c.answers.begin(), c.answers.end());
    CapturedLog log;
    ChannelHooks hooks;
    hooks.log = log.Sink();
    const bool mailing = c.variant == PreparationVariant::Mailing;
    ModemChannel channel(mailing ? testing::FastMailing() : testing::FastReception(), op, hooks);
    ASSERT_TRUE(channel.OpenPort(modem.Path()));
    RecordingIntake intake;
    PreparationContext context;
    context.variant = c.variant;
    context.timeZone = 12;
    context.startTime = 45000.5;
    std::vector<SignalIndicator> indicators;
    context.showSignal = [&](const SignalIndicator& s) { indicators.push_back(s); };

    const PreparationResult result = PrepareModem(channel, context, op, intake);

    EXPECT_EQ(result.ok, c.ok);
    EXPECT_EQ(result.imei, c.ok ? c.imei : result.imei);
    EXPECT_EQ(op.Texts(), c.shown);
    EXPECT_EQ(modem.Commands(), c.commands);
    const bool signalRead = c.commands.size() > 1 && c.scenario.silent.empty();
    EXPECT_EQ(indicators.size(), mailing && signalRead ? 1u : 0u);
    if (c.ok) {
        ASSERT_EQ(intake.listings.size(), 1u);
        EXPECT_EQ(intake.imeis[0], c.imei);
        EXPECT_EQ(intake.timeZone, 12);
        EXPECT_EQ(intake.startTime, 45000.5);
        EXPECT_EQ(intake.listings[0].find('^'), std::string::npos) << "status lines reach the intake";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Preparation,
    ::testing::Values(
        PreparationCase{"Mailing", PreparationVariant::Mailing, {}, {}, true, {}, kMailingCommands, kImei},
        PreparationCase{
            "Reception", PreparationVariant::Reception, {}, {}, true, {}, kReceptionCommands, kImei},
        PreparationCase{"WeakSignalRefused",
                        PreparationVariant::Mailing,
                        With([](auto& s) { s.rssi = 11; }),
                        {Answer::No},
                        false,
                        {"Низкий уровень сигнала (38%).\rПродолжить?"},
                        {"ATE1", "AT+CSQ"},
                        ""},
        PreparationCase{"WeakSignalAccepted",
                        PreparationVariant::Reception,
                        With([](auto& s) { s.rssi = 11; }),
                        {Answer::Yes},
                        true,
                        {"Низкий уровень сигнала (38%).\rПродолжить?"},
                        kReceptionCommands,
                        kImei},
        PreparationCase{"ManyErrorsRefused",
                        PreparationVariant::Reception,
                        With([](auto& s) {
                            s.rssi = 15;
                            s.ber = 5;
                        }),
                        {Answer::No},
                        false,
                        {"Плохое качество связи - большой процент ошибок (3.2 - 6.4%).\rПродолжить?"},
                        {"ATE1", "AT+CSQ"},
                        ""},
        PreparationCase{"NoSignalReading",
                        PreparationVariant::Mailing,
                        With([](auto& s) {
                            s.rssi = 99;
                            s.ber = 99;
                        }),
                        {},
                        true,
                        {},
                        kMailingCommands,
                        kImei},
        PreparationCase{"FirstIndicationFormRefused",
                        PreparationVariant::Mailing,
                        With([](auto& s) { s.refuseFirstCnmi = true; }),
                        {},
                        true,
                        {},
                        {"ATE1", "AT+CSQ", "AT+CMGF=0", "AT+CGSN", "AT+CPMS=\"SM\"", "AT+CNMI=2,2,0,1,0",
                         "AT+CNMI=1,2,0,1,0", "AT+CMGL=4", "AT+CMGD=1,4"},
                        kImei},
        PreparationCase{"ListingRefused",
                        PreparationVariant::Reception,
                        With([](auto& s) { s.cmglError = true; }),
                        {},
                        true,
                        {kCommandError},
                        kReceptionCommands,
                        kImei},
        PreparationCase{"ImeiWithoutEcho",
                        PreparationVariant::Mailing,
                        With([](auto& s) { s.noEchoFor = {"AT+CGSN"}; }),
                        {},
                        false,
                        {kCommandError},
                        {"ATE1", "AT+CSQ", "AT+CMGF=0", "AT+CGSN"},
                        ""},
        PreparationCase{"ImeiMissing",
                        PreparationVariant::Reception,
                        With([](auto& s) { s.imei = ""; }),
                        {},
                        false,
                        {"Не могу получить IMEI."},
                        {"ATE1", "AT+CSQ", "AT+CGSN", "AT+CGSN"},
                        ""},
        PreparationCase{"ImeiOnlyStatusLines",
                        PreparationVariant::Mailing,
                        With([](auto& s) {
                            s.imei = "";
                            s.noise = {"^RSSI:17"};
                            s.noiseAfterEcho = true;
                        }),
                        {},
                        false,
                        {"Не могу получить IMEI."},
                        {"ATE1", "AT+CSQ", "AT+CMGF=0", "AT+CGSN", "AT+CGSN"},
                        ""},
        PreparationCase{"EchoCommandUnanswered",
                        PreparationVariant::Mailing,
                        With([](auto& s) { s.silent = {"ATE1"}; }),
                        {},
                        false,
                        {kCommandError},
                        {"ATE1"},
                        ""},
        PreparationCase{"NoisyModemInSmallChunks",
                        PreparationVariant::Reception,
                        With([](auto& s) {
                            s.noise = {"^RSSI:17", "Call Ready", "+QIND: \"csq\",20,99", "^DSFLOWRPT:0,0"};
                            s.noiseAfterEcho = true;
                            s.noiseBeforeFinal = true;
                            s.chunkSize = 5;
                            s.chunkGapMs = 1;
                            s.stored = {{1, 1, kStoredPdu}};
                        }),
                        {},
                        true,
                        {},
                        kReceptionCommands,
                        kImei}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Preparation, MissingImeiIsLoggedWithTheLastAnswer) {
    sim::SimScenario scenario;
    scenario.imei = "";
    SimulatedModem modem(scenario);
    RecordingOperator op;
    CapturedLog log;
    ChannelHooks hooks;
    hooks.log = log.Sink();
    ModemChannel channel(testing::FastReception(), op, hooks);
    ASSERT_TRUE(channel.OpenPort(modem.Path()));
    DiscardingIntake intake;
    PreparationContext context;
    context.variant = PreparationVariant::Reception;
    EXPECT_FALSE(PrepareModem(channel, context, op, intake).ok);
    EXPECT_TRUE(log.HasProgramLine("I can't extract IMEI: \"AT+CGSN\r\r\nOK\r\n\"")) << log.ProgramLines();
}

TEST(Preparation, StoredMessagesAreHandedOverThenDeleted) {
    sim::SimScenario scenario;
    scenario.stored = {{1, 1, kStoredPdu}, {4, 3, kStoredPdu}};
    scenario.noise = {"^BOOT:1,0,0,4"};
    scenario.noiseBeforeFinal = true;
    SimulatedModem modem(scenario);
    RecordingOperator op;
    ChannelHooks hooks;
    hooks.log = nullptr;
    ModemChannel channel(testing::FastReception(), op, hooks);
    ASSERT_TRUE(channel.OpenPort(modem.Path()));
    RecordingIntake intake;
    PreparationContext context;
    context.variant = PreparationVariant::Reception;
    ASSERT_TRUE(PrepareModem(channel, context, op, intake).ok);
    ASSERT_EQ(intake.listings.size(), 1u);
    // The status line before "OK" is gone; the blank line that led it stays.
    EXPECT_EQ(intake.listings[0], "AT+CMGL=4\r\r\n+CMGL: 1,1,,23\r\n" + kStoredPdu +
                                      "\r\n+CMGL: 4,3,,23\r\n" + kStoredPdu + "\r\n\r\n\r\nOK\r\n");
    std::string again;
    ASSERT_TRUE(channel.SendAndCapture("AT+CMGL=4\r", "AT+CMGL", "OK", again));
    EXPECT_EQ(again.find("+CMGL:"), std::string::npos);
}

TEST(Preparation, MailingShowsTheSignalIndicator) {
    sim::SimScenario scenario;
    scenario.rssi = 23;
    scenario.ber = 2;
    SimulatedModem modem(scenario);
    RecordingOperator op;
    ChannelHooks hooks;
    hooks.log = nullptr;
    ModemChannel channel(testing::FastMailing(), op, hooks);
    ASSERT_TRUE(channel.OpenPort(modem.Path()));
    std::vector<SignalIndicator> shown;
    const auto show = [&](const SignalIndicator& s) { shown.push_back(s); };
    SignalReading reading;
    ASSERT_TRUE(RefreshSignal(channel, show, &reading));
    EXPECT_EQ(reading.rssi, 23);
    EXPECT_EQ(reading.ber, 2);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].level, 4);
    EXPECT_EQ(shown[0].hint, "Уровень сигнала: 75%. Процент ошибок связи: 0.4 - 0.8%.");
}

TEST(Preparation, RefreshSignalFailsWithoutEcho) {
    sim::SimScenario scenario;
    scenario.echo = false;
    SimulatedModem modem(scenario);
    RecordingOperator op;
    ChannelHooks hooks;
    hooks.log = nullptr;
    ModemChannel channel(testing::FastMailing(), op, hooks);
    ASSERT_TRUE(channel.OpenPort(modem.Path()));
    bool shown = false;
    EXPECT_FALSE(RefreshSignal(channel, [&](const SignalIndicator&) { shown = true; }));
    EXPECT_FALSE(shown);
}

} // namespace
} // namespace vexlor
