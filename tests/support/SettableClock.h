#pragma once

#include "base/TickClock.h"

#include <atomic>

namespace vexlor::test {

// The system's tick and sleep (a modem's waits stay real) with a local time the test sets; the time may be
// read from a run's thread.
class SettableClock : public Clock {
public:
    std::uint32_t Tick() override { return SystemClock().Tick(); }
    TDateTime Now() override { return m_now.load(); }
    void Sleep(std::uint32_t milliseconds) override { SystemClock().Sleep(milliseconds); }
    void Set(TDateTime now) { m_now.store(now); }

private:
    std::atomic<TDateTime> m_now{0};
};

} // namespace vexlor::test
