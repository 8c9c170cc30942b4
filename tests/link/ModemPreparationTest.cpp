/*
 * Runs the modem preparation against a simulated modem and checks the commands sent, the texts
 * shown to the operator, the returned IMEI and the fate of messages the modem had stored. A test
 * sets up a scenario, opens a channel on the simulator's path and calls PrepareModem, which
 * reports to a recording operator and hands stored messages to an intake. Commands are compared
 * with the simulator's own log, so they count as they reached the modem. Further tests cover
 * repeats after a refusal, recovery from an abandoned prompt, and RefreshSignal called on its own.
 */
#include "link/ModemPreparation.h"

#include "link/LinkFixture.h"
#include "link/ModemMemory.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>
#include <thread>

namespace vexlor {
namespace {

using testing::CapturedLog;
using testing::RecordingOperator;
using testing::SimulatedModem;

// A stored-message intake that keeps what it was handed and says it stored it.
class RecordingIntake : public StoredMessageIntake {
public:
    IntakeResult TakeStoredMessage(const std::string& pduLine, const IntakeContext& context) override {
        pdus.push_back(pduLine);
        contexts.push_back(context);
        return IntakeResult::Stored;
    }
    std::vector<std::string> pdus;
    std::vector<IntakeContext> contexts;
};

const std::string kStoredPdu = "07919730071111F1040B919700214365F70000421030214365800441E19008";

// One row of the table: the variant, the scenario and the operator's answers go in, the remaining
// fields must come out. The number of messages the intake should get is counted from the
// scenario's stored list.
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

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const PreparationCase& c, std::ostream* out) {
    *out << c.name;
}

sim::SimScenario With(std::function<void(sim::SimScenario&)> change) {
    sim::SimScenario s;
    change(s);
    return s;
}

const char* const kMemories = "AT+CPMS=\"SM\",\"SM\",\"SM\"";
// The two variants send the same commands and differ in one place: a mailing sets the message
// format before it asks for the IMEI, a reception afterwards.
const std::vector<std::string> kMailingCommands = {
    "ATE1", "AT+CSQ", "AT+CMGF=0", "AT+CGSN", kMemories, "AT+CNMI=2,1,0,1,0", "AT+CMGL=4"};
const std::vector<std::string> kReceptionCommands = {
    "ATE1", "AT+CSQ", "AT+CGSN", "AT+CMGF=0", kMemories, "AT+CNMI=2,1,0,1,0", "AT+CMGL=4"};
std::vector<std::string> Then(std::vector<std::string> commands, const std::vector<std::string>& more) {
    commands.insert(commands.end(), more.begin(), more.end());
    return commands;
}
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
    // Finding these values again in the intake's contexts shows that they were passed through.
    // 45000.5 has an exact binary form, which makes the plain equality check below valid.
    context.timeZone = 12;
    context.startTime = 45000.5;
    std::vector<SignalIndicator> indicators;
    context.showSignal = [&](const SignalIndicator& s) { indicators.push_back(s); };

    const PreparationResult result = PrepareModem(channel, context, op, intake);

    EXPECT_EQ(result.ok, c.ok);
    EXPECT_EQ(result.imei, c.ok ? c.imei : result.imei);
    EXPECT_EQ(op.Texts(), c.shown);
    EXPECT_EQ(modem.Commands(), c.commands);
    // More than one expected command means that the modem got past ATE1 to AT+CSQ. A mailing must
    // then show the indicator exactly once, even if the operator goes on to refuse the weak signal
    // or the reading is 99; a reception must not show it at all.
    const bool signalRead = c.commands.size() > 1 && c.scenario.silent.empty();
    EXPECT_EQ(indicators.size(), mailing && signalRead ? 1u : 0u);
    // Statuses 0 and 1 mark received messages, unread and read; higher ones must not reach the
    // intake. The count applies only if the run succeeds and the listing is not refused, otherwise
    // nothing may be handed over.
    const auto received = std::count_if(c.scenario.stored.begin(), c.scenario.stored.end(),
                                        [](const sim::StoredMessage& m) { return m.stat <= 1; });
    ASSERT_EQ(intake.pdus.size(), c.ok && !c.scenario.cmglError ? static_cast<std::size_t>(received) : 0u);
    for (std::size_t i = 0; i < intake.pdus.size(); ++i) {
        EXPECT_EQ(intake.pdus[i], kStoredPdu);
        EXPECT_EQ(intake.contexts[i].imei, c.imei);
        EXPECT_EQ(intake.contexts[i].timeZone, 12);
        EXPECT_EQ(intake.contexts[i].startTime, 45000.5);
    }
}

