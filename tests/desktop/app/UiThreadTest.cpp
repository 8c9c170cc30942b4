// The ways back to the interface thread: the blocking ask and the wait beside the event loop, and the
// workers' questions when the application quits.

#include "desktop/app/UiThread.h"

#include "desktop/Watchdog.h"
#include "desktop/app/Application.h"
#include "desktop/app/QueuedOperator.h"
#include "support/ScriptedOperator.h"

#include <QCloseEvent>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

using vexlor::Answer;
using vexlor::Question;
using namespace vexlor::desktop;

namespace {

// Swallows the queued calls to the object it watches: they are destroyed without having run, as when
// their context goes first.
class DropQueuedCalls : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::MetaCall; }
};

class RefusesToClose : public QWidget {
protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

// The window's operator when the application is told to quit while its first question is up; its box
// would give Yes.
class QuitAtFirstQuestion : public vexlor::test::ScriptedOperator {
public:
    Answer Ask(const Question& question) override {
        ScriptedOperator::Ask(question);
        if (questions.size() == 1) {
            QApplication::quit();
            quitHandled.set_value();
        }
        return Answer::Yes;
    }
    std::promise<void> quitHandled;
};

} // namespace

class UiThreadTest : public QObject {
    Q_OBJECT

private slots:
    void askRunsOnTheThreadOfItsContext() {
        const vexlor::test::Watchdog watchdog;
        QObject context;
        std::atomic<QThread*> askedOn{nullptr};
        std::atomic<int> given{0};
        std::thread worker([&] {
            given = AskOn(
                &context,
                [&askedOn] {
                    askedOn = QThread::currentThread();
                    return 42;
                },
                -1);
        });
        QTRY_COMPARE(given.load(), 42);
        worker.join();
        QCOMPARE(askedOn.load(), QThread::currentThread());
        // On the context's own thread the ask is a plain call: no event loop turns.
        QCOMPARE(AskOn(
                     &context, [] { return 7; }, -1),
                 7);
    }

    // A question nobody will answer gives the fallback and is never asked.
    void fallbackWhenNobodyAnswers_data() {
        QTest::addColumn<QString>("why");
        QTest::newRow("no context") << "no context";
        QTest::newRow("call destroyed unrun") << "dropped";
        QTest::newRow("interface stopped answering while the worker waits") << "stopped";
    }
    void fallbackWhenNobodyAnswers() {
        const vexlor::test::Watchdog watchdog;
        QFETCH(QString, why);
        QObject context;
        DropQueuedCalls dropper;
        if (why == "dropped")
            context.installEventFilter(&dropper);
        std::atomic<int> asked{0};
        std::promise<int> given;
        std::future<int> answer = given.get_future();
        std::thread worker([&] {
            given.set_value(AskOn(
                why == "no context" ? nullptr : &context,
                [&asked] {
                    ++asked;
                    return 1;
                },
                -1));
        });
        if (why == "stopped") {
            // No event loop turns here: only the stop can let the worker go.
            StopAnswering();
            worker.join();
            ResumeAnswering();
        } else {
            QTRY_VERIFY(answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
            worker.join();
        }
        QCOMPARE(answer.get(), -1);
        QTest::qWait(20); // a call still queued would run now
        QCOMPARE(asked.load(), 0);
    }

    // The application is told to quit while a worker's question is up. The question, and any later one,
    // is answered Cancel whatever the box gives, so that the worker never waits for an interface that is
    // going; when a window refuses to close, the program goes on and the next question is asked again.
    void questionsWhenTheApplicationQuits_data() {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("second");
        QTest::newRow("the windows close") << false << 1 << int(Answer::Cancel);
        QTest::newRow("a window refuses to close") << true << 2 << int(Answer::Yes);
    }
    void questionsWhenTheApplicationQuits() {
        const vexlor::test::Watchdog watchdog;
        QFETCH(bool, refused);
        QFETCH(int, asked);
        QFETCH(int, second);
        RefusesToClose window;
        if (refused)
            window.show();
        QObject context;
        QuitAtFirstQuestion op;
        QueuedOperator queued(op, &context);
        Answer first = Answer::Yes;
        Answer then = Answer::No;
        std::thread worker([&, quitHandled = op.quitHandled.get_future()] {
            first = queued.Ask(Question{"Первый вопрос?"});
            quitHandled.wait();
            then = queued.Ask(Question{"Второй вопрос?"});
            // Ends the program that went on; dropped with the context when the program has ended.
            QueueOn(&context, [] { QApplication::exit(0); });
        });
        // As the program runs: in the application's own event loop.
        QApplication::exec();
        worker.join();
        ResumeAnswering();
        QCOMPARE(first, Answer::Cancel);
        QCOMPARE(int(op.questions.size()), asked);
        QCOMPARE(int(then), second);
    }

    void besideTheEventLoop() {
        QWidget window;
        window.show();
        // A timer of the window's thread fires while the work goes on, and finds the window disabled.
        std::promise<void> seen;
        bool enabledDuringTheWork = true;
        QTimer::singleShot(10, [&] {
            enabledDuringTheWork = window.isEnabled();
            seen.set_value();
        });
        RunBesideEventLoop(&window, [done = seen.get_future().share()] { done.wait(); });
        QVERIFY(!enabledDuringTheWork);
        QVERIFY(window.isEnabled());
        // The work's error is thrown again here.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 RunBesideEventLoop(nullptr, [] { throw std::runtime_error("Диск полон"); }));
    }

    // The event loops end while the work waits for the interface (as the reception's switch-off may wait
    // for a tick's question): the question gets its fallback and the wait ends with the work.
    void besideTheEventLoopWhenTheLoopsEnd() {
        const vexlor::test::Watchdog watchdog;
        QObject context;
        std::promise<void> loopsEnded;
        int given = 0;
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(0, [&] {
                QApplication::exit(0);
                loopsEnded.set_value();
            });
            RunBesideEventLoop(nullptr, [&, ended = loopsEnded.get_future().share()] {
                ended.wait();
                given = AskOn(
                    &context, [] { return 1; }, -1);
            });
        });
        QApplication::exec();
        ResumeAnswering();
        QCOMPARE(given, -1);
    }
};

int main(int argc, char** argv) {
    Application app(argc, argv);
    UiThreadTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "UiThreadTest.moc"
