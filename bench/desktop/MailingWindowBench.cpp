// How long the user-interface thread's event loop stalls, and how much of its time the mailing window
// takes per number, during a 1,000-number mailing (pause 0, delivery reports) against the simulated modem,
// and during the reception of 100 incoming messages in 10 s with the arrival popup.
//
//   QT_QPA_PLATFORM=offscreen MailingWindowBench [numbers [cost]]

#include "desktop/mailing/MailingWindow.h"
#include "desktop/reception/ArrivalNotification.h"
#include "desktop/reception/ReceptionController.h"
#include "lists/ListStorage.h"
#include "modem-sim/ModemSimulator.h"
#include "store/StoreLocation.h"
#include "support/GridBuilder.h"
#include "support/JournalFixture.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <thread>
#include <time.h>
#include <vector>

using namespace vexlor;
using namespace vexlor::desktop;

namespace {

class SilentOperator : public Operator {
public:
    void ShowMessage(const std::string& text, const std::string&, MessageIcon) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    }
    Answer Ask(const Question&) override { return Answer::Yes; }
};

class NoSound : public SoundPlayer {
public:
    void Play(const std::string&) override { ++count; }
    int count = 0;
};

// CPU time the calling thread has used, in milliseconds.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A 1 ms timer on the interface thread: every gap beyond its period is a stall of the event loop. The
// dispatcher's awake/aboutToBlock signals give the time the thread was busy.
class LoopProbe {
public:
    LoopProbe() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const double cpu = ThreadCpuMs();
            if (m_last >= 0) {
                const double gap = static_cast<double>(now - m_last) / 1e6;
                m_gaps.push_back(gap);
                // The thread's own processor time within the gap tells work from waiting for a processor.
                m_mostCpuInGapMs = std::max(m_mostCpuInGapMs, cpu - m_lastCpu);
                if (gap > m_longestGapMs) {
                    m_longestGapMs = gap;
                    m_longestGapAtMs = static_cast<double>(now) / 1e6;
                    m_cpuInLongestGapMs = cpu - m_lastCpu;
                }
            }
            m_last = now;
            m_lastCpu = cpu;
        });
        auto* dispatcher = QAbstractEventDispatcher::instance();
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] {
            if (m_measuring)
                m_awakeAt = m_clock.nsecsElapsed();
        });
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] {
            if (m_measuring && m_awakeAt >= 0) {
                const qint64 busy = m_clock.nsecsElapsed() - m_awakeAt;
                m_busyNs += busy;
                m_longestBusyNs = std::max(m_longestBusyNs, busy);
            }
            m_awakeAt = -1;
        });
    }
    void Start() {
        m_gaps.clear();
        m_busyNs = 0;
        m_longestBusyNs = 0;
        m_last = -1;
        m_longestGapMs = 0;
        m_longestGapAtMs = 0;
        m_cpuInLongestGapMs = 0;
        m_mostCpuInGapMs = 0;
        m_clock.start();
        m_measuring = true;
        m_timer.start();
    }
    void Stop() {
        m_timer.stop();
        m_measuring = false;
    }
    void Print(const char* what) {
        std::vector<double> gaps = m_gaps;
        std::sort(gaps.begin(), gaps.end());
        const double longest = gaps.empty() ? 0 : gaps.back();
        const double p99 = gaps.empty() ? 0 : gaps[static_cast<std::size_t>(0.99 * (gaps.size() - 1))];
        std::printf(
            "%s: %zu timer ticks over %.1f s; longest gap %.2f ms (ending %.2f s after the start, the "
            "thread's processor time in it %.2f ms), 99th percentile %.2f ms; the most processor time within "
            "one gap %.2f ms; longest stretch of work between two waits of the loop %.2f ms\n",
            what, gaps.size(), static_cast<double>(m_clock.elapsed()) / 1000.0, longest,
            m_longestGapAtMs / 1000.0, m_cpuInLongestGapMs, p99, m_mostCpuInGapMs,
            static_cast<double>(m_longestBusyNs) / 1e6);
    }
    double BusyMs() const { return static_cast<double>(m_busyNs) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    double m_lastCpu = -1;
    double m_longestGapMs = 0;
    double m_longestGapAtMs = 0;
    double m_cpuInLongestGapMs = 0;
    double m_mostCpuInGapMs = 0;
    qint64 m_awakeAt = -1;
    qint64 m_busyNs = 0;
    qint64 m_longestBusyNs = 0;
    bool m_measuring = false;
    std::vector<double> m_gaps;
};

ChannelProfile Mailing() {
    // The program's profile waits 200 ms after every command and would take the 1,000 numbers seven
    // minutes; shorter waits put more updates per second on the interface thread, the harder case.
    ChannelProfile profile = MailingProfile();
    profile.pauseAfterWrite = 10;
    profile.betweenReads = 15;
    profile.answerTimeout = 5000;
    return profile;
}

std::vector<std::vector<std::string>> Numbers(int count) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= count; ++i) {
        const std::string digits = std::to_string(i);
        rows.push_back({"7916" + std::string(7 - digits.size(), '0') + digits, "Имя" + digits});
    }
    return rows;
}