// Each row's name becomes part of a test name, so GoogleTest needs it to be unique and made of
// letters, digits or underscores. A row that fails lists the commands up to the point where the
// preparation stopped: a refused signal question leaves ATE1 and AT+CSQ, a missing IMEI ends after
// the second AT+CGSN.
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
                            // At 15 the weak-signal question of the rows above no longer appears,
                            // so the question about errors stands alone; error class 5 is worded
                            // as 3.2 - 6.4%.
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
                            // 99 is the standard's value for unknown, for strength and error rate
                            // alike. It is not treated as a weak signal or as many errors: no
                            // question is asked and the preparation goes on.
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
                        {"ATE1", "AT+CSQ", "AT+CMGF=0", "AT+CGSN", kMemories, "AT+CNMI=2,1,0,1,0",
                         "AT+CNMI=1,1,0,1,0", "AT+CMGL=4"},
                        kImei},
        // A listing refused with "ERROR" is first taken for a starting modem's refusal and sent again; a
        // listing that fails for good deletes nothing.
        PreparationCase{
            "ListingRefused",
            PreparationVariant::Reception,
            With([](auto& s) {
                // The expected list already ends with the first AT+CMGL=4, so five more make six
                // sendings. The failed listing is reported to the operator, yet the preparation
                // succeeds and returns the IMEI.
                s.cmglError = true;
                s.stored = {{1, 0, kStoredPdu}};
            }),
            {},
            true,
            {kListingFailedText},
            Then(kReceptionCommands, {"AT+CMGL=4", "AT+CMGL=4", "AT+CMGL=4", "AT+CMGL=4", "AT+CMGL=4"}),
            kImei},
        PreparationCase{"ThreeMemoriesRefused",
                        PreparationVariant::Mailing,
                        With([](auto& s) {
                            // This refusal is not repeated: the preparation falls back at once to
                            // the form with a single memory and then carries on as usual.
                            s.answers = {{"AT+CPMS=\"SM\",\"SM\",\"SM\"", "\r\n+CMS ERROR: 302\r\n"}};
                        }),
                        {},
                        true,
                        {},
                        {"ATE1", "AT+CSQ", "AT+CMGF=0", "AT+CGSN", kMemories, "AT+CPMS=\"SM\"",
                         "AT+CNMI=2,1,0,1,0", "AT+CMGL=4"},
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
                            // The status line contains digits but must not be taken for an IMEI,
                            // so the request is sent a second time and then given up.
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
                            // Lines the modem sends of its own accord are mixed into its answers.
                            // The commands expected are still those of a quiet modem, plus one
                            // deletion, so none of these lines may be read as an answer.
                            s.noise = {"^RSSI:17", "Call Ready", "+QIND: \"csq\",20,99", "^DSFLOWRPT:0,0"};
                            s.noiseAfterEcho = true;
                            s.noiseBeforeFinal = true;
                            s.chunkSize = 5;
                            s.chunkGapMs = 1;
                            s.stored = {{1, 1, kStoredPdu}, {2, 2, kStoredPdu}};
                        }),
                        {},
                        true,
                        {},
                        Then(kReceptionCommands, {"AT+CMGD=1"}),
                        kImei}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Preparation, StartingModemRefusalsAreTold) {
    // The refusal comes back in one form, with a blank after the colon even if the modem left it
    // out; an empty result means the answer is no refusal of a starting modem. Codes are compared
    // as whole numbers: 5150 and 31 must not match 515 and 314.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ATE1\r\r\nERROR\r\n", "ERROR"},
        {"AT+CMGF=0\r\r\n+CME ERROR: 515\r\n", "+CME ERROR: 515"},
        {"\r\n+CME ERROR:14\r\n", "+CME ERROR: 14"},
        {"\r\n+CMS ERROR: 314\r\n", "+CMS ERROR: 314"},
        {"\r\n+CMS ERROR: 515\r\n", "+CMS ERROR: 515"},
        {"\r\n+CME ERROR: 10\r\n", ""},   // SIM not inserted: repeating does not help
        {"\r\n+CME ERROR: 5150\r\n", ""}, // not 515
        {"\r\n+CMS ERROR: 500\r\n", ""},
        {"\r\n+CME ERROR: SIM busy\r\n", ""},
        {"\r\n+CMS ERROR: 31\r\n", ""},
        {"\r\nOK\r\n", ""},
        {"", ""},
    };
    for (const auto& [answer, refusal] : cases)
        EXPECT_EQ(StartingModemRefusal(answer), refusal) << answer;
}

