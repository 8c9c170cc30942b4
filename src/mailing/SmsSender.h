#pragma once

#include <functional>
#include <string>

namespace vexlor {

class ModemChannel;

// Attempts per message before it counts as failed.
inline constexpr int kSendAttempts = 3;
// The wait after a failed attempt, draining the modem's output.
inline constexpr unsigned kRetryWaitMs = 1000;

// How the sending of one SMS-SUBMIT ended.
enum class SendOutcome {
    Accepted,  // the modem answered the message body with "OK"
    Refused,   // every attempt failed before the body went out or the modem answered it with an error
    Abandoned, // a stop request or a vanished device ended the exchange before the body went out
    InDoubt,   // the body went out and no answer came (time-out, device gone): it may have been sent
};

// Sends one SMS-SUBMIT: "AT+CMGS=<length>" for the ">" prompt, then the PDU ended by Ctrl-Z for "OK", up to
// three attempts with a one-second drain after each failure. A prompt that is not followed by the PDU is
// closed with ESC, so the modem never stays waiting for a message body. Once the PDU is written a stop
// request waits for the modem's answer (up to the answer time-out); a body without an answer is not sent
// again. The "+CMGS:" reference stays in the receive buffer for the caller. `afterFailure` runs after
// every failed attempt's wait (the run looks for a device that went away there); `beforeBody` runs once
// the prompt is there, right before the body is written (the run marks the number as being sent there):
// when it throws, the prompt is closed with ESC and the exception goes on.
SendOutcome SendOneSms(ModemChannel& channel, const std::string& pdu, int cmgsLength,
                       const std::function<void()>& afterFailure = {},
                       const std::function<void()>& beforeBody = {});

} // namespace vexlor
