// The journal windows over a million send records and a million received messages: opening to the first
// painted rows, a one-number filter, scrolling by pages and dragging the scroll bar to the end (the
// longest stall of the event loop), and the CSV export of every row against the journal's export alone.
//
//   JournalWindowsBench [records]      (default 1000000; the database is built in a temporary folder)
#include "base/AtomicFile.h"
#include "base/Operator.h"
#include "desktop/app/QtText.h"
#include "desktop/journals/CsvExport.h"
#include "desktop/journals/ReceivedJournalWindow.h"
#include "desktop/journals/SendJournalWindow.h"
#include "journals/CsvWriter.h"
#include "store/StoreLocation.h"
#include "store/Transaction.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace vexlor;
using namespace vexlor::desktop;

namespace {

// Fills a throwaway store with matching sent and received records, then drives two journal windows
// through the same templated sequence and prints the timings. The environment must point at the
// temporary folder before the store is first opened. After one warm-up window, each journal gets a
// filter object that its window and the callbacks share: a callback changes the filter, and the
// next refresh applies it. Waiting and scrolling run through one loop that turns the event queue
// by hand and records each gap, while the export is watched by a timer.
class SilentOperator : public Operator {
public:
    void ShowMessage(const std::string& text, const std::string&, MessageIcon) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    }
    Answer Ask(const Question&) override { return Answer::No; }
};

constexpr const char* kImei = "351234567890123";

// Numbers repeat after 100000 records, so records 5 and 100005 both get 79160000005.
std::string NumberOf(std::int64_t i) {
    return std::to_string(79160000000LL + i % 100000);
}

// Both tables are filled in one transaction with two statements prepared once, which spares a
// commit and a parse per row. Record i gives one row in each table, with the same number and text.
void Fill(std::int64_t records) {
    Database db = OpenStore();
    Transaction transaction(db);
    const TDateTime start = EncodeDateTime({2016, 1, 1, 9, 0, 0, 0});
    Statement send =
        db.Prepare("insert into numberlog (Number, TextSMS, MR, SendTime, Name, StartTime, "
                   "SendResultOK, NumID, ListID, IMEI, StatusSC, ReceiveTimeClient) values (:prmStr, "
                   ":prmStr2, :prmInt, :prmDT, :prmStr3, :prmStr4, :prmBool, :prmInt2, :prmInt3, "
                   ":prmStr5, :prmInt4, :prmDT2)");
    Statement received = db.Prepare(
        "insert into receivedsms (Hash, SCA, Number, ReceiveTimeSC, ReceiveTimeClient, TextSMS, PDU, "
        "StartTime, IMEI, SMSCount, SMSNo, FullSMS, RefNum, MainHash) values (:prmInt, :prmStr, "
        ":prmStr2, :prmDT, :prmDT2, :prmStr3, '', :prmStr4, :prmStr5, 1, 1, :prmBool, 0, :prmInt)");
    for (std::int64_t i = 0; i < records; ++i) {
        // Spreads the records evenly over 300 days whatever their count: record 500000 of 1000000
        // falls 150 days after the start. The casts to double keep the fraction of a day that
        // integer division would drop.
        const TDateTime at = start + static_cast<double>(i) * 300.0 / static_cast<double>(records);
        const std::string text = "Уважаемый клиент, ваш заказ №" + std::to_string(i) + " готов; ждём вас!";
        send.Reset();
        // Blocks of 10000 records share a name, a list and a start time: record 25000 belongs to
        // list 2, started two days after the first. Every fiftieth record, from 0 on, is stored
        // with a false result.
        send.BindText("prmStr", NumberOf(i))
            .BindText("prmStr2", text)
            .BindInt("prmInt", i % 256)
            .BindDateTime("prmDT", at)
            .BindText("prmStr3", "Клиенты " + std::to_string(i / 10000))
            .BindText("prmStr4", FormatStartTime(start + static_cast<double>(i / 10000)))
            .BindBool("prmBool", i % 50 != 0)
            .BindInt("prmInt2", i)
            .BindInt("prmInt3", i / 10000)
            .BindText("prmStr5", kImei);
        // Every tenth record has neither a status nor a client time. Of the others, multiples of 7
        // get status 70 and the rest 0: record 7 gets 70, record 8 gets 0, and record 70 gets
        // nulls because the test for ten comes first.
        if (i % 10 == 0)
            send.BindNull("prmInt4").BindNull("prmDT2");
        else
            send.BindInt("prmInt4", i % 7 ? 0 : 70).BindDateTime("prmDT2", AddMinutes(at, 1));
        send.Execute();
        received.Reset();
        // The statement names prmInt twice, so this one value fills both Hash and MainHash; i + 1
        // makes it different for each row.
        received.BindInt("prmInt", i + 1)
            .BindText("prmStr", "79168999100")
            .BindText("prmStr2", NumberOf(i))
            .BindDateTime("prmDT", AddMinutes(at, -1))
            .BindDateTime("prmDT2", at)
            .BindText("prmStr3", text)
            .BindText("prmStr4", FormatStartTime(start + static_cast<double>(i / 10000)))
            .BindText("prmStr5", kImei)
            .BindBool("prmBool", true);
        received.Execute();
    }
    transaction.Commit();
}

