#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace vexlor::test {

// Ends the test program when it is still alive after the given time: a wait that never ends (a thread
// waiting for itself) fails the test at once instead of hanging it.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit = std::chrono::seconds(30))
        : m_thread([limit, over = m_over.get_future()] {
              if (over.wait_for(limit) == std::future_status::timeout) {
                  std::fputs("A wait did not end: the test is stopped\n", stderr);
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        m_over.set_value();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::promise<void> m_over;
    std::thread m_thread;
};

} // namespace vexlor::test
