/*
 * Sends one message over a modem channel in two exchanges, the command for the prompt and then the
 * body for the final answer. The result of each exchange decides whether the loop tries again or
 * ends the call. A failure up to the writing of the body, or an error answer to it, may be
 * retried, but a body left without an answer is never repeated. Stop requests are held only during
 * the body exchange and are looked at again after the retry wait.
 */
#include "mailing/SmsSender.h"

#include "link/ModemChannel.h"

namespace vexlor {

namespace {

// Holds a stop request back while the answer to a written message body is awaited.
class StopHeld {
public:
    explicit StopHeld(ModemChannel& channel) : m_channel(channel) { m_channel.HoldStop(true); }
    ~StopHeld() { m_channel.HoldStop(false); }
    StopHeld(const StopHeld&) = delete;
    StopHeld& operator=(const StopHeld&) = delete;

private:
    ModemChannel& m_channel;
};

} // namespace

SendOutcome SendOneSms(ModemChannel& channel, const std::string& pdu, int cmgsLength,
                       const std::function<void()>& afterFailure, const std::function<void()>& beforeBody) {
    const std::string command = "AT+CMGS=" + std::to_string(cmgsLength) + "\r";
    const std::string body = pdu + '\x1A';
    for (int attempt = 1; attempt <= kSendAttempts; ++attempt) {
        const ExchangeResult prompt = channel.Exchange(command, ">");
        if (prompt == ExchangeResult::Answered) {
            if (beforeBody) {
                try {
                    beforeBody();
                } catch (...) {
                    channel.CancelPrompt();
                    throw;
                }
            }
            ExchangeResult answer;
            {
                // The inner scope releases the hold as soon as the exchange ends, also by an
                // exception, so it does not stretch over the cancel and the retry wait.
                StopHeld held(channel);
                answer = channel.Exchange(body, "OK");
            }
            switch (answer) {
            case ExchangeResult::Answered:
                return SendOutcome::Accepted;
            case ExchangeResult::TimedOut:
            case ExchangeResult::ReadFailed:
            case ExchangeResult::Stopped:
                // The modem may already have sent the message, so another attempt could deliver it
                // twice.
                return SendOutcome::InDoubt;
            case ExchangeResult::WriteFailed:
            case ExchangeResult::ShortWrite:
                // Whatever part of the body went out is discarded by the ESC.
                channel.CancelPrompt();
                break;
            case ExchangeResult::Error:
                break;
            }
        } else if (prompt != ExchangeResult::Error) {
            // The prompt may have come with the stop or may still come: ESC closes it either way.
            if (!channel.DeviceLost())
                channel.CancelPrompt();
            // A prompt that merely timed out on a present device falls through to the wait and the
            // next attempt.
            if (prompt == ExchangeResult::Stopped || channel.DeviceLost())
                return SendOutcome::Abandoned;
        }
        if (channel.DeviceLost())
            return SendOutcome::Abandoned;
        channel.DrainWait(kRetryWaitMs);
        if (afterFailure)
            afterFailure();
        // Checked again because the wait and the callback take time in which either can happen.
        // The result is Refused rather than Abandoned, as this attempt had already failed.
        if (channel.StopRequested() || channel.DeviceLost())
            return SendOutcome::Refused;
    }
    return SendOutcome::Refused;
}

} // namespace vexlor
