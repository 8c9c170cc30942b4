/*
 * Supplies the monotonic millisecond tick, wrap-aware interval arithmetic and one shared Clock
 * built on them.
 */
#include "base/TickClock.h"

#include <chrono>
#include <thread>
#include <time.h>

namespace vexlor {

std::uint32_t GetTickInterval(std::uint32_t start, std::uint32_t stop) {
    if (stop >= start)
        return stop - start;
    // The counter wrapped: from 0xFFFFFFF0 to 0x10 gives 15 + 16 + 1 = 32 ms.
    return (0xFFFFFFFFu - start) + stop + 1;
}

std::uint32_t GetTickCount32() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Computed in 64 bits so that only the final cast drops high bits; 2 s and 345678901 ns give
    // 2345.
    const auto ms =
        static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

namespace {

class SystemClockImpl : public Clock {
public:
    std::uint32_t Tick() override { return GetTickCount32(); }
    TDateTime Now() override { return NowLocal(); }
    void Sleep(std::uint32_t milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
};

} // namespace

Clock& SystemClock() {
    static SystemClockImpl clock;
    return clock;
}

} // namespace vexlor