// Runs the event loop until `done` holds, and measures the longest gap between two turns of the loop.
struct Run {
    double ms = 0;
    double longestStallMs = 0;
    std::vector<double> turnsMs;
    // Sorts a copy, so the turns stay in the order they happened. For 2000 turns it takes index
    // 1980; the index stays below the size for any count, and an empty run gives 0.
    double Percentile99() const {
        if (turnsMs.empty())
            return 0;
        std::vector<double> sorted = turnsMs;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() * 99 / 100];
    }
    long long Over16() const {
        return std::count_if(turnsMs.begin(), turnsMs.end(), [](double t) { return t > 16; });
    }
};

// The condition is tested before each turn, so one that already holds gives a run without turns.
// The time limit is also tested only between turns and ends the loop even if the condition never
// holds.
Run RunUntil(const std::function<bool()>& done, const std::function<void()>& step = {},
             int timeoutMs = 600000) {
    QElapsedTimer total;
    total.start();
    QElapsedTimer turn;
    turn.start();
    Run run;
    while (!done() && total.elapsed() < timeoutMs) {
        if (step)
            step();
        // Handles pending events for up to 5 ms and returns at once when there are none. A single
        // handler that takes longer is not interrupted, so its whole time shows up in the gap.
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        const double gap = static_cast<double>(turn.nsecsElapsed()) / 1e6;
        run.longestStallMs = std::max(run.longestStallMs, gap);
        run.turnsMs.push_back(gap);
        // Restarting here puts the next test of the condition and the next step into the following
        // gap, so work done by a step counts as a stall too.
        turn.restart();
    }
    run.ms = static_cast<double>(total.nsecsElapsed()) / 1e6;
    return run;
}

// A result with no rows never loads row 0, so an opened model with a zero count also ends the
// wait. The count is trusted only once the model reports itself opened.
template <class Window> bool FirstRowsPainted(Window& window) {
    auto* model = window.Model();
    return model->IsRowLoaded(0) || (model->IsOpened() && model->Count() == 0);
}

