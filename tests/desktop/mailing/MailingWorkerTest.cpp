// The mailing worker against a simulated modem: Stop pressed from another thread at any moment of a run,
// its end included.

#include "desktop/mailing/MailingWorker.h"

#include "desktop/app/Application.h"
#include "mailing/MailingListQueries.h"
#include "support/ScriptedOperator.h"
#include "support/desktop/ModemWindowFixture.h"

#include <QtTest>
#include <atomic>
#include <sched.h>
#include <thread>

// A Stop that reaches a run after its end writes into the worker's dead stack frame: with frames kept
// apart after their return, the sanitizer sees such a write however late it comes.
extern "C" const char* __asan_default_options() {
    return "detect_stack_use_after_return=1";
}

using namespace vexlor;
using namespace vexlor::desktop;
using namespace vexlor::test;

namespace {

ChannelProfile QuickMailing() {
    ChannelProfile profile = MailingProfile();
    profile.pauseAfterWrite = 5;
    profile.betweenReads = 5;
    profile.answerTimeout = 1500;
    return profile;
}

// Keeps the calling thread, and the threads it starts, on one processor while it lives: a thread that
// presses Stop is then taken off the processor whenever the run's thread wakes, at any point of its own
// work, instead of running beside it on another one.
class OneProcessor {
public:
    OneProcessor() {
        sched_getaffinity(0, sizeof m_before, &m_before);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    ~OneProcessor() { sched_setaffinity(0, sizeof m_before, &m_before); }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;

private:
    cpu_set_t m_before{};
};

} // namespace

class MailingWorkerTest : public QObject {
    Q_OBJECT

private slots:
    // Stop pressed again and again from another thread while runs start and end one after another: it
    // reaches each run while the run exists and never after.
    void stopAroundTheEndOfRuns() {
        WindowTestEnvironment home;
        Database db = OpenStore(home.DatabasePath());
        const std::int64_t listId = MakeList(db, "Клиенты", "Текст", 1);
        Modem modem({});
        vexlor::test::ScriptedOperator op;
        QObject window;
        MailingEnvironment environment;
        environment.profile = QuickMailing();
        environment.hooks.log = [](std::string_view, LogKind) {};
        const std::string file = home.DatabasePath();

        const OneProcessor oneProcessor;
        MailingWorker worker(
            op, &window, nullptr, [file] { return OpenStore(file); }, environment);
        QSignalSpy finished(&worker, &MailingWorker::finished);
        std::atomic<bool> pressing{true};
        std::thread stopButton([&] {
            while (pressing)
                worker.RequestStop();
        });
        MailingOptions options;
        options.reportRequire = false;
        options.pauseSeconds = 0;
        constexpr int kRuns = 150;
        int ended = 0;
        for (int run = 0; run < kRuns; ++run) {
            QVERIFY(worker.Start({modem.Path(), listId, "Клиенты", "Текст"}, options));
            if (!QTest::qWaitFor([&] { return finished.count() == run + 1; }, 20000))
                break;
            QVERIFY(!worker.Error());
            QVERIFY(!ListActiveByID(db, listId));
            ++ended;
        }
        pressing = false;
        stopButton.join();
        QCOMPARE(ended, kRuns);
        // No run got as far as a send: every one of them heard the Stop.
        QCOMPARE(modem.Submits(), 0);
    }
};

int main(int argc, char** argv) {
    vexlor::desktop::Application app(argc, argv);
    MailingWorkerTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "MailingWorkerTest.moc"
