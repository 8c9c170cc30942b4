#pragma once

#include "base/DateTime.h"

#include <string>

namespace vexlor {

// Takes the modem's answer to "AT+CMGL=4" (unsolicited lines already taken out) before the messages are
// deleted from the SIM; the received-message store decides what it keeps.
class StoredMessageIntake {
public:
    virtual ~StoredMessageIntake() = default;
    virtual void ImportStoredMessages(const std::string& listing, int timeZone, TDateTime startTime,
                                      const std::string& imei) = 0;
};

// Keeps nothing: the stand-in while no received-message store is attached.
class DiscardingIntake : public StoredMessageIntake {
public:
    void ImportStoredMessages(const std::string&, int, TDateTime, const std::string&) override {}
};

} // namespace vexlor
