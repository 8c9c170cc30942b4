#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace vexlor::test {

// Polls `condition` every 10 ms until it holds or `limit` has passed; the last look decides. The limit is
// generous: the tests against a simulated modem run beside many others under the sanitizers.
inline bool WaitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds limit = std::chrono::milliseconds(40000)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

} // namespace vexlor::test
