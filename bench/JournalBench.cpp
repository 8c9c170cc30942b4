// The journals on a send journal of a million records against an empty one: the per-message work of a
// mailing (record, report, count of numbers without report), opening the journal view, a filter on one
// number, and the CSV export of every row. Then the received journal of a million messages: a screen of
// rows at the start, in the middle and at the end, paged by key, next to the same screen read by offset;
// and the same journal with one message in a hundred incomplete (two of its three parts stored): opening
// the view, a screen paged by key, a jump by position, a text filter and the CSV export.
#include "journals/ReceivedLogView.h"
#include "journals/SendJournal.h"
#include "journals/SendLogView.h"
#include "store/StoreLocation.h"
#include "store/Transaction.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace vexlor {
namespace {

constexpr const char* kImei = "351234567890123";
constexpr int kNumbers = 100000;

std::string NumberOf(std::int64_t i) {
    return std::to_string(79160000000LL + i % kNumbers);
}

TDateTime Now() {
    return EncodeDateTime({2016, 5, 20, 12, 0, 0, 0});
}

// A journal database of `records` sends, built once per size and kept for the process.
class Journal {
public:
    explicit Journal(std::int64_t records)
        : m_file(std::filesystem::temp_directory_path() /
                 ("vexlor-journal-bench-" + std::to_string(getpid()) + "-" + std::to_string(records) +
                  ".sqlite3")),
          m_db(OpenStore(m_file)) {
        Transaction transaction(m_db);
        Statement insert = m_db.Prepare("insert into numberlog (Number, TextSMS, MR, SendTime, Name, "
                                        "StartTime, SendResultOK, NumID, ListID, "
                                        "IMEI, StatusSC, ReceiveTimeClient) values (:prmStr, :prmStr2, "
                                        ":prmInt, :prmDT, :prmStr3, :prmStr4, "
                                        ":prmBool, :prmInt2, :prmInt3, :prmStr5, :prmInt4, :prmDT2)");
        const TDateTime start = AddMinutes(Now(), -60.0 * 24 * 60);
        for (std::int64_t i = 0; i < records; ++i) {
            const TDateTime sent = start + static_cast<double>(i) * 50.0 / static_cast<double>(records + 1);
            insert.Reset();
            insert.BindText("prmStr", NumberOf(i))
                .BindText("prmStr2",
                          "Уважаемый клиент, ваш заказ №" + std::to_string(i) + " готов; ждём вас!")
                .BindInt("prmInt", i % 256)
                .BindDateTime("prmDT", sent)
                .BindText("prmStr3", "Клиенты " + std::to_string(i / 10000))
                .BindText("prmStr4", FormatStartTime(start + static_cast<double>(i / 10000)))
                .BindBool("prmBool", i % 50 != 0)
                .BindInt("prmInt2", i)
                .BindInt("prmInt3", i / 10000)
                .BindText("prmStr5", i % 3 ? kImei : "359999999999999");
            if (i % 10 == 0) {
                insert.BindNull("prmInt4").BindNull("prmDT2");
            } else {
                insert.BindInt("prmInt4", i % 7 ? 0 : 70).BindDateTime("prmDT2", AddMinutes(sent, 1));
            }
            insert.Execute();
        }
        transaction.Commit();
    }
    ~Journal() {
        std::error_code ignored;
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(m_file.string() + suffix, ignored);
    }
    Database& Db() { return m_db; }

