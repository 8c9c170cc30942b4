#pragma once

#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <functional>
#include <memory>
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

// AskOn's work off the context's thread: runs `ask` on the thread of `context` and waits; whether it ran
// and was waited for. Call AskOn instead.
bool AskAndWait(QObject* context, std::function<void()> ask);

// A blocking ask: runs `ask` on the thread of `context` and waits for what it gives. On that thread
// itself `ask` is called directly. `fallback` comes back, without waiting, when the context is gone, when
// it goes before the call has run (the call is dropped), and when the context is on the interface thread
// and that stops answering; a question given up like that is not asked any more. `ask` is copied: it
// must not refer to the asker's stack, which may be gone by the time it runs.
template <class Ask, class Result = std::invoke_result_t<Ask&>>
Result AskOn(QObject* context, Ask ask, std::type_identity_t<Result> fallback) {
    if (context != nullptr && QThread::currentThread() == context->thread())
        return ask();
    // Shared: a question given up may still be running when its asker has gone on.
    const auto answer = std::make_shared<std::optional<Result>>();
    if (!AskAndWait(context, [answer, ask]() mutable { *answer = ask(); }))
        return fallback;
    return std::move(**answer);
}

// Runs `work` on a thread of its own while this thread's event loop goes on, with `flags`; `window`, when
// given, is disabled meanwhile. Returns when the work is done and throws its error again here. When the
// application quits meanwhile no event loop runs any more: the interface stops answering, so that a
// worker that asks is not waited for in vain, and the work is waited for without the loop.
void RunBesideEventLoop(QWidget* window, const std::function<void()>& work,
                        QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

} // namespace vexlor::desktop
