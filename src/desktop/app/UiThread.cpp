#include "desktop/app/UiThread.h"

#include <QCoreApplication>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace vexlor::desktop {

namespace {

// The one lock of all questions on their way, and the wake-up of their askers.
std::mutex g_lock;
std::condition_variable g_settled;
// Under g_lock: whether the interface answers, and how many times it has stopped. A question that lives
// through a stop is given up even when answering resumes.
bool g_answering = true;
unsigned g_answerStops = 0;

// One question on its way; under g_lock.
struct Slot {
    bool answered = false;
    bool dropped = false;   // the call was destroyed unrun
    bool abandoned = false; // the asker has stopped waiting
    bool toInterface = false;
    unsigned stops = 0; // g_answerStops when it was asked

    bool Wanted() const { return !abandoned && (!toInterface || (g_answering && g_answerStops == stops)); }
};

// Destroyed with the last copy of the queued call, whether it has run or not.
class Reply {
public:
    explicit Reply(std::shared_ptr<Slot> slot) : m_slot(std::move(slot)) {}
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply() {
        {
            const std::lock_guard lock(g_lock);
            m_slot->dropped = !m_slot->answered;
        }
        g_settled.notify_all();
    }
    Slot& Question() { return *m_slot; }

private:
    std::shared_ptr<Slot> m_slot;
};

} // namespace

bool AskAndWait(QObject* context, std::function<void()> ask) {
    if (context == nullptr)
        return false;
    const QCoreApplication* application = QCoreApplication::instance();
    const auto slot = std::make_shared<Slot>();
    {
        const std::lock_guard lock(g_lock);
        slot->toInterface = application != nullptr && context->thread() == application->thread();
        slot->stops = g_answerStops;
        if (!slot->Wanted())
            return false;
    }
    QueueOn(context, [reply = std::make_shared<Reply>(slot), ask = std::move(ask)] {
        {
            const std::lock_guard lock(g_lock);
            if (!reply->Question().Wanted())
                return;
        }
        ask();
        {
            const std::lock_guard lock(g_lock);
            reply->Question().answered = true;
        }
        g_settled.notify_all();
    });
    std::unique_lock lock(g_lock);
    g_settled.wait(lock, [&] { return slot->answered || slot->dropped || !slot->Wanted(); });
    const bool taken = slot->answered && slot->Wanted();
    slot->abandoned = !taken;
    return taken;
}

void StopAnswering() {
    {
        const std::lock_guard lock(g_lock);
        g_answering = false;
        ++g_answerStops;
    }
    g_settled.notify_all();
}

void ResumeAnswering() {
    const std::lock_guard lock(g_lock);
    g_answering = true;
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
