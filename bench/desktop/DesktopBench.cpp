// Figures of the desktop program on the offscreen platform:
//  - loading a stored list of 100,000 numbers x 3 value columns, from the command to the first painted
//    frame of the grid;
//  - the longest event-loop stall while scrolling that grid page by page from top to bottom, and while
//    moving the current cell (which repaints the headers);
//  - start-up to the first painted main window with an empty store and with a million journal records.
// Run: QT_QPA_PLATFORM=offscreen build/bench/DesktopBench [rows]
#include "base/TextTrim.h"
#include "desktop/app/Application.h"
#include "desktop/app/Desktop.h"
#include "desktop/main/MainWindow.h"
#include "desktop/main/NumberGridView.h"
#include "lists/ListStorage.h"
#include "store/Database.h"
#include "store/StoreLocation.h"
#include "store/Transaction.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using vexlor::desktop::MainWindow;

namespace {

class SilentOperator : public vexlor::Operator {
public:
    void ShowMessage(const std::string& text, const std::string&, vexlor::MessageIcon) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    }
    vexlor::Answer Ask(const vexlor::Question&) override { return vexlor::Answer::Yes; }
};

// Notes the moment a widget has painted.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
    bool painted = false;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_widget && event->type() == QEvent::Paint)
            painted = true;
        return false;
    }

private:
    QWidget* m_widget;
};

double Ms(const QElapsedTimer& timer) {
    return timer.nsecsElapsed() / 1e6;
}

// Processor time of the whole process (all threads), in milliseconds.
double CpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Processor time of the calling thread, in milliseconds.
double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// "first 412.0 ms (cpu 400.1), median 380.2 ms (cpu 371.0), fastest 350.3 ms (cpu 349.9)".
std::string Spread(const std::vector<double>& wall, const std::vector<double>& cpu) {
    std::vector<std::size_t> order(wall.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin() + 1, order.end(),
              [&](std::size_t a, std::size_t b) { return wall[a] < wall[b]; });
    const std::size_t median = order[1 + (order.size() - 1) / 2];
    const std::size_t fastest = wall[order[1]] < wall[0] ? order[1] : 0;
    char text[200];
    std::snprintf(
        text, sizeof text,
        "first %.1f ms (cpu %.1f), median of the others %.1f ms (cpu %.1f), fastest %.1f ms (cpu %.1f)",
        wall[0], cpu[0], wall[median], cpu[median], wall[fastest], cpu[fastest]);
    return text;
}

