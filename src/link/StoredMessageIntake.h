#pragma once

#include "base/DateTime.h"

#include <string>

namespace vexlor {

// Where and when a message kept in the modem's memory is taken in: the run's zone, start and IMEI.
struct IntakeContext {
    int timeZone = 12; // quarter hours east of UTC
    TDateTime startTime = 0;
    std::string imei;
};

// What became of one message handed over from the modem's memory.
enum class IntakeResult {
    Stored,        // committed in the database now
    AlreadyStored, // the very same message was committed before (a crash came before its deletion)
    Unreadable,    // not a message the program can store; it stays in the modem's memory
};

// Takes one message read from the modem's memory ("AT+CMGL=4" or "AT+CMGR"). The modem deletes it only
// after Stored or AlreadyStored; a refused database write throws, and the message stays in the modem.
class StoredMessageIntake {
public:
    virtual ~StoredMessageIntake() = default;
    virtual IntakeResult TakeStoredMessage(const std::string& pduLine, const IntakeContext& context) = 0;
};

// Keeps nothing and lets the modem keep everything: the stand-in while no received-message store is attached.
class DiscardingIntake : public StoredMessageIntake {
public:
    IntakeResult TakeStoredMessage(const std::string&, const IntakeContext&) override {
        return IntakeResult::Unreadable;
    }
};

} // namespace vexlor
