// The reception against a simulated modem over a real pseudo-terminal.
#include "link/ModemMemory.h"
#include "reception/ReceptionFixture.h"

#include <gtest/gtest.h>

namespace vexlor {
namespace {

using testing::CmtLines;
using testing::PartPdu;
using testing::SinglePdu;

// Adds nothing to the fixture; it exists so that these plain tests have a suite name of their own,
// apart from the parameterised suites below that share the same base.
class ReceptionTest : public testing::ReceptionFixture {};

// The four slots cover the outcomes of an import: two messages that are stored and deleted, and
// two entries that must survive. Only after a successful store may an entry be deleted, because
// the modem's copy is otherwise the last one.
TEST_F(ReceptionTest, StartImportsTheSimMemoryOnceAndDeletesWhatItStored) {
    sim::SimScenario scenario;
    scenario.stored = {{1, 0, SinglePdu("unread")},
                       {2, 1, SinglePdu("read", 1)},
                       {3, 2, "0011000B919761123456F70000AA0141"}, // an outgoing message kept on the SIM
                       {4, 0, "07919761989901F004"}};              // a received one that does not parse
    StartModem(scenario);

    ASSERT_TRUE(reception->StartReception()) << ::testing::PrintToString(op.Texts());
    EXPECT_TRUE(reception->IsReceptionActive());
    EXPECT_EQ(reception->IMEI(), "356938035643809");
    // Commands are copied at this point, before the second start adds its own, so the range after
    // the listing holds just what the first start sent.
    const auto commands = modem->Commands();
    const auto listing = std::find(commands.begin(), commands.end(), "AT+CMGL=4");
    ASSERT_NE(listing, commands.end());
    // Comparing everything after the listing, instead of counting deletions, also fails on a
    // deletion of slot 3 or 4, a wrong order or any extra command. The assertion before it is
    // needed because stepping past an end iterator is undefined.
    EXPECT_EQ(std::vector<std::string>(listing + 1, commands.end()),
              (std::vector<std::string>{"AT+CMGD=1", "AT+CMGD=2"}))
        << "exactly the stored messages are deleted, by index; the outgoing one and the unreadable one stay";
    EXPECT_TRUE(log.HasProgramLine(kReceptionStartLine));
    EXPECT_NE(log.ProgramLines().find("Read SMS parse error: "), std::string::npos);

    // Rows come sorted by time, not by insertion. The PDUs are stamped 10:00 and 10:01, which
    // fixes "unread" before "read".
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text, "unread");
    EXPECT_EQ(rows[1].text, "read");
    EXPECT_EQ(rows[0].imei, "356938035643809");
    EXPECT_EQ(rows[1].imei, "356938035643809");
    EXPECT_EQ(Arrived(), (std::vector<std::string>{"unread", "read"}));