template <class Window>
void Journal(const char* name, Window& window, const std::function<void()>& setNumberFilter,
             const std::function<void()>& clearFilter, const CsvExportJob::Write& coreCsv,
             const QString& csvDir) {
    window.resize(1100, 600);
    window.show();
    // Handles the events of showing the window before the clock starts, keeping them out of the
    // opening time.
    QApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    window.RefreshLog();
    Run open = RunUntil([&] { return FirstRowsPainted(window); });
    // Paints at once instead of queuing a paint event, so the time read next includes the drawing.
    window.Grid()->viewport()->repaint();
    const double painted = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    Run counted = RunUntil([&] { return window.Model()->IsOpened(); });
    std::printf(
        "%s: open to first painted rows: %.1f ms, longest stall %.1f ms; count %lld in the status bar "
        "after %.1f ms (longest stall %.1f ms)\n",
        name, painted, open.longestStallMs, static_cast<long long>(window.Model()->Count()),
        static_cast<double>(timer.nsecsElapsed()) / 1e6, counted.longestStallMs);

    setNumberFilter();
    timer.restart();
    window.RefreshLog();
    Run filtered = RunUntil([&] { return FirstRowsPainted(window) && window.Model()->IsOpened(); });
    window.Grid()->viewport()->repaint();
    std::printf("%s: one-number filter: %.1f ms (%lld records), longest stall %.1f ms\n", name,
                static_cast<double>(timer.nsecsElapsed()) / 1e6,
                static_cast<long long>(window.Model()->Count()), filtered.longestStallMs);
    clearFilter();
    window.RefreshLog();
    RunUntil([&] { return FirstRowsPainted(window) && window.Model()->IsOpened(); });

    QScrollBar* bar = window.Grid()->verticalScrollBar();
    int pages = 0;
    // One page step per turn gives each step its own gap, so the percentile is taken over 2000
    // steps.
    Run paging = RunUntil([&] { return pages >= 2000; },
                          [&] {
                              bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
                              ++pages;
                          });
    const int lastRow = static_cast<int>(window.Model()->Count()) - 1;
    std::printf("%s: 2000 page steps: %.1f ms, longest stall %.1f ms, 99th percentile %.1f ms, %lld turns "
                "over 16 ms\n",
                name, paging.ms, paging.longestStallMs, paging.Percentile99(), paging.Over16());

    // A drag of the thumb to the end in 30 moves, then the wait for the last rows.
    int move = 0;
    bar->setSliderDown(true);
    Run drag =
        RunUntil([&] { return move > 30; },
                 [&] {
                     // Divides the distance left by the moves left. With a maximum of 3100 the
                     // first move goes 3100 / 31 = 100, the second 3000 / 30 = 100, and the last
                     // divides by 1 and lands exactly on the end.
                     bar->setSliderPosition(bar->value() + (bar->maximum() - bar->value()) / (31 - move));
                     window.Grid()->viewport()->repaint();
                     ++move;
                 });
    bar->setSliderDown(false);
    bar->setValue(bar->maximum());
    // Asks for the last row again on each turn until the model reports it loaded; the returned row
    // is not used.
    Run tail = RunUntil([&] { return window.Model()->IsRowLoaded(lastRow); },
                        [&] { window.Model()->RowAt(lastRow); });
    std::printf("%s: drag to the end: %.1f ms, longest stall %.1f ms; last rows shown %.1f ms later "
                "(longest stall %.1f ms)\n",
                name, drag.ms, drag.longestStallMs, tail.ms, tail.longestStallMs);

    // CSV: the journal's export alone, then through the window's export with its progress dialog.
    const std::filesystem::path core = ToUtf8(csvDir + "/core.csv");
    // The journal's export alone, twice (the first read warms the file cache); the faster one counts.
    double coreMs = 1e18;
    for (int pass = 0; pass < 2; ++pass) {
        timer.restart();
        Database db = OpenStore();
        WriteFileAtomically(core, [&](std::ostream& out) { coreCsv(db, out); });
        coreMs = std::min(coreMs, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    const std::filesystem::path windowFile = ToUtf8(csvDir + "/window.csv");
    double longestStall = 0;
    QElapsedTimer turn;
    // The export call returns only when the file is finished, so the hand-turned loop cannot wrap
    // it. This timer ticks from the event loop that runs during the call, and the longest time
    // between ticks is the stall.
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longestStall = std::max(longestStall, static_cast<double>(turn.nsecsElapsed()) / 1e6);
        turn.restart();
    });
    probe.start(1);
    turn.start();
    timer.restart();
    ExportCsvWithProgress(&window, windowFile, window.Model()->Count(), coreCsv);
    const double windowMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    probe.stop();
    std::printf("%s: CSV of every row: journal alone %.0f ms, window %.0f ms (%.2fx), longest stall %.1f ms, "
                "%lld bytes\n",
                name, coreMs, windowMs, windowMs / coreMs, longestStall,
                static_cast<long long>(std::filesystem::file_size(windowFile)));
    // The files go only after the size has been read; the second journal uses the same names.
    std::filesystem::remove(core);
    std::filesystem::remove(windowFile);
    window.close();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the application and the windows, so it is destroyed after them and the
    // folder outlives everything that uses it. The platform variable has to be set before
    // QApplication is constructed, which reads it.
    QTemporaryDir dir;
    qputenv("SMSVEXLOR_DATA_DIR", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    QApplication app(argc, argv);
    const std::int64_t records = argc > 1 ? std::stoll(argv[1]) : 1000000;

    QElapsedTimer timer;
    timer.start();
    Fill(records);
    std::printf("filled %lld send records and %lld received messages in %.1f s\n",
                static_cast<long long>(records), static_cast<long long>(records),
                static_cast<double>(timer.elapsed()) / 1000.0);

    SilentOperator op;
    AppSettings settings;
    QSettings windowMemory(dir.path() + "/windows.ini", QSettings::IniFormat);
    // Gives 79160012345, which records 12345, 112345 and so on share: ten matches among the
    // default million.
    const std::string oneNumber = NumberOf(12345);
    {
        // The program has shown its main window before any journal: fonts and style are warm.
        SendLogFilter filter;
        SendJournalWindow warmUp(nullptr, op, settings, windowMemory, filter);
        // No stored number matches this text, so the warm-up wait ends through the empty-result
        // case.
        filter.Number = "none";
        warmUp.show();
        warmUp.RefreshLog();
        RunUntil([&] { return FirstRowsPainted(warmUp); });
        warmUp.close();
    }
    {
        SendLogFilter filter;
        SendJournalWindow window(nullptr, op, settings, windowMemory, filter);
        // The export callback builds its own default filter, so it writes every row whatever the
        // window's filter holds at that moment.
        Journal(
            "send journal", window, [&] { filter.Number = oneNumber; }, [&] { ResetFilter(filter); },
            [](Database& db, std::ostream& out) {
                return SendLogView(db, SendLogFilter{}).WriteCsv(out, CsvEncoding::Utf8);
            },
            dir.path());
    }
    {
        ReceivedLogFilter filter;
        ReceivedJournalWindow window(nullptr, op, settings, windowMemory, filter);
        Journal(
            "received journal", window, [&] { filter.Number = oneNumber; }, [&] { ResetFilter(filter); },
            [](Database& db, std::ostream& out) {
                return ReceivedLogView(db, ReceivedLogFilter{})
                    .WriteCsv(out, ReceivedViewMode::Short, CsvEncoding::Utf8);
            },
            dir.path());
    }
    return 0;
}
