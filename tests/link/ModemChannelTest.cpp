/*
 * Drives a ModemChannel over a simulated modem's terminal and checks how a wait for an answer
 * ends: by the marker, an error, a time-out or a stop request. Most tests take a harness whose
 * port is already open; those that need their own hooks or clock build a second channel and must
 * first close the harness port if they want the same device. Received text is checked in two
 * places, the upper-case receive buffer and the unchanged log. The later tests cover opening: a
 * missing device, one held by another process and one held by this process.
 */
#include "link/ModemChannel.h"

#include "link/SerialPort.h"
#include "support/ChannelFixture.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>

namespace vexlor {
namespace {

using testing::CapturedLog;
using testing::ChannelHarness;
using testing::FastMailing;
using testing::FastReception;
using testing::RecordingOperator;
using testing::SimulatedModem;

struct ExchangeCase {
    const char* name;
    bool reception;
    sim::SimScenario scenario;
    std::string command;
    ExchangeResult expected;
    // A nullptr is a check too: the exchange must then leave no program line at all.
    const char* loggedLine; // a program line the exchange must log, or nullptr
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const ExchangeCase& c, std::ostream* out) {
    *out << c.name;
}

// Starts from the default scenario, so a case spells out just what differs from a healthy modem.
sim::SimScenario With(std::function<void(sim::SimScenario&)> change) {
    sim::SimScenario s;
    change(s);
    return s;
}

class ChannelExchange : public ::testing::TestWithParam<ExchangeCase> {};

TEST_P(ChannelExchange, EndsAsTheModemAnswers) {
    const auto& c = GetParam();
    ChannelHarness h(c.scenario, c.reception ? FastReception() : FastMailing());
    EXPECT_EQ(h.channel.Exchange(c.command, "OK"), c.expected);
    if (c.loggedLine != nullptr)
        EXPECT_TRUE(h.log.HasProgramLine(c.loggedLine)) << h.log.ProgramLines();
    else
        EXPECT_EQ(h.log.ProgramLines(), "");
}

// Mailing and reception share the outcomes here; the flag picks the profile because their waits
// are set up differently.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelExchange,
    ::testing::Values(ExchangeCase{"Ok", false, {}, "AT\r", ExchangeResult::Answered, nullptr},
                      ExchangeCase{"OkReception", true, {}, "AT\r", ExchangeResult::Answered, nullptr},
                      ExchangeCase{"Error", false, {}, "AT+NOSUCH\r", ExchangeResult::Error, nullptr},
                      ExchangeCase{"CmsErrorWithOkInTheSameChunk", false, With([](auto& s) {
                                       // The answer holds both an error and the OK that is waited
                                       // for. The error has to win, or a refused message would
                                       // count as stored.
                                       s.answers["AT+CMGW"] = "\r\n+CMS ERROR: 500\r\n\r\nOK\r\n";
                                   }),
                                   "AT+CMGW\r", ExchangeResult::Error, nullptr},
                      ExchangeCase{"NoAnswer", false, With([](auto& s) { s.silent = {"AT+CSQ"}; }),
                                   "AT+CSQ\r", ExchangeResult::TimedOut, kTimeoutLine},
                      ExchangeCase{"NoAnswerReception", true, With([](auto& s) { s.silent = {"AT+CSQ"}; }),
                                   "AT+CSQ\r", ExchangeResult::TimedOut, kTimeoutLine},
                      ExchangeCase{"ZeroByteBeforeTheOkIsDropped", false,
                                   With([](auto& s) { s.answers["AT+Z"] = std::string("\r\n\0OK\r\n", 7); }),
                                   "AT+Z\r", ExchangeResult::Answered, nullptr},
                      ExchangeCase{"ZeroByteBeforeAnErrorIsDropped", true, With([](auto& s) {
                                       // The length is given because a string built from a plain
                                       // literal would stop at the zero byte: 6 bytes up to it,
                                       // the zero itself and 7 after it make 14. The OK comes
                                       // first here, and the ERROR behind it must still decide.
                                       s.answers["AT+Z"] = std::string("\r\nOK\r\n\0ERROR\r\n", 14);
                                   }),
                                   "AT+Z\r", ExchangeResult::Error, nullptr},
                      ExchangeCase{"OkInOddChunks", false, With([](auto& s) {
                                       s.chunkSize = 3;
                                       s.chunkGapMs = 4;
                                   }),
                                   "AT+CSQ\r", ExchangeResult::Answered, nullptr},
                      ExchangeCase{"ErrorInOneByteChunks", true, With([](auto& s) {
                                       // With one byte per chunk no single read holds the word
                                       // ERROR, so the search has to run over the collected text,
                                       // not over the latest chunk.
                                       s.chunkSize = 1;
                                       s.chunkGapMs = 2;
                                   }),
                                   "AT+NOSUCH\r", ExchangeResult::Error, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The marker is passed in lower case while the buffer holds "OK", so the match must not depend on
// the case the caller used.
TEST(ModemChannel, ChunkGoesToTheLogUnchangedAndToTheBufferInUpperCase) {
    ChannelHarness h(With([](auto& s) { s.answers["AT+LOWER"] = "\r\n+cmt: ,20\r\nok\r\n"; }));
    EXPECT_EQ(h.channel.Exchange("AT+LOWER\r", "ok"), ExchangeResult::Answered);
    EXPECT_EQ(h.channel.ReceiveBuffer(), "AT+LOWER\r\r\n+CMT: ,20\r\nOK\r\n");
    std::string modemText;
    // The log receives the modem's text in pieces whose borders depend on the reads; joining them
    // in order makes the check independent of that.
    for (const auto& [text, kind] : h.log.entries)
        if (kind == LogKind::GT_S)
            modemText += text;
    EXPECT_EQ(modemText, "AT+LOWER\r\r\n+cmt: ,20\r\nok\r\n");
}

// The 21 bytes include four zeros, one of them inside "+CMT" and two right after it. If they
// stayed in the buffer, a search for "+CMT:" would miss the line.
TEST(ModemChannel, ZeroBytesAreLeftOutOfTheBufferAndTheLog) {
    ChannelHarness h(
        With([](auto& s) { s.answers["AT+Z"] = std::string("\r\n\0+C\0MT\0\0: ,20\r\nOK\r\n", 21); }));
    ASSERT_TRUE(h.channel.SendAndWait("AT+Z\r", "OK"));
    EXPECT_EQ(h.channel.ReceiveBuffer(), "AT+Z\r\r\n+CMT: ,20\r\nOK\r\n");
    std::string modemText;
    for (const auto& [text, kind] : h.log.entries)
        if (kind == LogKind::GT_S)
            modemText += text;
    EXPECT_EQ(modemText, "AT+Z\r\r\n+CMT: ,20\r\nOK\r\n");
}

// ESC ends a prompt that a crashed program left open, and its answer does not pass for the next one's.
TEST(ModemChannel, CancelPromptFreesAJammedModemAndSwallowsItsAnswer) {
    ChannelHarness h(With([](auto& s) { s.atPrompt = true; }));
    ASSERT_TRUE(h.channel.CancelPrompt());
    EXPECT_NE(h.channel.ReceiveBuffer().find("OK"), std::string::npos) << "the modem answered the ESC";
    // Cleared by hand so that the OK of the ESC cannot satisfy the capture that follows.
    h.channel.ReceiveBuffer().clear();
    std::string response;
    ASSERT_TRUE(h.channel.SendAndCapture("AT+CSQ\r", "AT+CSQ", "OK", response));
    // Searching backwards from position 0 is a test for "starts with": leftovers of the ESC's
    // answer before the echo would fail it.
    EXPECT_EQ(response.rfind("AT+CSQ\r\r\n+CSQ: 20,0\r\n", 0), 0u) << response;
    // A modem that is not at the prompt ignores the ESC.
    ASSERT_TRUE(h.channel.CancelPrompt());
    EXPECT_TRUE(h.channel.SendAndWait("AT\r", "OK"));
    // Neither ESC shows up among the commands, so cancelling is invisible to a test that counts
    // them.
    EXPECT_EQ(h.modem.Commands(), (std::vector<std::string>{"AT+CSQ", "AT"}));
}

struct CaptureCase {
    const char* name;
    bool echo;
    bool ok;
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const CaptureCase& c, std::ostream* out) {
    *out << c.name;
}

class ChannelCapture : public ::testing::TestWithParam<CaptureCase> {};

// With the echo off the modem still sends its OK, but the capture waits for the echo first and
// runs into the time-out. This is what keeps a late OK of an earlier command from ending the wait.
TEST_P(ChannelCapture, MarkerCountsOnlyAfterTheEcho) {
    ChannelHarness h(With([&](auto& s) { s.echo = GetParam().echo; }));
    // Filled beforehand to prove that a failed capture empties the caller's string instead of
    // leaving old text in it.
    std::string response = "stale";
    EXPECT_EQ(h.channel.SendAndCapture("AT+CSQ\r", "AT+CSQ", "OK", response), GetParam().ok);
    if (GetParam().ok) {
        EXPECT_EQ(response, "AT+CSQ\r\r\n+CSQ: 20,0\r\n\r\nOK\r\n");
    } else {
        EXPECT_EQ(response, "");
        EXPECT_TRUE(h.log.HasProgramLine(kTimeoutLine));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ChannelCapture,
                         ::testing::Values(CaptureCase{"EchoOn", true, true},
                                           CaptureCase{"EchoOff", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// RequestStop is called from a second thread while Exchange is blocked. The stop comes after 60 ms
// and the limit is 350 ms; the same profile needs at least 400 ms to time out, as the tick counter
// test below expects, so the two endings cannot be confused.
TEST(ModemChannel, StopRequestEndsTheWaitFromAnotherThread) {
    ChannelHarness h(With([](auto& s) { s.silent = {"AT+CSQ"}; }));
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        h.channel.RequestStop();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(h.channel.Exchange("AT+CSQ\r", "OK"), ExchangeResult::Stopped);
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(350)); // before the time-out
    EXPECT_TRUE(h.log.HasProgramLine(kUserStopLine));
    EXPECT_FALSE(h.log.HasProgramLine(kTimeoutLine));
}

TEST(ModemChannel, StopRequestInTheCycleThatBroughtTheMarkerStillFails) {
    ChannelHarness h({});
    ChannelHooks hooks;
    hooks.log = h.log.Sink();
    // The hook needs the channel and the channel needs the hooks, so the hook captures this
    // pointer, which has to be set before the port is opened and the pump can run.
    ModemChannel* channel = nullptr;
    // The pump runs after the read of a cycle, as the Stop button's handler would.
    hooks.pump = [&] {
        if (channel->ReceiveBuffer().find("OK") != std::string::npos)
            channel->RequestStop();
    };
    // A device can be held by one channel at a time, even within a process, so the harness has to
    // let go first.
    h.channel.ClosePort();
    ModemChannel pumped(FastMailing(), h.op, hooks);
    channel = &pumped;
    ASSERT_TRUE(pumped.OpenPort(h.modem.Path()));
    std::string response;
    // The OK is already in the buffer when the stop arrives, yet the stop wins: the capture fails
    // and hands out nothing.
    EXPECT_FALSE(pumped.SendAndCapture("AT+CSQ\r", "AT+CSQ", "OK", response));
    EXPECT_EQ(response, "");
    EXPECT_TRUE(h.log.HasProgramLine(kUserStopLine));
}

// The request is made before the exchange, and the exchange still has to succeed without a stop
// line in the log.
TEST(ModemChannel, ReceptionIgnoresTheStopRequest) {
    ChannelHarness h({}, FastReception());
    h.channel.RequestStop();
    EXPECT_TRUE(h.channel.SendAndWait("AT\r", "OK"));
    EXPECT_FALSE(h.log.HasProgramLine(kUserStopLine));
}

// For example, at a tick count of 5000 the shift is 4294962195, so the clock starts at 4294967195
// and reaches 0 after 101 ms. A deadline computed as start plus time-out would then be a small
// number that seems already past, and the wait would end at once; the lower limit of 400 ms
// catches that. Real time is taken from the steady clock, which the shift does not touch.
TEST(ModemChannel, TimeOutIsMeasuredAcrossAWrapOfTheTickCounter) {
    // The counter wraps about 100 ms into the wait.
    ShiftedTickClock clock(0xFFFFFFFFu - GetTickCount32() - 100);
    RecordingOperator op;
    CapturedLog log;
    SimulatedModem modem(With([](auto& s) { s.silent = {"AT+CSQ"}; }));
    ChannelHooks hooks;
    // The hooks hold a bare pointer, so the clock is declared before the channel and outlives it.
    hooks.clock = &clock;
    hooks.log = log.Sink();
    ModemChannel channel(FastMailing(), op, hooks);
    ASSERT_TRUE(channel.OpenPort(modem.Path()));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(channel.Exchange("AT+CSQ\r", "OK"), ExchangeResult::TimedOut);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(400));
    EXPECT_LT(elapsed, std::chrono::milliseconds(1500));
}

// No command is sent: the text arrives unasked in chunks of five bytes, and DrainWait has to
// gather it into the buffer where the next reader finds it.
TEST(ModemChannel, DrainWaitCollectsWhatArrivesBetweenCommands) {
    ChannelHarness h(With([](auto& s) { s.chunkSize = 5; }));
    h.modem.Sim().InjectRaw("\r\n+CDS: 25\r\n0006A10B91\r\n");
    h.channel.DrainWait(150);
    EXPECT_NE(h.channel.ReceiveBuffer().find("+CDS: 25\r\n0006A10B91\r\n"), std::string::npos);
}

TEST(ModemChannel, PumpWaitEndsEarlyOnStop) {
    ChannelHarness h({});
    int pumps = 0;
    ChannelHooks hooks;
    ModemChannel* self = nullptr;
    hooks.pump = [&] {
        if (++pumps == 5)
            self->RequestStop();
    };
    ModemChannel channel(FastMailing(), h.op, hooks);
    self = &channel;
    // The channel has no open port, so the wait must work without one. The exact count shows that
    // the stop takes effect before a sixth pump.
    channel.PumpWait(5000);
    EXPECT_EQ(pumps, 5);
}

// Closing has to give up the hold on the device, or the second open would be refused by the
// channel's own leftovers.
TEST(ModemChannel, PortCanBeOpenedAgainAfterClosing) {
    ChannelHarness h({});
    h.channel.ClosePort();
    EXPECT_TRUE(h.channel.OpenPort(h.modem.Path()));
    EXPECT_TRUE(h.channel.SendAndWait("AT\r", "OK"));
}

// With logged false the error line must stay out of the log, though LastErrorLine still returns
// it.
struct OpenFailureCase {
    const char* name;
    ChannelProfile profile;
    const char* message;
    bool logged;
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const OpenFailureCase& c, std::ostream* out) {
    *out << c.name;
}

class ChannelOpenMissing : public ::testing::TestWithParam<OpenFailureCase> {};

TEST_P(ChannelOpenMissing, ReportsTheCallAndTheMessage) {
    RecordingOperator op;
    CapturedLog log;
    ChannelHooks hooks;
    hooks.log = log.Sink();
    ModemChannel channel(GetParam().profile, op, hooks);
    EXPECT_FALSE(channel.OpenPort("/dev/vexlor-no-such-modem"));
    EXPECT_FALSE(channel.IsOpen());
    ASSERT_EQ(op.shown.size(), 1u);
    EXPECT_EQ(op.shown[0].text, GetParam().message);
    EXPECT_EQ(op.shown[0].caption, "Ошибка");
    EXPECT_EQ(channel.LastErrorLine(), "open error: 2 (No such file or directory) - ENOENT: no such port (a "
                                       "modem unplugged, or a name mistyped)");
    EXPECT_EQ(log.HasProgramLine("open error: 2 (No such file or directory) - ENOENT: no such port (a modem "
                                 "unplugged, or a name mistyped)"),
              GetParam().logged);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, ChannelOpenMissing,
    ::testing::Values(OpenFailureCase{"Mailing", MailingProfile(), "Ошибка открытия порта.", true},
                      OpenFailureCase{"Reception", ReceptionProfile(), "Ошибка открытия порта.", true},
                      OpenFailureCase{"TestWindow", TestWindowProfile(),
                                      "Ошибка открытия порта.\rВыберите другой COM-порт.", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OpenFailureReason, NamesWhatTheUserCanDo) {
    EXPECT_THAT(OpenFailureReason(EACCES),
                ::testing::HasSubstr("EACCES: the user is not in the group dialout"));
    EXPECT_THAT(OpenFailureReason(EBUSY), ::testing::HasSubstr("EBUSY: another program holds the port"));
    // A held device can fail in two ways, as EBUSY on opening or as EWOULDBLOCK on locking; the
    // user needs the same advice for both.
    EXPECT_EQ(OpenFailureReason(EWOULDBLOCK), OpenFailureReason(EBUSY)) << "a held lock is the same story";
    EXPECT_THAT(OpenFailureReason(ENOENT), ::testing::HasSubstr("ENOENT: no such port"));
    EXPECT_EQ(OpenFailureReason(EIO), "") << "an error without advice keeps the plain line";
}

TEST(ModemChannel, DeviceHeldByAnotherProcessIsRefused) {
    SimulatedModem modem({});
    // Two pipes keep the processes in step: the child reports on the first that it holds the port,
    // then waits on the second until the parent has made its attempt.
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another copy of the program holding the port: the same exclusive open.
        const int fd = open(modem.Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        // The parent continues only if both the lock and the exclusive flag were obtained, since
        // each stops a different kind of user.
        const bool held = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 && ioctl(fd, TIOCEXCL) == 0;
        const char byte = held ? 1 : 0;
        [[maybe_unused]] auto n = write(ready[1], &byte, 1);
        char wait = 0;
        n = read(release[0], &wait, 1);
        // Leaves without running destructors or exit handlers, which belong to the parent's copy
        // of the modem and the test framework.
        _exit(0);
    }
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 1);

    RecordingOperator op;
    CapturedLog log;
    ChannelHooks hooks;
    hooks.log = log.Sink();
    ModemChannel channel(ReceptionProfile(), op, hooks);
    EXPECT_FALSE(channel.OpenPort(modem.Path()));
    // A plain user is stopped by the exclusive flag, root only by the lock.
    const std::string line = channel.LastErrorLine();
    // Both name the likely reason for the user.
    const std::string reason =
        " - EBUSY: another program holds the port (ModemManager, or another copy of the program)";
    EXPECT_TRUE(line == "open error: 16 (Device or resource busy)" + reason ||
                line == "flock error: 11 (Resource temporarily unavailable)" + reason)
        << line;
    EXPECT_TRUE(log.HasProgramLine(line));
    ASSERT_EQ(op.shown.size(), 1u);
    EXPECT_EQ(op.shown[0].text, "Ошибка открытия порта.");

    const char go = 1;
    ASSERT_EQ(write(release[1], &go, 1), 1);
    int status = 0;
    // The child's end closes its descriptor and frees the device, so the second attempt has to
    // come after this wait.
    waitpid(child, &status, 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        close(fd);
    EXPECT_TRUE(channel.OpenPort(modem.Path())) << channel.LastErrorLine();
}

// The first channel is used again afterwards because a refused open must not disturb the holder.
// The second gets no log sink, so reporting the failure has to work without one.
TEST(ModemChannel, SecondChannelOfTheSameProcessIsRefused) {
    ChannelHarness h({});
    RecordingOperator op;
    ModemChannel second(MailingProfile(), op, ChannelHooks{&SystemClock(), nullptr, {}, {}});
    EXPECT_FALSE(second.OpenPort(h.modem.Path()));
    EXPECT_TRUE(h.channel.SendAndWait("AT\r", "OK"));
}

} // namespace
} // namespace vexlor