// The first sending is not a repeat, so echoCommands is one more than repeatsLogged: two refusals
// give three ATE1 and two log lines.
struct StartingCase {
    const char* name;
    int refuseFirst;
    std::string refuseWith;
    bool ok;
    int echoCommands;  // how often "ATE1" was sent
    int repeatsLogged; // "повтор" lines in the traffic log
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const StartingCase& c, std::ostream* out) {
    *out << c.name;
}

class StartingModem : public ::testing::TestWithParam<StartingCase> {};

// A modem that refuses its first commands while it starts: each refused command goes again, a second
// apart, up to five times; any other error ends the preparation at once.
TEST_P(StartingModem, RefusedCommandsAreSentAgain) {
    const auto& c = GetParam();
    sim::SimScenario scenario;
    scenario.refuseFirst = c.refuseFirst;
    scenario.refuseWith = c.refuseWith;
    SimulatedModem modem(scenario);
    RecordingOperator op;
    CapturedLog log;
    ChannelHooks hooks;
    hooks.log = log.Sink();
    ModemChannel channel(testing::FastReception(), op, hooks);
    ASSERT_TRUE(channel.OpenPort(modem.Path()));
    RecordingIntake intake;
    PreparationContext context;
    context.variant = PreparationVariant::Reception;
    const auto start = std::chrono::steady_clock::now();
    const PreparationResult result = PrepareModem(channel, context, op, intake);
    const auto took = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(result.ok, c.ok);
    const auto commands = modem.Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "ATE1"), c.echoCommands);
    const std::string lines = log.ProgramLines();
    int repeats = 0;
    for (std::size_t at = lines.find("повтор"); at != std::string::npos; at = lines.find("повтор", at + 1))
        ++repeats;
    EXPECT_EQ(repeats, c.repeatsLogged) << lines;
    if (c.repeatsLogged > 0) {
        EXPECT_TRUE(log.HasProgramLine("Модем не готов: " + StartingModemRefusal("\r\n" + c.refuseWith) +
                                       " на ATE1, повтор 1 из 5 через 1 с"))
            << lines;
        // The repeats are a second apart.
        EXPECT_GE(took, std::chrono::milliseconds(1000 * c.repeatsLogged - 50));
    }
    if (c.ok) {
        EXPECT_EQ(result.imei, kImei);
        EXPECT_TRUE(op.shown.empty());
    } else {
        EXPECT_EQ(op.Texts(), std::vector<std::string>{kCommandError});
        // Builds echoCommands copies of ATE1, so a failed preparation may have sent nothing but
        // that command.
        EXPECT_EQ(commands, std::vector<std::string>(c.echoCommands, "ATE1"));
    }
}

// Six refusals are the fewest that defeat the limit: the first sending and all five repeats are
// refused, whereas after five refusals the last repeat would get through. That row therefore waits
// about five seconds.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartingModem,
    ::testing::Values(StartingCase{"PlainError", 2, "ERROR", true, 3, 2},
                      StartingCase{"WavecomInitialising", 1, "+CME ERROR: 515", true, 2, 1},
                      StartingCase{"SimBusy", 1, "+CMS ERROR: 314", true, 2, 1},
                      StartingCase{"SimMissingIsNotRepeated", 1, "+CME ERROR: 10", false, 1, 0},
                      StartingCase{"GivesUpAfterFiveRepeats", 6, "ERROR", false, 6, 5}),
    [](const auto& info) { return std::string(info.param.name); });

ChannelHooks Quiet() {
    ChannelHooks hooks;
    hooks.log = nullptr;
    return hooks;
}

// A program that stopped or crashed right after the "> " prompt leaves the modem taking every byte as
// message text; the next preparation frees it with ESC instead of running into time-outs.
TEST(Preparation, AModemLeftAtThePromptRecoversAtOnce) {
    // The simulator outlives every channel of this test, so its wait for message text carries over
    // from the crashed channel to the next one.
    SimulatedModem modem({});
    RecordingOperator op;
    {
        ModemChannel crashed(testing::FastMailing(), op, Quiet());
        ASSERT_TRUE(crashed.OpenPort(modem.Path()));
        ASSERT_TRUE(crashed.SendAndWait("AT+CMGS=20\r", ">"));
    } // closed without the PDU or ESC, as a killed program leaves it
    for (const auto variant : {PreparationVariant::Reception, PreparationVariant::Mailing}) {
        ModemChannel channel(variant == PreparationVariant::Mailing ? testing::FastMailing()
                                                                    : testing::FastReception(),
                             op, Quiet());
        ASSERT_TRUE(channel.OpenPort(modem.Path()));
        RecordingIntake intake;
        PreparationContext context;
        context.variant = variant;
        const PreparationResult result = PrepareModem(channel, context, op, intake);
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.imei, kImei);
        // GoogleTest evaluates the streamed message only when the check fails, so front() is never
        // called on an empty list.
        EXPECT_TRUE(op.shown.empty()) << op.Texts().front();
        channel.ClosePort();
    }
    int abandoned = 0;
    for (const auto& entry : modem.Sim().LogEntries())
        abandoned += entry.contains("abandoned") ? 1 : 0;
    // One abandoned message in two preparations: the first round ended the input left open, and
    // the second met a modem that had already recovered.
    EXPECT_EQ(abandoned, 1);
}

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
    // The log keeps the raw answer with its echo and line ends, so it shows that the modem did
    // reply OK but sent no number.
    EXPECT_TRUE(log.HasProgramLine("I can't extract IMEI: \"AT+CGSN\r\r\nOK\r\n\"")) << log.ProgramLines();
}

