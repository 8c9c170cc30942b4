#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace vexlor::test {

// Calls `action` from another thread once `ready` holds, after `delay`: a Stop or a pulled modem in the
// middle of a run. Leaving the scope first cancels it.
class LaterOnThread {
public:
    LaterOnThread(std::function<bool()> ready, std::chrono::milliseconds delay, std::function<void()> action)
        : m_thread([=, this] {
              while (!m_cancel && !ready())
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              std::this_thread::sleep_for(delay);
              if (!m_cancel)
                  action();
          }) {}
    ~LaterOnThread() {
        m_cancel = true;
        m_thread.join();
    }
    LaterOnThread(const LaterOnThread&) = delete;
    LaterOnThread& operator=(const LaterOnThread&) = delete;

private:
    std::atomic<bool> m_cancel{false};
    std::thread m_thread;
};

} // namespace vexlor::test
