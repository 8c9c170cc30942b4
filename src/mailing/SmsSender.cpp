#include "mailing/SmsSender.h"

#include "link/ModemChannel.h"

namespace vexlor {

bool SendOneSms(ModemChannel& channel, const std::string& pdu, int cmgsLength,
                const std::function<void()>& afterFailure) {
    const std::string command = "AT+CMGS=" + std::to_string(cmgsLength) + "\r";
    const std::string body = pdu + '\x1A';
    for (int attempt = 1; attempt <= kSendAttempts; ++attempt) {
        if (channel.SendAndWait(command, ">") && channel.SendAndWait(body, "OK"))
            return true;
        channel.DrainWait(kRetryWaitMs);
        if (afterFailure)
            afterFailure();
        if (channel.StopRequested())
            return false;
    }
    return false;
}

} // namespace vexlor
