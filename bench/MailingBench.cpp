// The mailing run's own time per number with a send journal of 1,000,000 records: the profile's waits and
// the pause are zero, so the wall time per number is an upper bound (it still holds the round trips to
// the simulated modem), and the calling thread's CPU time is the engine's own work (template, coding,
// channel, journal records, report matching, statistics). BM_MailingPerNumberOnServer runs the same on
// the PostgreSQL server named by SMSVEXLOR_BENCH_POSTGRESQL (an empty database of its own), with a journal
// of 100,000 records; skipped without it.
#include "base/TrafficLog.h"
#include "lists/ListStorage.h"
#include "lists/NumberGrid.h"
#include "mailing/MailingRun.h"
#include "modem-sim/ModemSimulator.h"
#include "store/StoreLocation.h"
#include "store/Transaction.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <time.h>
#include <unistd.h>

namespace {

using namespace vexlor;

constexpr const char* kImei = "356938035643809"; // the simulator's
constexpr int kNumbers = 500;

// Agrees to each question at once, so a run goes ahead without anyone at the keyboard.
class YesOperator : public Operator {
public:
    void ShowMessage(const std::string&, const std::string&, MessageIcon) override {}
    Answer Ask(const Question&) override { return Answer::Yes; }
};

// The modem's answer time is left out as long as the thread is blocked waiting for it; only cycles
// spent on this thread count.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Pads to seven digits, so 42 becomes 79160000042. The argument must have no more than seven
// digits: beyond that the unsigned padding length wraps around and building the string throws.
std::string NumberOf(int i) {
    const std::string digits = std::to_string(i);
    return "7916" + std::string(7 - digits.size(), '0') + digits;
}

// Earlier runs of the same modem, to the same numbers, over the last days, every reference in use.
void FillJournal(Database& db, int records) {
    // One transaction for all the inserts; a commit per row would make filling a million records
    // very slow.
    Transaction transaction(db);
    Statement insert =
        db.Prepare("insert into numberlog (Number, TextSMS, MR, SendTime, Name, StartTime, "
                   "SendResultOK, NumID, ListID, IMEI, StatusSC) values (:prmStr, 'earlier', "
                   ":prmInt, :prmDT, 'old', '2026.01.01 00:00:00', 1, :prmInt2, 0, :prmStr2, 0)");
    const TDateTime now = NowLocal();
    for (int i = 0; i < records; ++i) {
        insert.Reset();
        // The recipients are the same 500 numbers the list holds, 1 to 500, so a million records
        // give each of them 2000 earlier sends. Records lie 0.01 minutes apart, the oldest 10,000
        // minutes (almost seven days) back and the newest just before now.
        insert.BindText("prmStr", NumberOf(i % kNumbers + 1))
            .BindInt("prmInt", i % 256)
            .BindDateTime("prmDT", AddMinutes(now, -(records - i) * 0.01))
            .BindInt("prmInt2", i)
            .BindText("prmStr2", kImei);
        insert.Execute();
    }
    transaction.Commit();
}

void MailingPerNumber(benchmark::State& state,
                      const std::function<Database(const std::filesystem::path&)>& open) {
    const auto dir = std::filesystem::temp_directory_path() / ("mailingbench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    setenv("SMSVEXLOR_DATA_DIR", dir.c_str(), 1);
    StartLogs();
    {
        Database db = open(dir);
        FillJournal(db, static_cast<int>(state.range(0)));
        NumberGrid grid;
        grid.SetSize(3, kNumbers + 1);
        grid.SetEditing();
        for (int i = 1; i <= kNumbers; ++i) {
            grid.SetCell(1, i, NumberOf(i));
            grid.SetCell(2, i, "client " + std::to_string(i));
        }
        const std::int64_t listId = AddList(db, "bench", "Dear [№1], your order is ready.");
        WriteListRows(db, listId, grid);

        sim::SimScenario scenario;
        scenario.reportDelayMs = 0;
        sim::ModemSimulator modem(scenario);
        std::string error;
        if (!modem.Open("", error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        modem.Start();
        YesOperator op;
        MailingObserver observer;
        MailingEnvironment environment;
        environment.profile.pauseAfterWrite = 0;
        environment.profile.betweenReads = 0;
        environment.profile.pumpBetweenReads = false;
        double cpu = 0;
        double wall = 0;
        for (auto _ : state) {
            MailingRun run(db, op, observer, nullptr, environment);
            const double cpuStart = ThreadCpuSeconds();
            const auto wallStart = std::chrono::steady_clock::now();
            const MailingOutcome outcome = run.Start(
                {modem.SlavePath(), listId, "bench", "Dear [№1], your order is ready."}, {0, true, 1});
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
            cpu += ThreadCpuSeconds() - cpuStart;
            wall += seconds;
            state.SetIterationTime(seconds / kNumbers);
            if (outcome != MailingOutcome::Finished || run.Statistics().sent != kNumbers) {
                state.SkipWithError("the run did not send every number");
                break;
            }
        }
        const double numbers = static_cast<double>(state.iterations()) * kNumbers;
        state.counters["cpu_us_per_number"] = cpu / numbers * 1e6;
        state.counters["wall_us_per_number"] = wall / numbers * 1e6;
        modem.Stop();
    }
    StopLogs();
    std::filesystem::remove_all(dir);
}
void BM_MailingPerNumber(benchmark::State& state) {
    MailingPerNumber(state,
                     [](const std::filesystem::path& dir) { return OpenStore(dir / "vexlor.sqlite3"); });
}

void BM_MailingPerNumberOnServer(benchmark::State& state) {
    const char* address = std::getenv("SMSVEXLOR_BENCH_POSTGRESQL");
    if (address == nullptr || *address == '\0') {
        state.SkipWithError("SMSVEXLOR_BENCH_POSTGRESQL is not set");
        return;
    }
    MailingPerNumber(state, [address](const std::filesystem::path&) { return OpenServerStore(address); });
}
BENCHMARK(BM_MailingPerNumberOnServer)
    ->Arg(100000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_MailingPerNumber)->Arg(1000000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
