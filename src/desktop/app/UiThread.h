#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

class QWidget;

namespace vexlor::desktop {

// The ways back to the interface thread. CONTRIBUTING.md ("Threads") holds the table of the threads and
// the rules the windows rely on.

// A queued call: `call` runs on the thread of `context`, from its event loop; it is dropped when the
// context goes first.
template <class Call> void QueueOn(QObject* context, Call&& call) {
    QMetaObject::invokeMethod(context, std::forward<Call>(call), Qt::QueuedConnection);
}

// Once the application quits, the interface thread answers no more questions: every question waiting
// for it, and every later one, gets its fallback at once, so that each worker finishes without it.
void StopAnswering();
// The quit was refused (a window would not close): questions are shown again.
void ResumeAnswering();
bool IsAnswering();

namespace detail {
// The one lock of all questions on their way, and the wake-up of their askers.
std::mutex& QuestionLock();
std::condition_variable& QuestionSettled();
bool AnsweringLocked(); // under QuestionLock
} // namespace detail

// A blocking ask: runs `ask` on the thread of `context` and waits for what it gives. On that thread
// itself `ask` is called directly. `fallback` comes back, without waiting, when the context is gone, when
// it goes before the call has run (the call is dropped), and when the context is on the interface thread
// and that stops answering; a question given up like that is not asked any more. `ask` is copied: it
// must not refer to the asker's stack, which may be gone by the time it runs.
template <class Ask, class Result = std::invoke_result_t<Ask&>>
Result AskOn(QObject* context, Ask ask, std::type_identity_t<Result> fallback) {
    if (context == nullptr)
        return fallback;
    if (QThread::currentThread() == context->thread())
        return ask();
    const QCoreApplication* application = QCoreApplication::instance();
    const bool toInterface = application != nullptr && context->thread() == application->thread();
    struct Slot {
        std::optional<Result> answer;
        bool dropped = false;   // the call was destroyed unrun
        bool abandoned = false; // the asker has stopped waiting
    };
    // Destroyed with the last copy of the queued call, run or not.
    struct Reply {
        explicit Reply(std::shared_ptr<Slot> s) : slot(std::move(s)) {}
        Reply(const Reply&) = delete;
        Reply& operator=(const Reply&) = delete;
        std::shared_ptr<Slot> slot;
        ~Reply() {
            {
                const std::lock_guard lock(detail::QuestionLock());
                slot->dropped = !slot->answer;
            }
            detail::QuestionSettled().notify_all();
        }
    };
    const auto slot = std::make_shared<Slot>();
    const auto wanted = [slot, toInterface] {
        return !slot->abandoned && (!toInterface || detail::AnsweringLocked());
    };
    {
        const std::lock_guard lock(detail::QuestionLock());
        if (!wanted())
            return fallback;
    }
    QueueOn(context, [reply = std::make_shared<Reply>(slot), wanted, ask]() mutable {
        {
            const std::lock_guard lock(detail::QuestionLock());
            if (!wanted())
                return;
        }
        Result answer = ask();
        {
            const std::lock_guard lock(detail::QuestionLock());
            reply->slot->answer = std::move(answer);
        }
        detail::QuestionSettled().notify_all();
    });
    std::unique_lock lock(detail::QuestionLock());
    detail::QuestionSettled().wait(lock, [&] { return slot->answer || slot->dropped || !wanted(); });
    if (slot->answer)
        return std::move(*slot->answer);
    slot->abandoned = true;
    return fallback;
}

// Runs `work` on a thread of its own while this thread's event loop goes on, with `flags`; `window`, when
// given, is disabled meanwhile. Returns when the work is done and throws its error again here. When the
// application quits meanwhile no event loop runs any more: the interface stops answering, so that a
// worker that asks is not waited for in vain, and the work is waited for without the loop.
void RunBesideEventLoop(QWidget* window, const std::function<void()>& work,
                        QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

} // namespace vexlor::desktop
