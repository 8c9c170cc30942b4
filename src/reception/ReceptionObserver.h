#pragma once

#include "link/ModemAnswers.h"

#include <string>

namespace vexlor {

// What a running reception tells its owner besides the messages it stores: the desktop turns these into
// queued signals for the switches and the status bar, tests record them. Every call comes from the thread
// that runs the reception operation (the reception's own worker, or a mailing that hands the port back).
class ReceptionObserver {
public:
    virtual ~ReceptionObserver() = default;
    // The reception is off without being asked to: the modem's device went away during a tick.
    virtual void ReceptionSwitchedOff() {}
    // The IMEI read at the start or by a later refresh (empty when it could not be read again).
    virtual void ImeiChanged(const std::string& /*imei*/) {}
    // The signal the preparation read when reception was switched on.
    virtual void SignalChanged(const SignalReading& /*reading*/) {}
};

} // namespace vexlor