// What the intake says of each message decides whether the modem deletes it.
class AnsweringIntake : public StoredMessageIntake {
public:
    // refuseAt is checked first and throws, as a full database would; a line without an entry in
    // results counts as stored.
    IntakeResult TakeStoredMessage(const std::string& pduLine, const IntakeContext&) override {
        if (pduLine == refuseAt)
            throw std::runtime_error("database or disk is full");
        const auto found = results.find(pduLine);
        return found != results.end() ? found->second : IntakeResult::Stored;
    }
    std::map<std::string, IntakeResult> results;
    std::string refuseAt;
};

// Distinct PDU lines; the intake here does not read them.
std::string Pdu(int n) {
    // Replaces the last two digits by 0 and n, so n has to be a single digit to keep the length:
    // Pdu(3) ends in 03.
    return kStoredPdu.substr(0, kStoredPdu.size() - 2) + "0" + std::to_string(n);
}

TEST(Preparation, StoredMessagesAreDeletedByIndexOnlyWhenTheIntakeStoredThem) {
    sim::SimScenario scenario;
    // One message per outcome, as index, status and PDU: 1 is stored and deleted, 4 has a status
    // that is not a received one and never reaches the intake, 5 was stored earlier and is deleted
    // too, 7 is unreadable and stays, 9 makes the intake throw and stays.
    scenario.stored = {{1, 1, Pdu(1)}, {4, 3, Pdu(2)}, {5, 0, Pdu(3)}, {7, 0, Pdu(4)}, {9, 0, Pdu(5)}};
    scenario.noise = {"^BOOT:1,0,0,4"};
    scenario.noiseBeforeFinal = true;
    SimulatedModem modem(scenario);
    RecordingOperator op;
    ChannelHooks hooks;
    hooks.log = nullptr;
    ModemChannel channel(testing::FastReception(), op, hooks);
    ASSERT_TRUE(channel.OpenPort(modem.Path()));
    AnsweringIntake intake;
    intake.results = {{Pdu(3), IntakeResult::AlreadyStored}, {Pdu(4), IntakeResult::Unreadable}};
    intake.refuseAt = Pdu(5);
    PreparationContext context;
    context.variant = PreparationVariant::Reception;
    // A refused write goes on to the owner; what was stored before it is deleted, the rest stays.
    EXPECT_THROW(PrepareModem(channel, context, op, intake), std::runtime_error);
    const auto commands = modem.Commands();
    // Looks at the end of the log: after the listing there may be deletions for 1 and 5 alone. The
    // extra parentheses around the second list keep its commas from splitting the macro's
    // arguments.
    EXPECT_EQ(std::vector<std::string>(commands.end() - 3, commands.end()),
              (std::vector<std::string>{"AT+CMGL=4", "AT+CMGD=1", "AT+CMGD=5"}));
    // The simulator may still be carrying out the last deletion when PrepareModem has already been
    // left by the exception, so its store is polled up to 100 times, 10 ms apart; the check below
    // then decides.
    for (int i = 0; i < 100 && modem.Sim().StoredIndexes().size() != 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(modem.Sim().StoredIndexes(), (std::vector<int>{4, 7, 9}));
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
    // RefreshSignal works on an open channel without a preparation before it. The third argument
    // is optional and receives the raw figures, while the callback gets the values ready for
    // display.
    ASSERT_TRUE(RefreshSignal(channel, show, &reading));
    EXPECT_EQ(reading.rssi, 23);
    EXPECT_EQ(reading.ber, 2);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].level, 4);
    EXPECT_EQ(shown[0].hint, "Уровень сигнала: 75%. Процент ошибок связи: 0.4 - 0.8%.");
}

TEST(Preparation, RefreshSignalFailsWithoutEcho) {
    sim::SimScenario scenario;
    // Without the echo the answer is not accepted, so the call fails and the callback is not run;
    // an indicator shown earlier would not be replaced.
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