    // The next start finds only what was left, so nothing is imported twice.
    reception->StopReception();
    EXPECT_FALSE(reception->IsReceptionActive());
    ASSERT_TRUE(reception->StartReception());
    EXPECT_EQ(Rows().size(), 2u);
    // The command list belongs to the modem, which outlives both starts, so 2 means one listing
    // for each start.
    EXPECT_EQ(CommandCount("AT+CMGL=4"), 2u);
    EXPECT_EQ(modem->Sim().StoredIndexes(), (std::vector<int>{3, 4}));
}

// How a "+CMT:" and its PDU line come in pieces: the first piece is read by one tick, the rest by a later.
struct SplitCase {
    const char* name;
    std::size_t firstPieceLength; // of the whole "+CMT:" text; 0 means up to the end of the header line
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const SplitCase& c, std::ostream* out) {
    *out << c.name;
}

class SplitCmt : public testing::ReceptionFixture, public ::testing::WithParamInterface<SplitCase> {};

// A tick may end in the middle of a message, so the reception has to keep the unfinished piece and
// join it with what a later tick reads. Acting on the piece alone would give a parse error or a
// lost message.
TEST_P(SplitCmt, IsCompletedInALaterTick) {
    StartModem({});
    ASSERT_TRUE(reception->StartReception());
    const std::string pdu = SinglePdu("split");
    const std::string whole = CmtLines(pdu);
    // A length of 0 cuts where the PDU begins, so the header line with its line end goes first and
    // the PDU comes later.
    const std::size_t cut = GetParam().firstPieceLength != 0 ? GetParam().firstPieceLength : whole.find(pdu);
    const std::string first = whole.substr(0, cut);
    modem->Sim().InjectRaw(first);
    // Waiting for the traffic log proves that the first piece was really consumed. Without it the
    // empty store below could just mean that nothing had been read yet. The additional tick then
    // gives the reception a chance to act too early.
    ASSERT_TRUE(TickUntil([&] { return ReadFromModem(first); }));
    reception->PollTick();
    EXPECT_TRUE(Rows().empty()) << "stored before its PDU line was complete";

    modem->Sim().InjectRaw(whole.substr(cut));
    ASSERT_TRUE(TickUntil([&] { return !Rows().empty(); }));
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows()[0].text, "split");
    // "+CMT:" carries the message itself and no memory index, so there is nothing to delete. A
    // deletion here could hit an unrelated message.
    EXPECT_EQ(DeletionCount(), 0u) << "a message handed to the port is not in the modem's memory";
    EXPECT_EQ(log.ProgramLines().find("parse error"), std::string::npos) << log.ProgramLines();
}

// A cut of 6 leaves "\r\n+CMT" in the first piece, so even the header's name lacks its colon. With
// a two-digit length the header takes 13 characters, so 40 ends 27 characters into the PDU. The
// last case holds back only the final "\r\n": the PDU is complete, but nothing yet says so.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitCmt,
    ::testing::Values(SplitCase{"AfterTheHeaderLine", 0}, SplitCase{"InsideTheHeaderLine", 6},
                      SplitCase{"InsideThePduLine", 40},
                      SplitCase{"BeforeTheLastCr", CmtLines(SinglePdu("split")).size() - 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The parts share the default reference 7, which ties them together. Part n is stamped 11:0n, so
// the rows sort by part number although part 2 arrives first.
TEST_F(ReceptionTest, PartsArrivingOutOfOrderAreJoinedInTheStore) {
    StartModem({});
    ASSERT_TRUE(reception->StartReception());
    modem->Sim().InjectIncoming(PartPdu("two ", 2, 3));
    modem->Sim().InjectIncoming(PartPdu("one ", 1, 3));
    // Both parts must be in the store before the notifier is checked, or the check would pass
    // simply because nothing had arrived.
    ASSERT_TRUE(TickUntil([&] { return Rows().size() == 2; }));
    EXPECT_TRUE(notifier.arrivals.empty()) << "a message is announced only when whole";
    modem->Sim().InjectIncoming(PartPdu("three", 3, 3));
    ASSERT_TRUE(TickUntil([&] { return Rows().size() == 3; }));

    EXPECT_EQ(Arrived(), std::vector<std::string>{"one two three"});
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].text, "one ");
    EXPECT_EQ(rows[1].text, "two ");
    EXPECT_FALSE(rows[0].full || rows[1].full);
    EXPECT_EQ(rows[2].text, "one two three") << "the last part to arrive carries the whole text";
    EXPECT_TRUE(rows[2].full);
    // Three reads over two indexes mean that a slot freed by a deletion was taken again. Adding
    // the counts leaves open which slot that was.
    EXPECT_EQ(CommandCount("AT+CMGR=1") + CommandCount("AT+CMGR=2"), 3u) << "each part read where announced";
    EXPECT_EQ(DeletionCount(), 3u) << "one deletion per stored part";
    EXPECT_TRUE(modem->Sim().StoredIndexes().empty());
}

// Lines of the modem that reception reads and leaves alone.
struct IgnoredCase {
    const char* name;
    std::string text;
    std::string logLine; // a program line the reception writes, empty for none
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const IgnoredCase& c, std::ostream* out) {
    *out << c.name;
}

class IgnoredLines : public testing::ReceptionFixture, public ::testing::WithParamInterface<IgnoredCase> {};

