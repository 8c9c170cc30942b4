// Speed of the list side on a list of 100,000 numbers with 3 value columns (400,000 rows in all):
// save, load into the grid model, export to and import from a list file.
#include "BigList.h"
#include "lists/ListEditor.h"
#include "lists/ListFile.h"
#include "lists/ListStorage.h"
#include "store/StoreLocation.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace vexlor {
namespace {

constexpr int kNumbers = bench::kBigListNumbers;
constexpr int kValueColumns = bench::kBigListValueColumns;

// Created on first use and shared by all benchmarks of the process. mkdtemp writes the unique name
// over the X's in place, so the pattern must be a modifiable string; without a directory nothing
// can be measured, hence the abort.
std::filesystem::path BenchDirectory() {
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "vexlor-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return std::filesystem::path(pattern);
    }();
    return dir;
}

using bench::BigList;

// The first save of a list: 400,000 rows appended.
void BM_SaveNewList(benchmark::State& state) {
    // Each store benchmark has a database file of its own, so lists saved by one do not weigh on
    // another.
    Database db = OpenStore(BenchDirectory() / "new.sqlite3");
    ListEditor editor = BigList();
    int saved = 0;
    for (auto _ : state) {
        // A new name on each pass makes it a new list; with the name unchanged, the save would
        // replace the previous one, as BM_SaveList does.
        editor.currentName = "Список " + std::to_string(++saved);
        SaveCurrentList(db, editor);
    }
    state.SetItemsProcessed(state.iterations() * kNumbers * (1 + kValueColumns));
}
BENCHMARK(BM_SaveNewList)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same on the PostgreSQL server named by SMSVEXLOR_BENCH_POSTGRESQL (a database of its own: every
// list the run saves stays there); skipped without it.
void BM_SaveNewListOnServer(benchmark::State& state) {
    const char* address = std::getenv("SMSVEXLOR_BENCH_POSTGRESQL");
    if (address == nullptr || *address == '\0') {
        state.SkipWithError("SMSVEXLOR_BENCH_POSTGRESQL is not set");
        return;
    }
    Database db = OpenServerStore(address);
    ListEditor editor = BigList();
    int saved = 0;
    for (auto _ : state) {
        editor.currentName = "Список на сервере " + std::to_string(++saved) + " " + std::to_string(getpid());
        SaveCurrentList(db, editor);
    }
    state.SetItemsProcessed(state.iterations() * kNumbers * (1 + kValueColumns));
}
BENCHMARK(BM_SaveNewListOnServer)->Unit(benchmark::kMillisecond)->Iterations(3);

// Saving again replaces the stored list each time: its old 400,000 rows go, the new ones come.
void BM_SaveList(benchmark::State& state) {
    Database db = OpenStore(BenchDirectory() / "save.sqlite3");
    ListEditor editor = BigList();
    for (auto _ : state)
        SaveCurrentList(db, editor);
    state.SetItemsProcessed(state.iterations() * kNumbers * (1 + kValueColumns));
}
BENCHMARK(BM_SaveList)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LoadListIntoGrid(benchmark::State& state) {
    Database db = OpenStore(BenchDirectory() / "load.sqlite3");
    ListEditor editor = BigList();
    SaveCurrentList(db, editor);
    // Relies on the save having entered the list in the editor's catalogue; as the file holds this
    // one list, the first entry is the right one.
    const std::int64_t id = editor.catalogue.front().ID;
    for (auto _ : state) {
        // A blank editor for each pass, so no load has to clear an earlier list. Its destruction
        // counts towards the time.
        ListEditor loaded;
        ShowList(db, id, loaded);
        benchmark::DoNotOptimize(loaded.grid.RowCount());
    }
    // Items here are numbers, 100,000 a pass, while the save benchmarks count stored rows, 400,000
    // a pass; the two rates do not compare directly.
    state.SetItemsProcessed(state.iterations() * kNumbers);
}
BENCHMARK(BM_LoadListIntoGrid)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ExportListFile(benchmark::State& state) {
    const ListEditor editor = BigList();
    const auto file = BenchDirectory() / "export.csv";
    for (auto _ : state)
        ExportListFile(editor.grid, file);
    // The size can be read only once the loop has written the file; each pass exports the same
    // grid, so one size stands for all.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(file)));
}
BENCHMARK(BM_ExportListFile)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ImportListFile(benchmark::State& state) {
    const auto file = BenchDirectory() / "import.csv";
    // The input comes from the exporter, outside the timed loop, so only reading it back is
    // measured.
    ExportListFile(BigList().grid, file);
    for (auto _ : state) {
        ListEditor editor;
        ImportListFile(file, editor);
        benchmark::DoNotOptimize(editor.grid.RowCount());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(file)));
}
BENCHMARK(BM_ImportListFile)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace vexlor
