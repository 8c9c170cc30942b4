// The server engine beside the embedded one: a list of 100,000 numbers with 3 value columns saved and
// loaded on each, and `store copy` of a database with that list and a million send-journal records into
// an empty PostgreSQL database, every row compared afterwards. The server is the one named by
// SMSVEXLOR_BENCH_POSTGRESQL, else SMSVEXLOR_TEST_POSTGRESQL (scripts/pg-test-server.sh starts one); each
// run makes databases of its own there and drops them.
#include "BigList.h"
#include "journals/SendLogView.h"
#include "lists/ListEditor.h"
#include "lists/ListStorage.h"
#include "store/StoreCopy.h"
#include "store/StoreLocation.h"
#include "store/Transaction.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

namespace vexlor {
namespace {

// Runs the list and journal benchmarks with argument 0 for SQLite and 1 for PostgreSQL, and times
// a whole-store copy from the first to the second. The list benchmarks get their database from
// OpenEngine. The copy and journal benchmarks start from one file that SourceFile builds on first
// use and keeps for the process, and the journal ones also share a single server copy held by
// JournalOf. A ServerDatabase is declared ahead of the connections that use it, so that they close
// before it is dropped.
constexpr int kNumbers = bench::kBigListNumbers;
constexpr int kValueColumns = bench::kBigListValueColumns;
constexpr int kJournalRecords = 1000000;

// An empty variable counts as unset, so the second name is still tried. With neither set the
// result is empty, and callers must check that before dereferencing it.
std::optional<std::string> Server() {
    for (const char* name : {"SMSVEXLOR_BENCH_POSTGRESQL", "SMSVEXLOR_TEST_POSTGRESQL"})
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0')
            return std::string(value);
    return std::nullopt;
}

std::filesystem::path BenchDirectory() {
    // Static, so the directory is made once per process and the files of all benchmarks here lie
    // side by side in it.
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "vexlor-bench-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, so the path is built from the
        // pattern only afterwards.
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return std::filesystem::path(pattern);
    }();
    return dir;
}

// A database of its own on the server, dropped at the end.
class ServerDatabase {
public:
    explicit ServerDatabase(const std::string& server) : m_server(server) {
        static int counter = 0;
        // The process id keeps simultaneous runs apart and the counter keeps databases within one
        // run apart: process 4242 makes bench_4242_1, then bench_4242_2.
        m_name = "bench_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
        Database::Connect(m_server).Execute("CREATE DATABASE " + m_name);
    }
    // Connects to the original database again, because PostgreSQL refuses to drop the one a
    // session is connected to. FORCE ends sessions still open on it, which would otherwise make
    // the drop fail.
    ~ServerDatabase() { Database::Connect(m_server).Execute("DROP DATABASE " + m_name + " WITH (FORCE)"); }
    // Swaps the database name in the server's URL and keeps the query part: "host/postgres?x=1"
    // becomes "host/bench_4242_1?x=1". The search for the slash starts after "://", so the
    // scheme's own slashes are passed over. The URL must have a slash after the host.
    std::string Address() const {
        const auto slash = m_server.find('/', m_server.find("://") + 3);
        const auto query = m_server.find('?');
        return m_server.substr(0, slash + 1) + m_name +
               (query == std::string::npos ? "" : m_server.substr(query));
    }

private:
    std::string m_server;
    std::string m_name;
};

using bench::BigList;

// Fills `database` only for the server; for SQLite it stays empty. The caller owns it and must
// declare it before the returned connection. Server() must have a value when `server` is true.
Database OpenEngine(bool server, std::optional<ServerDatabase>& database, const std::string& file) {
    if (!server)
        return OpenStore(BenchDirectory() / file);
    database.emplace(*Server());
    return OpenServerStore(database->Address());
}

void BM_SaveList(benchmark::State& state) {
    const bool server = state.range(0) == 1;
    if (server && !Server())
        return state.SkipWithError("no PostgreSQL server: set SMSVEXLOR_BENCH_POSTGRESQL");
    std::optional<ServerDatabase> database;
    Database db = OpenEngine(server, database, "save.sqlite3");
    ListEditor editor = BigList();
    for (auto _ : state)
        SaveCurrentList(db, editor);
    state.SetLabel(server ? "PostgreSQL" : "SQLite");
    // Counts cells, the number itself plus its value columns: 100,000 x (1 + 3) = 400,000 per
    // save.
    state.SetItemsProcessed(state.iterations() * kNumbers * (1 + kValueColumns));
}
// Real time is reported because the server works in another process, whose processor time would
// not appear in this one's.
BENCHMARK(BM_SaveList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_LoadList(benchmark::State& state) {
    const bool server = state.range(0) == 1;
    if (server && !Server())
        return state.SkipWithError("no PostgreSQL server: set SMSVEXLOR_BENCH_POSTGRESQL");
    std::optional<ServerDatabase> database;
    Database db = OpenEngine(server, database, "load.sqlite3");
    ListEditor saved = BigList();
    SaveCurrentList(db, saved);
    // The list is saved just above, so the lookup is expected to find it; the result is
    // dereferenced without a check.
    const std::int64_t id = FindListName(ReadListNames(db), saved.currentName)->ID;
    for (auto _ : state) {
        // A new editor for each pass, so that each load fills an empty grid.
        ListEditor editor;
        ShowList(db, id, editor);
        benchmark::DoNotOptimize(editor.grid.RowCount());
    }
    state.SetLabel(server ? "PostgreSQL" : "SQLite");
    state.SetItemsProcessed(state.iterations() * kNumbers * (1 + kValueColumns));
}
BENCHMARK(BM_LoadList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The embedded database to copy: the big list and a million journal records.
const std::filesystem::path& SourceFile() {
    // The lambda runs on the first call only. Its connection closes on return, before a caller
    // opens the file.
    static const std::filesystem::path file = [] {
        const auto path = BenchDirectory() / "source.sqlite3";
        Database db = OpenStore(path);
        ListEditor editor = BigList();
        SaveCurrentList(db, editor);
        // One transaction around all the inserts; otherwise each of the million would be committed
        // on its own.
        Transaction transaction(db);
        auto insert = db.Prepare(
            "INSERT INTO NumberLog (Number, TextSMS, MR, SendTime, Name, StartTime, SendResultOK, NumID, "
            "ListID, "
            "IMEI, ReportOrig, StatusSC, ReceiveTimeSC, ReceiveTimeClient, MMS) VALUES (:prmStr, :prmStr2, "
            ":prmInt, :prmDT, :prmStr3, :prmStr4, :prmBool, :prmInt2, 1, :prmStr5, :prmStr6, :prmInt3, "
            ":prmDT2, "
            ":prmDT2, 0)");
        for (int i = 0; i < kJournalRecords; ++i) {
            insert.Reset();
            // Numbers and NumID repeat every 100,000 records: record 100,000 again has
            // +79001000000 and NumID 1.
            insert.BindText("prmStr", "+7900" + std::to_string(1000000 + i % kNumbers))
                .BindText("prmStr2", "Здравствуйте, Абонент " + std::to_string(i) + "! Ваш долг 7 руб.")
                .BindInt("prmInt", i % 256)
                .BindDateTime("prmDT", 46000 + i / 86400.0)
                .BindText("prmStr3", "Большой список")
                .BindText("prmStr4", "2027.01.04 10:00:00")
                .BindBool("prmBool", i % 10 != 0)
                .BindInt("prmInt2", 1 + i % kNumbers)
                .BindText("prmStr5", "35693803564380" + std::to_string(i % 10))
                .BindText("prmStr6", i % 3 == 0 ? "0791" + std::to_string(i) : "")
                .BindInt("prmInt3", i % 3 == 0 ? 0 : 64)
                .BindDateTime("prmDT2", 46000.5 + i / 86400.0);
            insert.Execute();
        }
        transaction.Commit();
        return path;
    }();
    return file;
}

// Every row of a table as one text, in key order, from both databases: the count of rows that differ.
std::int64_t DifferingRows(Database& a, Database& b, const std::string& table, const std::string& key) {
    auto left = a.Prepare("SELECT * FROM " + table + " ORDER BY " + key);
    auto right = b.Prepare("SELECT * FROM " + table + " ORDER BY " + key);
    std::int64_t differing = 0;
    for (;;) {
        const bool l = left.Step();
        const bool r = right.Step();
        if (!l || !r)
            return differing + (l != r ? 1 : 0);
        // The null flags are compared besides the text, so NULL against an empty string counts as
        // a difference. The break counts a row once, whatever the number of differing columns.
        for (int i = 0; i < left.ColumnCount(); ++i)
            if (left.IsNullAt(i) != right.IsNullAt(i) || left.TextViewAt(i) != right.TextViewAt(i)) {
                ++differing;
                break;
            }
    }
}

void BM_CopyToServer(benchmark::State& state) {
    if (!Server())
        return state.SkipWithError("no PostgreSQL server: set SMSVEXLOR_BENCH_POSTGRESQL");
    // Fetched before the loop, so that building the source file is not timed.
    const auto& file = SourceFile();
    std::int64_t rows = 0;
    for (auto _ : state) {
        // Each copy needs an empty target, and creating it is kept out of the measured time.
        state.PauseTiming();
        ServerDatabase database(*Server());
        Database from = OpenStoreForReading(file);
        Database to = OpenServerStore(database.Address());
        state.ResumeTiming();
        rows = CopyStore(from, to).rows;
        state.PauseTiming();
        std::int64_t differing = 0;
        for (const auto& [table, key] : {std::pair{"List", "ID"},
                                         {"NumberList", "ID"},
                                         {"UserValues", "ID"},
                                         {"NumberLog", "ID"},
                                         {"ReceivedSMS", "Hash"}})
            differing += DifferingRows(from, to, table, key);
        // A mismatch marks the benchmark as failed, so its speed is not reported as a good result.
        if (differing != 0)
            state.SkipWithError(("rows differ after the copy: " + std::to_string(differing)).c_str());
        state.counters["differing_rows"] = static_cast<double>(differing);
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_CopyToServer)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The copy kept on the server for the journal benchmarks beside the same journal in SQLite.
struct CopiedJournal {
    // Must stay the first member: the initializer of `server` uses its address, and members are
    // destroyed in reverse order, so the connection closes before the drop. Server() must have a
    // value here, which JournalOf checks.
    ServerDatabase database{*Server()};
    Database server = [this] {
        Database from = OpenStoreForReading(SourceFile());
        Database to = OpenServerStore(database.Address());
        CopyStore(from, to);
        return to;
    }();
    Database embedded = OpenStore(SourceFile());
};

// The first call builds the pair, ahead of the caller's timed loop; later calls reuse it. Both
// engines live in one object, so the SQLite run is skipped too when no server is set. The static
// keeps ownership of the returned pointer, and null means the caller must return at once.
Database* JournalOf(benchmark::State& state) {
    static std::unique_ptr<CopiedJournal> journal;
    if (!Server()) {
        state.SkipWithError("no PostgreSQL server: set SMSVEXLOR_BENCH_POSTGRESQL");
        return nullptr;
    }
    if (!journal)
        journal = std::make_unique<CopiedJournal>();
    state.SetLabel(state.range(0) == 1 ? "PostgreSQL" : "SQLite");
    return state.range(0) == 1 ? &journal->server : &journal->embedded;
}

// Opening the send journal window at a million records: the count and the first screen.
void BM_JournalOpen(benchmark::State& state) {
    Database* db = JournalOf(state);
    if (db == nullptr)
        return;
    for (auto _ : state) {
        // The view is made anew in each pass, so nothing it may keep serves the next one.
        SendLogView view(*db, SendLogFilter{});
        benchmark::DoNotOptimize(view.Count());
        benchmark::DoNotOptimize(view.Rows(0, 100));
    }
}
BENCHMARK(BM_JournalOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A filter on one number and one on a text pattern: count and first screen.
void BM_JournalFilter(benchmark::State& state) {
    Database* db = JournalOf(state);
    if (db == nullptr)
        return;
    SendLogFilter number;
    // Matches ten records, those whose index ends in 04242: 4242, 104242 and so on to 904242. The
    // text pattern below matches only record 4242. One iteration runs both filters, so the time is
    // their sum.
    number.Number = "+79001004242";
    SendLogFilter text;
    text.TextSMS = "%Абонент 4242!%";
    for (auto _ : state)
        for (const SendLogFilter* filter : {&number, &text}) {
            SendLogView view(*db, *filter);
            benchmark::DoNotOptimize(view.Count());
            benchmark::DoNotOptimize(view.Rows(0, 100));
        }
}
BENCHMARK(BM_JournalFilter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A screen of rows at the end of the journal, paged by key.
void BM_JournalLastPage(benchmark::State& state) {
    Database* db = JournalOf(state);
    if (db == nullptr)
        return;
    SendLogView view(*db, SendLogFilter{});
    auto last = db->Prepare("select max(ID) from numberlog");
    last.Step();
    // With a highest ID of 1,000,000 this gives 999,899, leaving 101 higher IDs for a page of 100.
    // The view and this lookup stay outside the timed loop.
    const std::int64_t after = last.IntAt(0) - 101;
    for (auto _ : state)
        benchmark::DoNotOptimize(view.Rows(after, 100));
}
BENCHMARK(BM_JournalLastPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The CSV export of all million records.
void BM_JournalCsv(benchmark::State& state) {
    Database* db = JournalOf(state);
    if (db == nullptr)
        return;
    const auto file = BenchDirectory() / "journal.csv";
    for (auto _ : state)
        SendLogView(*db, SendLogFilter{}).ExportCsv(file, CsvEncoding::Utf8);
    // The size is read once the temporary view is gone and the export has finished.
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
}
BENCHMARK(BM_JournalCsv)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace vexlor
