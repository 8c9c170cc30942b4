#pragma once

#include "base/Operator.h"
#include "link/ModemChannel.h"

#include <functional>
#include <string>

namespace vexlor {

inline constexpr const char* kConnectionTestPassed = "Тест прошел успешно.";

// The outcome of the modem selection window's connection test; the text was also shown to the operator.
struct ConnectionTestResult {
    bool passed = false;
    std::string text;
    std::string caption;
    MessageIcon icon = MessageIcon::Error;
    std::string systemError; // the failed call when the port could not be opened
};

// Asks the modem on `portName` for its IMEI and its signal and says whether it answers. Every chunk
// goes to `logBox` trimmed, with the two step titles between; nothing goes to the traffic log.
ConnectionTestResult RunConnectionTest(const std::string& portName, Operator& op,
                                       const std::function<void(const std::string&)>& logBox,
                                       const ChannelProfile& profile = TestWindowProfile(),
                                       Clock& clock = SystemClock());

} // namespace vexlor