    static Journal& Of(std::int64_t records) {
        static std::map<std::int64_t, std::unique_ptr<Journal>> journals;
        auto& journal = journals[records];
        if (!journal)
            journal = std::make_unique<Journal>(records);
        return *journal;
    }

private:
    std::filesystem::path m_file;
    Database m_db;
};

// One message of a mailing: its record, its delivery report, the count of numbers still waiting.
void BM_RecordReportAndCount(benchmark::State& state) {
    Database& db = Journal::Of(state.range(0)).Db();
    std::int64_t firstID = 0;
    std::int64_t n = 0;
    for (auto _ : state) {
        SendRecord record{
            NumberOf(n * 7), "Текст", static_cast<int>(n % 256), Now(), "Run", Now(), true, n, 99, kImei};
        const std::int64_t id = InsertSendRecord(db, record);
        if (firstID == 0)
            firstID = id;
        TSMSStatus report;
        report.MR = static_cast<std::uint8_t>(n % 256);
        report.Number = record.Number;
        report.SCTS = Now();
        report.SCTSZone = 12;
        report.DT = Now();
        report.DTZone = 12;
        report.Status = 0;
        report.ReportPDU = "00";
        benchmark::DoNotOptimize(ApplyStatusReport(db, report, "0005", {kImei, 12, Now()}));
        benchmark::DoNotOptimize(SMSWithoutReport(db, firstID, kImei));
        ++n;
    }
    // Take the run out again so that later benchmarks see the journal as built.
    Statement remove = db.Prepare("delete from numberlog where ListID=99");
    remove.Execute();
}
BENCHMARK(BM_RecordReportAndCount)->Arg(0)->Arg(1000000)->Iterations(3000)->Unit(benchmark::kMicrosecond);

// Opening the journal window: the record count and the first screen of rows.
void BM_OpenView(benchmark::State& state) {
    Database& db = Journal::Of(state.range(0)).Db();
    for (auto _ : state) {
        SendLogView view(db, SendLogFilter{});
        benchmark::DoNotOptimize(view.Count());
        benchmark::DoNotOptimize(view.Rows(0, 100));
    }
}
BENCHMARK(BM_OpenView)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A filter on one number: count and first screen.
void BM_FilterOneNumber(benchmark::State& state) {
    Database& db = Journal::Of(state.range(0)).Db();
    SendLogFilter filter;
    filter.Number = NumberOf(4242);
    for (auto _ : state) {
        SendLogView view(db, filter);
        benchmark::DoNotOptimize(view.Count());
        benchmark::DoNotOptimize(view.Rows(0, 100));
    }
}
BENCHMARK(BM_FilterOneNumber)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The CSV export of every row into a file.
void BM_CsvExportAll(benchmark::State& state) {
    Database& db = Journal::Of(state.range(0)).Db();
    const auto file = std::filesystem::temp_directory_path() /
                      ("vexlor-journal-bench-" + std::to_string(getpid()) + ".csv");
    for (auto _ : state)
        SendLogView(db, SendLogFilter{}).ExportCsv(file, CsvEncoding::Utf8);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
    std::filesystem::remove(file);
}
BENCHMARK(BM_CsvExportAll)->Arg(1000000)->Iterations(2)->Unit(benchmark::kMillisecond);

// Keys in no particular order, as the hashes of the PDUs are; distinct for values below 4294967291.
std::int64_t ScatteredKey(std::int64_t i) {
    return (i * 2654435761LL) % 4294967291LL;
}

// A received journal of `messages` messages, one a second, built once and kept for the process. All
// single messages, or with every `incompleteEvery`-th one a three-part message of which only parts 1
// and 2 are stored (a second apart), waiting for the third.
class ReceivedJournal {
public:
    ReceivedJournal(std::int64_t messages, std::int64_t incompleteEvery)
        : m_file(std::filesystem::temp_directory_path() /
                 ("vexlor-received-bench-" + std::to_string(getpid()) + "-" +
                  std::to_string(incompleteEvery) + ".sqlite3")),
          m_db(OpenStore(m_file)) {
        Transaction transaction(m_db);
        Statement insert = m_db.Prepare(
            "insert into receivedsms (Hash, SCA, Number, ReceiveTimeSC, ReceiveTimeClient, TextSMS, PDU, "
            "StartTime, IMEI, SMSCount, SMSNo, FullSMS, RefNum, MainHash) values (:prmInt, '79168999100', "
            ":prmStr, :prmDT, :prmDT2, :prmStr2, '00', '2016.05.12 09:00:00', :prmStr3, :prmInt2, :prmInt3, "
            ":prmBool, :prmInt4, :prmInt5)");
        const TDateTime start = Now();
        const auto add = [&](std::int64_t key, std::int64_t i, TDateTime at, int count, int part) {
            insert.Reset();
            insert.BindInt("prmInt", key)
                .BindText("prmStr", NumberOf(i))
                .BindDateTime("prmDT", at)
                .BindDateTime("prmDT2", at)
                .BindText("prmStr2",
                          "Ответ " + std::to_string(i) + (part > 0 ? "." + std::to_string(part) : ""))
                .BindText("prmStr3", kImei)
                .BindInt("prmInt2", count)
                .BindInt("prmInt3", part > 0 ? part : 1)
                .BindBool("prmBool", part == 0)
                .BindInt("prmInt4", part > 0 ? i / kNumbers : 0) // one message per sender and reference
                .BindInt("prmInt5", part > 0 ? 0 : key);
            insert.Execute();
        };
        for (std::int64_t i = 0; i < messages; ++i) {
            const TDateTime at = AddMinutes(start, static_cast<double>(i) / 60.0);
            if (incompleteEvery > 0 && i % incompleteEvery == incompleteEvery / 2) {
                add(ScatteredKey(i), i, at, 3, 1);
                add(ScatteredKey(messages + i), i, AddMinutes(at, 0.5 / 60.0), 3, 2);
            } else {
                add(ScatteredKey(i), i, at, 1, 0);
            }
        }
        transaction.Commit();
        // The key of the row before each measured page.
        Statement keys = m_db.Prepare("select Hash from receivedsms order by ReceiveTimeClient, Hash "
                                      "limit 1 offset :prmInt");
        for (const std::int64_t position : {messages / 2, messages - 101}) {
            keys.Reset();
            keys.BindInt("prmInt", position - 1);
            keys.Step();
            m_keys[position] = keys.IntAt(0);
        }
    }
    ~ReceivedJournal() {
        std::error_code ignored;
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(m_file.string() + suffix, ignored);
    }
    static ReceivedJournal& Of(std::int64_t messages, std::int64_t incompleteEvery = 0) {
        static std::map<std::pair<std::int64_t, std::int64_t>, std::unique_ptr<ReceivedJournal>> journals;
        auto& journal = journals[{messages, incompleteEvery}];
        if (!journal)
            journal = std::make_unique<ReceivedJournal>(messages, incompleteEvery);
        return *journal;
    }
    Database& Db() { return m_db; }
    std::optional<std::int64_t> KeyBefore(std::int64_t position) const {
        const auto found = m_keys.find(position);
        return found == m_keys.end() ? std::nullopt : std::optional<std::int64_t>(found->second);
    }

private:
    std::filesystem::path m_file;
    Database m_db;
    std::map<std::int64_t, std::int64_t> m_keys;
};

constexpr std::int64_t kReceivedMessages = 1000000;

// A screen of 100 received messages from the given position, paged by key as the view does.
void BM_ReceivedPageByKey(benchmark::State& state) {
    ReceivedJournal& journal = ReceivedJournal::Of(kReceivedMessages);
    const ReceivedLogView view(journal.Db(), {});
    const std::optional<std::int64_t> after = journal.KeyBefore(state.range(0));
    for (auto _ : state) {
        const auto rows = view.Rows(after, 100);
        if (rows.size() != 100)
            state.SkipWithError("short page");
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_ReceivedPageByKey)
    ->Arg(0)
    ->Arg(kReceivedMessages / 2)
    ->Arg(kReceivedMessages - 101)
    ->Unit(benchmark::kMillisecond);

// The same screens read by offset, for comparison: the cost grows with the position.
void BM_ReceivedPageByOffset(benchmark::State& state) {
    ReceivedJournal& journal = ReceivedJournal::Of(kReceivedMessages);
    Statement query = journal.Db().Prepare(
        "select Hash, Number, SCA, ReceiveTimeSC, ReceiveTimeClient, StartTime, IMEI, TextSMS, SMSCount\n"
        "from receivedsms\nwhere FullSMS=1\norder by ReceiveTimeClient, Hash\nlimit 100 offset :prmInt");
    for (auto _ : state) {
        query.Reset();
        query.BindInt("prmInt", state.range(0));
        int rows = 0;
        while (query.Step())
            ++rows;
        if (rows != 100)
            state.SkipWithError("short page");
    }
}
BENCHMARK(BM_ReceivedPageByOffset)
    ->Arg(0)
    ->Arg(kReceivedMessages / 2)
    ->Arg(kReceivedMessages - 101)
    ->Unit(benchmark::kMillisecond);

constexpr std::int64_t kIncompleteEvery = 100;

// Opening the received journal window: the first screen and the record count. Argument: 0 for the
// journal of single messages, 1 for the one with incomplete messages.
void BM_ReceivedOpenView(benchmark::State& state) {
    ReceivedJournal& journal = ReceivedJournal::Of(kReceivedMessages, state.range(0) ? kIncompleteEvery : 0);
    std::int64_t count = 0;
    for (auto _ : state) {
        const ReceivedLogView view(journal.Db(), {});
        benchmark::DoNotOptimize(view.Rows(std::nullopt, 100));
        count = view.Count();
    }
    state.counters["rows"] = static_cast<double>(count);
}
BENCHMARK(BM_ReceivedOpenView)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A screen of 100 rows of the journal with incomplete messages, paged by key: at the start (0), in the
// middle (1) and at the end (2).
void BM_ReceivedPageByKeyWithIncomplete(benchmark::State& state) {
    ReceivedJournal& journal = ReceivedJournal::Of(kReceivedMessages, kIncompleteEvery);
    const ReceivedLogView view(journal.Db(), {});
    const std::int64_t count = view.Count();
    const std::int64_t first = state.range(0) == 0 ? 0 : state.range(0) == 1 ? count / 2 : count - 100;
    const std::optional<std::int64_t> after = first == 0 ? std::nullopt : view.KeyAt(first - 1, count);
    for (auto _ : state) {
        const auto rows = view.Rows(after, 100);
        if (rows.size() != 100)
            state.SkipWithError("short page");
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_ReceivedPageByKeyWithIncomplete)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A grid's jump far into the journal: the key at a position a third of the way in, counted over the index.
void BM_ReceivedKeyAt(benchmark::State& state) {
    ReceivedJournal& journal = ReceivedJournal::Of(kReceivedMessages, state.range(0) ? kIncompleteEvery : 0);
    const ReceivedLogView view(journal.Db(), {});
    const std::int64_t count = view.Count();
    for (auto _ : state)
        benchmark::DoNotOptimize(view.KeyAt(count / 3, count));
}
BENCHMARK(BM_ReceivedKeyAt)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A text filter over the whole journal: count and first screen.
void BM_ReceivedTextFilter(benchmark::State& state) {
    ReceivedJournal& journal = ReceivedJournal::Of(kReceivedMessages, state.range(0) ? kIncompleteEvery : 0);
    ReceivedLogFilter filter;
    filter.TextSMS = "%77%";
    std::int64_t count = 0;
    for (auto _ : state) {
        const ReceivedLogView view(journal.Db(), filter);
        benchmark::DoNotOptimize(view.Rows(std::nullopt, 100));
        count = view.Count();
    }
    state.counters["rows"] = static_cast<double>(count);
}
BENCHMARK(BM_ReceivedTextFilter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The CSV export of the whole received journal into a file.
void BM_ReceivedCsvExportAll(benchmark::State& state) {
    ReceivedJournal& journal = ReceivedJournal::Of(kReceivedMessages, state.range(0) ? kIncompleteEvery : 0);
    const auto file = std::filesystem::temp_directory_path() /
                      ("vexlor-received-bench-" + std::to_string(getpid()) + ".csv");
    for (auto _ : state)
        ReceivedLogView(journal.Db(), {}).ExportCsv(file, ReceivedViewMode::Short, CsvEncoding::Utf8);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
    std::filesystem::remove(file);
}
BENCHMARK(BM_ReceivedCsvExportAll)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vexlor