// Lets the window be shown and painted once (fonts and glyph caches are filled by the first paint), so
// that the figures are those of the run.
void WarmUp() {
    QEventLoop loop;
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();
}

// With `probe` off the timer does not run, so that the thread's CPU time is the window's own.
void MailingStalls(const QString& dir, int count, LoopProbe& probe, bool withProbe) {
    sim::SimScenario scenario;
    scenario.reportDelayMs = 200;
    sim::ModemSimulator modem(scenario);
    std::string error;
    if (!modem.Open("", error))
        qFatal("simulator: %s", error.c_str());
    modem.Start();
    const std::string file = (dir + "/mailing.sqlite3").toStdString();
    Database db = OpenStore(file);
    const std::int64_t list = AddList(db, "bench", "Здравствуйте, [№1]!");
    WriteListRows(db, list, test::MakeGrid(Numbers(count)));

    SilentOperator op;
    NoSound sounds;
    AppSettings settings;
    settings.SMSDelay = 0;
    settings.ReportRequire = true;
    settings.ReportWaitForMins = 1;
    MailingWindowContext context;
    context.op = &op;
    context.settings = &settings;
    context.sounds = &sounds;
    context.openDatabase = [file] { return OpenStore(file); };
    context.environment.profile = Mailing();
    context.environment.hooks.log = [](std::string_view, LogKind) {};
    MailingWindow window(context);
    window.Open({modem.SlavePath(), list, "bench", "Здравствуйте, [№1]!"});
    window.show();

    WarmUp();
    // What the shown window costs while nothing happens (the event loop itself, cursors, timers).
    const double idleBefore = ThreadCpuMs();
    {
        QEventLoop idle;
        QTimer::singleShot(5000, &idle, &QEventLoop::quit);
        idle.exec();
    }
    const double idlePerSecond = (ThreadCpuMs() - idleBefore) / 5.0;
    QEventLoop loop;
    QObject::connect(&window, &MailingWindow::runFinished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    if (withProbe)
        probe.Start();
    const double cpuBefore = ThreadCpuMs();
    QTimer::singleShot(0, &window, [&window] { window.findChild<QPushButton*>("btnStart")->click(); });
    loop.exec();
    const double cpu = ThreadCpuMs() - cpuBefore;
    probe.Stop();
    const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    std::printf("mailing of %d numbers (pause 0, reports): %.1f s, %.1f numbers/s\n", count, seconds,
                count / seconds);
    if (withProbe)
        probe.Print("  interface thread during the mailing");
    std::printf("  interface thread CPU time %.1f ms in all%s; idle window %.2f ms/s; per number beyond idle "
                "%.4f ms\n",
                cpu, withProbe ? " (the 1 ms probe timer included)" : "", idlePerSecond,
                (cpu - idlePerSecond * seconds) / count);
    modem.Stop();
}

void ReceptionStalls(const QString& dir, LoopProbe& probe) {
    sim::ModemSimulator modem(sim::SimScenario{});
    std::string error;
    if (!modem.Open("", error))
        qFatal("simulator: %s", error.c_str());
    modem.Start();
    const std::string file = (dir + "/reception.sqlite3").toStdString();
    SilentOperator op;
    NoSound sounds;
    NotifyParams params;
    params.PopupWaitTimer = 2;
    QWidget mainWindow;
    mainWindow.show();
    ArrivalNotification notification(params, &mainWindow, &sounds);
    ReceptionController::Options options;
    const std::string port = modem.SlavePath();
    options.portName = [port] { return port; };
    options.openDatabase = [file] { return OpenStore(file); };
    options.setup.log = [](std::string_view, LogKind) {};
    ReceptionController reception(op, notification, options);

    QEventLoop loop;
    QObject::connect(&reception, &ReceptionController::stateChanged, &loop, [&] {
        if (reception.CurrentState() == ReceptionController::State::On)
            loop.quit();
    });
    reception.SwitchOn();
    loop.exec();

    constexpr int kMessages = 100;
    WarmUp();
    probe.Start();
    std::thread sender([&modem] {
        for (int i = 0; i < kMessages; ++i) {
            test::DeliverSpec spec;
            spec.text = "Сообщение " + std::to_string(i);
            spec.scts = test::At(2026, 12, 14, 10, i % 60, i / 60);
            modem.InjectIncoming(test::MakeDeliverPdu(spec));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    QEventLoop wait;
    QTimer::singleShot(12000, &wait, &QEventLoop::quit);
    wait.exec();
    sender.join();
    probe.Stop();
    std::printf("reception of %d messages in 10 s: %d arrival sounds\n", kMessages, sounds.count);
    probe.Print("  interface thread during the reception");
    reception.Shutdown();
    modem.Stop();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    QTemporaryDir dir;
    LoopProbe probe;
    // "cost": only the window's own CPU time per number, without the probe timer.
    const bool costOnly = argc > 2 && std::string(argv[2]) == "cost";
    MailingStalls(dir.path(), count, probe, !costOnly);
    if (!costOnly)
        ReceptionStalls(dir.path(), probe);
    return 0;
}
