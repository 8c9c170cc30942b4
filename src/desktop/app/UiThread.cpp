#include "desktop/app/UiThread.h"

#include <QWidget>
#include <atomic>
#include <exception>
#include <thread>

namespace vexlor::desktop {

namespace {

bool g_answering = true; // under QuestionLock

} // namespace

namespace detail {

std::mutex& QuestionLock() {
    static std::mutex lock;
    return lock;
}

std::condition_variable& QuestionSettled() {
    static std::condition_variable settled;
    return settled;
}

bool AnsweringLocked() {
    return g_answering;
}

} // namespace detail

void StopAnswering() {
    {
        const std::lock_guard lock(detail::QuestionLock());
        g_answering = false;
    }
    detail::QuestionSettled().notify_all();
}

void ResumeAnswering() {
    const std::lock_guard lock(detail::QuestionLock());
    g_answering = true;
}

bool IsAnswering() {
    const std::lock_guard lock(detail::QuestionLock());
    return g_answering;
}

void RunBesideEventLoop(QWidget* window, const std::function<void()>& work,
                        QEventLoop::ProcessEventsFlags flags) {
    QEventLoop loop;
    std::exception_ptr error;
    std::atomic<bool> done{false};
    const bool wasEnabled = window != nullptr && window->isEnabled();
    if (window != nullptr)
        window->setEnabled(false);
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        QueueOn(&loop, [&loop] { loop.quit(); });
    });
    loop.exec(flags);
    // The loop ends early only when the application quits; from then on no event loop runs.
    if (!done)
        StopAnswering();
    worker.join();
    if (window != nullptr)
        window->setEnabled(wasEnabled);
    if (error)
        std::rethrow_exception(error);
}

} // namespace vexlor::desktop
