// The modem channel's own cost per command, beyond the waits of its profile: the profile's pauses are set
// to zero, so the wall time is the round trip through the pseudo-terminal and the simulator, and the
// calling thread's CPU time is the channel's own work (write, poll, read, log hand-over, searches).
#include "link/ModemChannel.h"
#include "link/ResultLines.h"
#include "modem-sim/ModemSimulator.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <time.h>
#include <unistd.h>

namespace {

using namespace vexlor;

// Each question gets No at once and messages are dropped, so nothing the channel asks can hold up
// the timed loop.
class SilentOperator : public Operator {
public:
    void ShowMessage(const std::string&, const std::string&, MessageIcon) override {}
    Answer Ask(const Question&) override { return Answer::No; }
};

// Counts just the calling thread: time spent blocked in a wait and work done on other threads add
// nothing.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Starts from the reception profile, so its other settings stay in force and only the two pauses
// drop out.
ChannelProfile NoWaits() {
    ChannelProfile p = ReceptionProfile();
    p.pauseAfterWrite = 0;
    p.betweenReads = 0;
    return p;
}

// Ties the simulator and the logs to one scope. The destructor goes in the reverse order of the
// start: logs first, then the simulator.
struct Rig {
    Rig() : sim(sim::SimScenario{}) {
        std::string error;
        sim.Open("", error);
        sim.Start();
        const auto dir = std::filesystem::temp_directory_path() / ("linkbench_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        // The variable has to be in place before StartLogs, which comes next.
        setenv("SMSVEXLOR_DATA_DIR", dir.c_str(), 1);
        StartLogs();
    }
    ~Rig() {
        StopLogs();
        sim.Stop();
    }
    sim::ModemSimulator sim;
};

// Shared body of both round-trip benchmarks. The rig is declared before the channel, so on each
// exit path the channel is destroyed while the simulator still exists.
void Exchange(benchmark::State& state, bool capture) {
    Rig rig;
    SilentOperator op;
    ModemChannel channel(NoWaits(), op);
    if (!channel.OpenPort(rig.sim.SlavePath())) {
        state.SkipWithError("cannot open the simulator");
        return;
    }
    std::string response;
    // Read after the port is open, so set-up cost stays out of the per-command figure.
    const double cpuStart = ThreadCpuSeconds();
    for (auto _ : state) {
        const bool ok = capture ? channel.SendAndCapture("AT+CSQ\r", "AT+CSQ", "OK", response)
                                : channel.SendAndWait("AT\r", "OK");
        if (!ok)
            state.SkipWithError("no answer");
        // Emptied after each command, so the next search does not start on the old answer and the
        // buffer does not grow with the iteration count.
        channel.ReceiveBuffer().clear();
    }
    const double cpu = ThreadCpuSeconds() - cpuStart;
    // Already an average, so it is a plain counter: 0.05 s of CPU over 1000 commands gives 50.
    state.counters["channel_cpu_us_per_cmd"] =
        benchmark::Counter(cpu * 1e6 / static_cast<double>(state.iterations()));
    channel.ClosePort();
}

void BM_SendAndWait(benchmark::State& state) {
    Exchange(state, false);
}
void BM_SendAndCapture(benchmark::State& state) {
    Exchange(state, true);
}

// Real time drives the iteration count because the thread mostly waits for the answer; CPU time
// would be tiny and call for far too many rounds.
BENCHMARK(BM_SendAndWait)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_SendAndCapture)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Cutting a mailing's receive buffer into result lines.
void BM_NextResultLine(benchmark::State& state) {
    std::string chunk;
    for (int i = 0; i < 50; ++i)
        chunk += "AT+CMGS=25\r\r\n> 0011000B919700214365F7000002C834\x1A\r\n+CMGS: 17\r\n\r\nOK\r\n\r\n+CDS: "
                 "25\r\n"
                 "0006110B919700214365F7422011815500214220118155002100\r\n";
    for (auto _ : state) {
        // A fresh copy for each pass, as the loop below uses the buffer up. The copying is part of
        // the measured time.
        std::string buffer = chunk;
        std::uint8_t pending = 0;
        ResultLineKind kind{};
        std::string text;
        int lines = 0;
        while (NextResultLine(buffer, pending, kind, text))
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chunk.size()));
}
BENCHMARK(BM_NextResultLine);

} // namespace
