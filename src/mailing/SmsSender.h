#pragma once

#include <functional>
#include <string>

namespace vexlor {

class ModemChannel;

// Attempts per message before it counts as failed.
inline constexpr int kSendAttempts = 3;
// The wait after a failed attempt, draining the modem's output.
inline constexpr unsigned kRetryWaitMs = 1000;

// Sends one SMS-SUBMIT: "AT+CMGS=<length>" for the ">" prompt, then the PDU ended by Ctrl-Z for "OK", up to
// three attempts with a one-second drain after each failure; a stop request ends the trying. No cancel
// character follows a missing prompt. The "+CMGS:" reference stays in the receive buffer for the caller.
// `afterFailure` runs after every failed attempt's wait (the run looks for a device that went away there).
bool SendOneSms(ModemChannel& channel, const std::string& pdu, int cmgsLength,
                const std::function<void()>& afterFailure = {});

} // namespace vexlor