TEST_P(IgnoredLines, StoreNothingAndDeleteNothing) {
    StartModem({});
    ASSERT_TRUE(reception->StartReception());
    // The start writes program lines too. Keeping the text up to here lets the test cut it off
    // later and compare only what the injected lines caused.
    const std::string programBefore = log.ProgramLines();
    modem->Sim().InjectRaw(GetParam().text);
    ASSERT_TRUE(TickUntil([&] { return ReadFromModem(GetParam().text); }));
    reception->PollTick();

    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(notifier.arrivals.empty());
    EXPECT_EQ(DeletionCount(), 0u);
    const std::string written = log.ProgramLines().substr(programBefore.size());
    // An empty expectation needs its own branch, since a written line ends in "\r" and would not
    // equal an empty string.
    if (GetParam().logLine.empty())
        EXPECT_EQ(written, "");
    else
        EXPECT_EQ(written, GetParam().logLine + "\r");
    EXPECT_TRUE(reception->IsReceptionActive());
}

// Only the PDU that cannot be parsed leaves a program line. The empty line after a header is
// passed over silently, and the status report is not taken for a received message even though it
// also brings a PDU.
INSTANTIATE_TEST_SUITE_P(
    Cases, IgnoredLines,
    ::testing::Values(IgnoredCase{"StatusReport",
                                  "\r\n+CDS: 25\r\n" + sim::BuildStatusReport(12, "79161234567", 0) + "\r\n",
                                  ""},
                      IgnoredCase{"UnsolicitedNoise", "\r\n^RSSI:17\r\n\r\nRING\r\n", ""},
                      IgnoredCase{"PduThatDoesNotParse", "\r\n+CMT: ,3\r\n07919761989901F004\r\n",
                                  "Read SMS parse error: 2"},
                      IgnoredCase{"EmptyLineAfterTheHeader", "\r\n+CMT: ,0\r\n\r\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// No tick runs between the arrival and the switch-off, so the message can only be stored if
// StopReception reads the port once more before closing it.
TEST_F(ReceptionTest, SwitchingOffStoresWhatArrivedSinceTheLastTick) {
    StartModem({});
    ASSERT_TRUE(reception->StartReception());
    modem->Sim().InjectIncoming(SinglePdu("late"));
    ASSERT_TRUE(SimulatorLogged("incoming"));
    std::this_thread::sleep_for(std::chrono::milliseconds(30)); // the simulator writes right after logging

    reception->StopReception();
    EXPECT_FALSE(reception->IsReceptionActive());
    EXPECT_EQ(Arrived(), std::vector<std::string>{"late"});
    EXPECT_TRUE(log.HasProgramLine(kReceptionEndLine));
    EXPECT_FALSE(reception->PollTick()) << "the timer switches itself off once the port is closed";

    // Switching off twice, or ticking while off, does nothing more.
    const std::size_t entries = log.entries.size();
    reception->StopReception();
    EXPECT_EQ(log.entries.size(), entries);
}

// The announcement may be read along with the listing's answer, and the modem sends nothing
// afterwards. A reception that looked for messages only after fresh bytes would leave this one
// waiting, so the text already held has to be worked through as well.
TEST_F(ReceptionTest, MessageThatCameWithACommandAnswerIsStoredWithoutFurtherInput) {
    sim::SimScenario scenario;
    // The modem announces a message together with its answer to the start's listing.
    scenario.incoming = {{SinglePdu("with the answer"), std::nullopt, "AT+CMGL", 0}};
    StartModem(scenario);
    ASSERT_TRUE(reception->StartReception());
    ASSERT_TRUE(SimulatorLogged("incoming"));
    reception->StopReception();
    EXPECT_EQ(Arrived(), std::vector<std::string>{"with the answer"});
}

// Covers a message whose copy turns up after the first was stored. The second copy must add no row
// and no arrival, yet still be deleted, or it would occupy the modem's memory and come back in
// each listing.
TEST_F(ReceptionTest, MessageInTheListingAndAnnouncedAgainIsStoredOnceAndDeleted) {
    const std::string pdu = SinglePdu("twice");
    sim::SimScenario scenario;
    scenario.stored = {{1, 0, pdu}};
    // The modem keeps the same message once more right after the start's deletion.
    scenario.incoming = {{pdu, std::nullopt, "AT+CMGD", 0}};
    StartModem(scenario);
    ASSERT_TRUE(reception->StartReception());
    // The first deletion belongs to the start and the second to the repeated copy. Waiting for
    // both ensures that the duplicate has been handled before the rows are counted.
    ASSERT_TRUE(TickUntil([&] { return DeletionCount() == 2; }));

    EXPECT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Arrived(), std::vector<std::string>{"twice"});
    EXPECT_TRUE(modem->Sim().StoredIndexes().empty()) << "a message stored before is deleted all the same";
}

// Ways the modem takes the start: whether reception comes on and what the operator was shown.
struct StartCase {
    const char* name;
    sim::SimScenario scenario;
    // Replies given to the operator's questions, in order; empty where the start is expected to
    // ask nothing.
    std::vector<Answer> answers;
    bool started;
    // The complete list of texts shown, in order, so an unexpected message fails the case too.
    std::vector<std::string> shown;
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const StartCase& c, std::ostream* out) {
    *out << c.name;
}

class StartOutcomes : public testing::ReceptionFixture, public ::testing::WithParamInterface<StartCase> {};

// Builds a scenario that differs from the default in one respect, as an expression usable inside
// the case table. The parameter is a plain function pointer, so the lambdas passed in cannot
// capture anything.
sim::SimScenario With(void (*change)(sim::SimScenario&)) {
    sim::SimScenario scenario;
    change(scenario);
    return scenario;
}

// The return value, the active state and the result of a tick must agree: a start that failed
// halfway may not leave a reception that still polls. The answers are set first because the
// question comes up during the start.
TEST_P(StartOutcomes, ReceptionIsOnOnlyAfterAPreparedModem) {
    StartModem(GetParam().scenario);
    op.answers.assign(GetParam().answers.begin(), GetParam().answers.end());
    EXPECT_EQ(reception->StartReception(), GetParam().started);
    EXPECT_EQ(reception->IsReceptionActive(), GetParam().started);
    EXPECT_EQ(reception->PollTick(), GetParam().started);
    EXPECT_EQ(op.Texts(), GetParam().shown);
    EXPECT_FALSE(log.HasProgramLine(kReceptionEndLine)) << "a reception that did not start did not end";
    if (!GetParam().started) {
        // The port was closed again: a second start can open it.
        op.answers = {Answer::Yes};
        // The reception goes before the modem, so it is gone while the pseudo-terminal still
        // exists. StartModem alone would replace the modem first, under a reception still pointing
        // at it.
        reception = nullptr;
        modem = nullptr;
        StartModem({});
        EXPECT_TRUE(reception->StartReception());
    }
}

// A refused listing is reported but does not prevent the start, since new messages can still be
// received. A refused first AT+CNMI is not shown at all, because a second form is tried. The two
// weak-signal cases differ only in the answer, which alone decides the outcome. An unanswered
// AT+CNMI has to run into the answer time-out before the start fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartOutcomes,
    ::testing::Values(
        StartCase{"HealthyModem", {}, {}, true, {}},
        StartCase{
            "FirstCnmiRefused", With([](sim::SimScenario& s) { s.refuseFirstCnmi = true; }), {}, true, {}},
        StartCase{"ListingRefused",
                  With([](sim::SimScenario& s) { s.cmglError = true; }),
                  {},
                  true,
                  {kListingFailedText}},
        StartCase{"WeakSignalAccepted",
                  With([](sim::SimScenario& s) { s.rssi = 5; }),
                  {Answer::Yes},
                  true,
                  {"Низкий уровень сигнала (19%).\rПродолжить?"}},
        StartCase{"WeakSignalDeclined",
                  With([](sim::SimScenario& s) { s.rssi = 5; }),
                  {Answer::No},
                  false,
                  {"Низкий уровень сигнала (19%).\rПродолжить?"}},
        StartCase{
            "NoImei", With([](sim::SimScenario& s) { s.imei = ""; }), {}, false, {"Не могу получить IMEI."}},
        StartCase{"CnmiUnanswered",
                  With([](sim::SimScenario& s) { s.silent = {"AT+CNMI"}; }),
                  {},
                  false,
                  {"Ошибка при выполнении AT-команды."}}),
    [](const auto& info) { return std::string(info.param.name); });

// Both forms have 1 as their second value, which makes the modem store a message and announce its
// index. They differ only in the first value, the buffering mode, so the fallback must deliver
// messages by the same route.
TEST_F(ReceptionTest, FirstCnmiRefusedStillAnnouncesMessagesToTheProgram) {
    sim::SimScenario scenario;
    scenario.refuseFirstCnmi = true;
    StartModem(scenario);
    ASSERT_TRUE(reception->StartReception());
    EXPECT_EQ(CommandCount("AT+CNMI=2,1,0,1,0"), 1u);
    EXPECT_EQ(CommandCount("AT+CNMI=1,1,0,1,0"), 1u);
    modem->Sim().InjectIncoming(SinglePdu("routed"));
    ASSERT_TRUE(TickUntil([&] { return !notifier.arrivals.empty(); }));
    EXPECT_EQ(Arrived(), std::vector<std::string>{"routed"});
}

// An unchanged command count shows that the second call neither prepares the modem nor lists its
// memory again; it just reports that reception is on.
TEST_F(ReceptionTest, StartingWhenOnDoesNothing) {
    StartModem({});
    ASSERT_TRUE(reception->StartReception());
    const std::size_t commands = modem->Commands().size();
    EXPECT_TRUE(reception->StartReception());
    EXPECT_EQ(modem->Commands().size(), commands);
}

TEST_F(ReceptionTest, MissingPortLeavesReceptionOff) {
    StartModem({});
    // The port name is changed after the reception was made, so the start has to use the current
    // name and not the one from the setup.
    reception->SetPortName("/dev/vexlor-no-such-modem");
    EXPECT_FALSE(reception->StartReception());
    EXPECT_FALSE(reception->IsReceptionActive());
    EXPECT_EQ(op.Texts(), std::vector<std::string>{"Ошибка открытия порта."});
    EXPECT_TRUE(log.HasProgramLine("open error: 2 (No such file or directory) - ENOENT: no such port (a "
                                   "modem unplugged, or a name mistyped)"));
    // The simulated modem is still running on its own path; no command may reach it when another
    // port was asked for.
    EXPECT_TRUE(modem->Commands().empty());
}

TEST_F(ReceptionTest, ImeiIsReadAgainAfterAMinute) {
    StartModem({});
    ASSERT_TRUE(reception->StartReception());
    ASSERT_EQ(CommandCount("AT+CGSN"), 1u);
    // The shift is added to the real tick count and replaces the earlier shift. 59000 leaves about
    // a second for the test's own running time before the minute is over, and 60500 lies just
    // beyond it. The third tick keeps the same shift, so only milliseconds have passed since the
    // second read.
    clock.shift = 59000;
    reception->PollTick();
    EXPECT_EQ(CommandCount("AT+CGSN"), 1u) << "read again before the minute was over";
    clock.shift = 60500;
    reception->PollTick();
    EXPECT_EQ(CommandCount("AT+CGSN"), 2u);
    reception->PollTick();
    EXPECT_EQ(CommandCount("AT+CGSN"), 2u) << "a successful read starts the next minute";
    EXPECT_EQ(reception->IMEI(), "356938035643809");
}

// Losing the device has to be final at the first failing read: port closed, state off, operator
// told once. Otherwise the owner's timer would raise the same message at every tick.
TEST_F(ReceptionTest, VanishedDeviceSwitchesReceptionOffOnce) {
    StartModem({});
    ASSERT_TRUE(reception->StartReception());
    modem = nullptr; // the other end of the line is gone, as when a USB modem is pulled out

    EXPECT_FALSE(reception->PollTick());
    EXPECT_FALSE(reception->IsReceptionActive());
    EXPECT_EQ(op.Texts(), std::vector<std::string>{kDeviceLostText});
    EXPECT_TRUE(log.HasProgramLine("read error: 5 (Input/output error)")) << log.ProgramLines();
    EXPECT_TRUE(log.HasProgramLine(kDeviceLostText));
    EXPECT_TRUE(log.HasProgramLine(kReceptionEndLine));

    // No failure on every later tick, and switching off has nothing left to do.
    const std::size_t entries = log.entries.size();
    EXPECT_FALSE(reception->PollTick());
    reception->StopReception();
    EXPECT_EQ(log.entries.size(), entries);
    EXPECT_EQ(op.Texts().size(), 1u);
}

TEST_F(ReceptionTest, OwnerHearsOfSignalImeiAndALostDeviceButNotOfItsOwnSwitchOff) {
    sim::SimScenario scenario;
    scenario.rssi = 17;
    scenario.ber = 2;
    StartModem(scenario);
    ASSERT_TRUE(reception->StartReception());
    // The order is part of the expectation: the signal is reported before the IMEI during a start.
    EXPECT_EQ(observer.events, (std::vector<std::string>{"signal 17,2", "imei 356938035643809"}));

    // A refresh that reads the same IMEI says nothing new.
    clock.shift = 60500;
    reception->PollTick();
    // Makes sure that the refresh really took place; without it, an unchanged event list would
    // prove nothing.
    ASSERT_EQ(CommandCount("AT+CGSN"), 2u);
    EXPECT_EQ(observer.events.size(), 2u);

    reception->StopReception();
    EXPECT_EQ(observer.events.size(), 2u) << "a switch-off the owner asked for is not reported back";

    ASSERT_TRUE(reception->StartReception());
    // Drops whatever the second start reported, so the single "off" below can only come from the
    // lost device.
    observer.events.clear();
    modem = nullptr;
    reception->PollTick();
    EXPECT_EQ(observer.events, std::vector<std::string>{"off"});
}

// Here the loss is found by the last read inside StopReception, so the handling of a lost device
// and the ordinary switch-off meet in one call. Only one of them may write the end line.
TEST_F(ReceptionTest, VanishedDeviceDuringTheSwitchOffTickEndsOnce) {
    StartModem({});
    ASSERT_TRUE(reception->StartReception());
    modem = nullptr;
    reception->StopReception();
    EXPECT_FALSE(reception->IsReceptionActive());
    std::size_t endLines = 0;
    // Compares whole entries, including the closing "\r", and adds 1 for each match.
    for (const auto& [text, kind] : log.entries)
        endLines += text == std::string(kReceptionEndLine) + "\r";
    EXPECT_EQ(endLines, 1u);
}

// The owner thread ticks until PollTick returns false, while the main thread switches off. A stop
// that closed the port during a running tick could lose a message or leave the tick using a closed
// port.
TEST_F(ReceptionTest, StopFromAnotherThreadWaitsForTheRunningTick) {
    StartModem({});
    ASSERT_TRUE(reception->StartReception());
    std::atomic<bool> ticking{true};
    std::thread owner([&] {
        while (reception->PollTick())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ticking = false;
    });
    for (int i = 0; i < 5; ++i)
        modem->Sim().InjectIncoming(SinglePdu("m" + std::to_string(i), i));
    // SimulatorLogged is used because it does not tick. TickUntil would poll from this thread as
    // well and, with a condition on Rows, read the database while the owner writes to it.
    ASSERT_TRUE(SimulatorLogged("incoming", 5));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    reception->StopReception();
    // The loop ends only because the stop makes PollTick return false. The store is read after the
    // join, when no other thread uses it. Each message was stored either by an owner's tick or by
    // the stop's last read, and the total must be 5 in either case.
    owner.join();
    EXPECT_FALSE(ticking);
    EXPECT_EQ(Rows().size(), 5u);
}

} // namespace
} // namespace vexlor