void WaitForPaint(PaintWatch& watch) {
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void StoreBigList(int rows) {
    vexlor::Database db = vexlor::OpenStore();
    vexlor::ListEditor editor;
    editor.grid.SetEditing();
    editor.grid.SetSize(5, rows + 1);
    for (int r = 1; r <= rows; ++r) {
        editor.grid.SetCell(1, r, "+7900" + std::to_string(1000000 + r));
        for (int c = 2; c <= 4; ++c)
            editor.grid.SetCell(c, r, "value " + std::to_string(r) + "/" + std::to_string(c));
    }
    editor.text = "Hello [№1]";
    editor.currentName = "Big";
    vexlor::SaveCurrentList(db, editor);
}

void StoreJournalRecords(int count) {
    vexlor::Database db = vexlor::OpenStore();
    vexlor::Transaction transaction(db);
    auto insert =
        db.Prepare("insert into NumberLog (Number, TextSMS, MR, SendTime, Name, StartTime, SendResultOK, "
                   "NumID, ListID, IMEI) values (:prmStr, :prmStr2, :prmInt, '2026-01-01 10:00:00.000', "
                   "'Big', '2026.01.01 10:00:00', 1, :prmInt2, 1, '356938035643809')");
    for (int i = 0; i < count; ++i) {
        insert.Reset();
        insert.BindText("prmStr", "+7900" + std::to_string(1000000 + i))
            .BindText("prmStr2", "A journal text of moderate length")
            .BindInt("prmInt", i % 256)
            .BindInt("prmInt2", i)
            .Execute();
    }
    transaction.Commit();
}

// The program's start once the store has been checked: its state read and opened, its windows made.
double StartUp(SilentOperator& op) {
    QElapsedTimer timer;
    timer.start();
    vexlor::desktop::Desktop desktop(op);
    PaintWatch watch(&desktop.Main());
    desktop.Main().show();
    WaitForPaint(watch);
    return Ms(timer);
}

} // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    qputenv("SMSVEXLOR_DATA_DIR", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    QElapsedTimer appTimer;
    appTimer.start();
    vexlor::desktop::Application app(argc, argv);
    const double appMs = Ms(appTimer);
    SilentOperator op;

    std::printf("application object: %.1f ms\n", appMs);
    std::printf("start-up to first painted main window, empty store (first, creates the store): %.1f ms\n",
                StartUp(op));
    std::printf("start-up to first painted main window, empty store (again): %.1f ms\n", StartUp(op));

    StoreBigList(rows);
    vexlor::desktop::Desktop desktop(op);
    MainWindow& form = desktop.Main();
    form.hooks.picker = [](vexlor::PickerMode, const std::vector<std::string>&, const std::string&) {
        return std::optional<std::string>("Big");
    };
    form.resize(1024, 700);
    form.show();
    {
        PaintWatch first(&form);
        WaitForPaint(first);
    }
    // The machine may be shared: the load runs several times (the first into a blank grid, the others
    // over the list loaded before, as a second load in the program does), and the figures give the first
    // run, the median and the fastest, with the process's processor time beside the wall time.
    constexpr int kLoads = 6;
    std::vector<double> loads;
    std::vector<double> loadsCpu;
    for (int i = 0; i < kLoads; ++i) {
        PaintWatch gridPaint(form.Grid()->viewport());
        const double cpuBefore = CpuMs();
        QElapsedTimer timer;
        timer.start();
        form.LoadListCommand();
        WaitForPaint(gridPaint);
        loads.push_back(Ms(timer));
        loadsCpu.push_back(CpuMs() - cpuBefore);
    }
    std::printf("load %d numbers x 3 value columns to the first painted grid: %s\n",
                form.Grid()->model()->rowCount(), Spread(loads, loadsCpu).c_str());

    {
        // The share of the store: reading the list into the editor's model without any window, on a
        // connection of its own (the first read has nothing cached).
        vexlor::Database db = vexlor::OpenStore();
        std::vector<double> reads;
        std::vector<double> readsCpu;
        for (int i = 0; i < kLoads; ++i) {
            vexlor::ListEditor editor;
            const double cpuBefore = CpuMs();
            QElapsedTimer core;
            core.start();
            const auto catalogue = vexlor::ReadListNames(db);
            vexlor::ShowList(db, vexlor::FindListName(catalogue, "Big")->ID, editor);
            reads.push_back(Ms(core));
            readsCpu.push_back(CpuMs() - cpuBefore);
        }
        std::printf("  of which reading the list from the store: %s\n", Spread(reads, readsCpu).c_str());
    }

    // Scrolling page by page from top to bottom: each step is one event-loop turn (a page-down key and
    // the repaint it causes); the longest turn is the longest stall.
    form.Grid()->setCurrentIndex(form.Grid()->model()->index(0, 0));
    form.Grid()->setFocus();
    QScrollBar* bar = form.Grid()->verticalScrollBar();
    double longestScroll = 0;
    double totalScroll = 0;
    double longestScrollCpu = 0; // the most processor time one turn took
    std::vector<double> steps;
    int pages = 0;
    while (bar->value() < bar->maximum()) {
        const double cpuBefore = ThreadCpuMs();
        QElapsedTimer step;
        step.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QCoreApplication::sendEvent(form.Grid(), &press);
        form.Grid()->viewport()->repaint();
        form.Grid()->verticalHeader()->viewport()->repaint();
        QCoreApplication::processEvents();
        const double ms = Ms(step);
        longestScrollCpu = std::max(longestScrollCpu, ThreadCpuMs() - cpuBefore);
        longestScroll = std::max(longestScroll, ms);
        totalScroll += ms;
        steps.push_back(ms);
        ++pages;
    }
    std::sort(steps.begin(), steps.end());
    const auto over16 = std::count_if(steps.begin(), steps.end(), [](double ms) { return ms > 16.0; });
    std::printf(
        "scroll top to bottom: %d pages, longest stall %.2f ms, 99th percentile %.2f ms, median %.2f ms, "
        "mean %.3f ms, %ld turns over 16 ms; the most processor time of one turn %.2f ms (a longer stall "
        "is the thread waiting for a processor)\n",
        pages, longestScroll, steps[steps.size() * 99 / 100], steps[steps.size() / 2],
        totalScroll / std::max(1, pages), static_cast<long>(over16), longestScrollCpu);

    // Moving the current cell around the last page: each move repaints the headers' old and new sections.
    double longestMove = 0;
    double longestMoveCpu = 0;
    std::vector<double> moves;
    const Qt::Key keys[] = {Qt::Key_Up, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up};
    for (int i = 0; i < 600; ++i) {
        const double cpuBefore = ThreadCpuMs();
        QElapsedTimer step;
        step.start();
        QKeyEvent press(QEvent::KeyPress, keys[i % 6], Qt::NoModifier);
        QCoreApplication::sendEvent(form.Grid(), &press);
        form.Grid()->viewport()->repaint();
        form.Grid()->horizontalHeader()->viewport()->repaint();
        form.Grid()->verticalHeader()->viewport()->repaint();
        QCoreApplication::processEvents();
        longestMove = std::max(longestMove, Ms(step));
        longestMoveCpu = std::max(longestMoveCpu, ThreadCpuMs() - cpuBefore);
        moves.push_back(Ms(step));
    }
    std::sort(moves.begin(), moves.end());
    std::printf("move the current cell 600 times: longest stall %.2f ms, 99th percentile %.2f ms, median "
                "%.2f ms; the "
                "most processor time of one move %.2f ms\n",
                longestMove, moves[moves.size() * 99 / 100], moves[moves.size() / 2], longestMoveCpu);

    StoreJournalRecords(1000000);
    std::printf("start-up to first painted main window, 1,000,000 journal records: %.1f ms\n", StartUp(op));
    form.close();
    return 0;
}
