#pragma once

#include "base/DateTime.h"

#include <cstdint>

namespace vexlor {

// Milliseconds between two readings of the 32-bit millisecond tick counter, correct across one wrap.
std::uint32_t GetTickInterval(std::uint32_t start, std::uint32_t stop);

// The 32-bit millisecond tick: CLOCK_MONOTONIC in milliseconds, truncated to 32 bits (it wraps after
// about 49.7 days, as every wait must allow for).
std::uint32_t GetTickCount32();

// Time as the engines see it; tests pass their own to move the tick counter or the date.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::uint32_t Tick() = 0;
    virtual TDateTime Now() = 0;
    virtual void Sleep(std::uint32_t milliseconds) = 0;
};

// The system's tick counter, local clock and sleep.
Clock& SystemClock();

// The system clock with its tick counter shifted by a fixed amount, so that a test can place a wrap of
// the counter in the middle of a wait.
class ShiftedTickClock : public Clock {
public:
    explicit ShiftedTickClock(std::uint32_t shift) : m_shift(shift) {}
    std::uint32_t Tick() override { return SystemClock().Tick() + m_shift; }
    TDateTime Now() override { return SystemClock().Now(); }
    void Sleep(std::uint32_t milliseconds) override { SystemClock().Sleep(milliseconds); }

private:
    std::uint32_t m_shift;
};

} // namespace vexlor
