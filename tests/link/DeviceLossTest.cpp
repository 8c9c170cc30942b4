// A serial device that goes away under an open port (a USB modem pulled out): the pseudo-terminal's other
// side closes.
#include "link/LinkFixture.h"

#include <chrono>
#include <thread>

namespace vexlor::testing {
namespace {

using Steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct LossCase {
    const char* name;
    ChannelProfile profile;
    bool waitsEndEarly; // the mailing gives up at once, the others keep their time-outs
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const LossCase& c, std::ostream* out) {
    *out << c.name;
}

class DeviceLossTest : public ::testing::TestWithParam<LossCase> {};

TEST_P(DeviceLossTest, ReadsAndWritesReportTheLoss) {
    const LossCase& c = GetParam();
    auto modem = std::make_unique<SimulatedModem>(sim::SimScenario{});
    RecordingOperator op;
    CapturedLog log;
    ModemChannel channel(c.profile, op, {&SystemClock(), log.Sink(), {}, {}});
    ASSERT_TRUE(channel.OpenPort(modem->Path()));
    ASSERT_TRUE(channel.SendAndWait("AT\r", "OK"));
    EXPECT_FALSE(channel.DeviceLost());

    // Destroying the modem closes the far side, and the channel learns of it from the read that
    // DrainWait makes next. With 1000 ms asked for, a return in under 500 ms is the early end
    // expected of the mailing; the reception has to spend at least half of the wait.
    modem.reset();
    const auto begin = Steady::now();
    channel.DrainWait(1000);
    const auto drained = Steady::now() - begin;
    EXPECT_TRUE(channel.DeviceLost());
    EXPECT_EQ(drained < milliseconds(500), c.waitsEndEarly);
    // Error 5 is EIO, which Linux gives on a read from a terminal whose other side has closed.
    EXPECT_NE(log.ProgramLines().find("read error: 5 ("), std::string::npos) << log.ProgramLines();

    EXPECT_FALSE(channel.SendAndWait("AT\r", "OK"));
    channel.ClosePort();
}

INSTANTIATE_TEST_SUITE_P(Link, DeviceLossTest,
                         ::testing::Values(LossCase{"mailing", FastMailing(), true},
                                           LossCase{"reception", FastReception(), false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceLossTest, AnswerWaitOfTheMailingEndsWhenTheDeviceGoes) {
    sim::SimScenario scenario;
    scenario.silent = {"AT+CSQ"};
    auto modem = std::make_unique<SimulatedModem>(scenario);
    RecordingOperator op;
    CapturedLog log;
    ChannelProfile profile = FastMailing();
    // At 20 seconds, the time-out lies far beyond the 5 seconds allowed below, so a quick return
    // proves that the loss ended the wait.
    profile.answerTimeout = 20000;
    ModemChannel channel(profile, op, {&SystemClock(), log.Sink(), {}, {}});
    ASSERT_TRUE(channel.OpenPort(modem->Path()));
    // The port is open before this thread starts, and what follows uses EXPECT, not ASSERT: a
    // return before the join would destroy a joinable thread and end the whole test program.
    std::thread pull([&modem] {
        std::this_thread::sleep_for(milliseconds(200));
        modem.reset();
    });
    const auto begin = Steady::now();
    EXPECT_EQ(channel.Exchange("AT+CSQ\r", "OK"), ExchangeResult::ReadFailed);
    pull.join();
    EXPECT_LT(Steady::now() - begin, milliseconds(5000));
    EXPECT_TRUE(channel.DeviceLost());
    EXPECT_FALSE(log.HasProgramLine(kTimeoutLine));
}

} // namespace
} // namespace vexlor::testing
