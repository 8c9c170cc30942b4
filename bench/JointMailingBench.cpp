// A joint mailing of 400 numbers through 1, 2, 4 and 8 simulated modems, each a smsvexlor-modem-sim process
// of its own that answers "+CMGS" one second after the message, with no pause between numbers and the
// mailing profile's own waits: numbers per minute for each count of modems, the ratio to one modem (the
// modems should be the limit: 0.9·N at 4 modems, 0.8·N at 8), and the processor time of this program
// (every run thread, the simulators being other processes) per number.
//
//     build/bench/JointMailingBench [--benchmark_filter=...]
#include "lists/ListStorage.h"
#include "lists/NumberGrid.h"
#include "mailing/JointMailing.h"
#include "store/StoreLocation.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace vexlor;
namespace fs = std::filesystem;

constexpr int kNumbers = 400;

class QuietOperator : public Operator {
public:
    void ShowMessage(const std::string&, const std::string&, MessageIcon) override {}
    Answer Ask(const Question&) override { return Answer::Yes; }
};

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

fs::path SimulatorProgram() {
    return fs::canonical("/proc/self/exe").parent_path().parent_path() / "tools" / "modem-sim" /
           "smsvexlor-modem-sim";
}

// A simulator process on a pseudo-terminal linked at `link`.
class SimulatorProcess {
public:
    SimulatorProcess(const fs::path& dir, int index) : m_link(dir / ("modem" + std::to_string(index))) {
        const fs::path scenario = dir / ("scenario" + std::to_string(index) + ".json");
        std::ofstream(scenario) << "{\"imei\": \"8609120123456" << (10 + index)
                                << "\", \"answer_delay_ms\": 1000}";
        const std::string program = SimulatorProgram().string();
        const std::string link = m_link.string();
        const std::string scenarioText = scenario.string();
        std::vector<char*> argv{const_cast<char*>(program.c_str()),      const_cast<char*>("--link"),
                                const_cast<char*>(link.c_str()),         const_cast<char*>("--scenario"),
                                const_cast<char*>(scenarioText.c_str()), nullptr};
        posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
        for (int i = 0; i < 500 && !fs::exists(m_link); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~SimulatorProcess() {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    std::string Path() const { return m_link.string(); }

private:
    fs::path m_link;
    pid_t m_pid = 0;
};

std::map<int, double> g_perMinute;

void BM_JointMailing(benchmark::State& state) {
    const int modems = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const fs::path dir = fs::temp_directory_path() / ("vexlor-joint-bench-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::vector<std::unique_ptr<SimulatorProcess>> sims;
        JointMailingSetup setup;
        for (int i = 0; i < modems; ++i) {
            sims.push_back(std::make_unique<SimulatorProcess>(dir, i));
            setup.ports.push_back(sims.back()->Path());
        }
        const fs::path file = dir / "vexlor.sqlite3";
        {
            Database db = OpenStore(file);
            setup.listId = AddList(db, "bench", "Hello, [№1]");
            NumberGrid grid;
            grid.SetSize(3, kNumbers + 1);
            grid.SetEditing();
            for (int i = 1; i <= kNumbers; ++i) {
                grid.SetCell(1, i, "7916" + std::to_string(1000000 + i));
                grid.SetCell(2, i, "name" + std::to_string(i));
            }
            WriteListRows(db, setup.listId, grid);
        }
        setup.listName = "bench";
        setup.messageTemplate = "Hello, [№1]";
        MailingOptions options;
        options.pauseSeconds = 0;
        options.reportRequire = false;
        options.unknownSends = UnknownSends::Record;

        QuietOperator op;
        JointMailing::Hooks hooks;
        hooks.openDatabase = [file] { return OpenStore(file); };
        JointMailing mailing(op, hooks);
        const double cpuBefore = ProcessCpuSeconds();
        const auto begin = std::chrono::steady_clock::now();
        mailing.Start(setup, options);
        mailing.Wait();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        const double cpu = ProcessCpuSeconds() - cpuBefore;
        state.SetIterationTime(seconds);

        const JointTotals totals = mailing.Totals();
        if (totals.sent != kNumbers)
            state.SkipWithError("not every number was sent");
        const double perMinute = totals.sent * 60.0 / seconds;
        g_perMinute[modems] = perMinute;
        state.counters["numbers_per_minute"] = perMinute;
        if (g_perMinute.contains(1))
            state.counters["ratio_to_one_modem"] = perMinute / g_perMinute[1];
        state.counters["cpu_ms_per_number"] = cpu * 1000.0 / kNumbers;
        sims.clear();
        fs::remove_all(dir);
    }
}

BENCHMARK(BM_JointMailing)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
