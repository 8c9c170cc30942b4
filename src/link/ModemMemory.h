#pragma once

#include "link/ModemChannel.h"
#include "link/ModemMemoryLines.h"
#include "link/StoredMessageIntake.h"

#include <string>

namespace vexlor {

inline constexpr const char* kListingFailedText =
    "Не удалось прочитать СМС из памяти модема; они оставлены в памяти.";

// The modem keeps every received message in its memory until the program has committed it to the
// database: this reads them, hands each to the intake and deletes by index exactly those the intake has
// stored. A refused database write (the intake throws) leaves that message and every later one where it is.
class ModemMemory {
public:
    ModemMemory(ModemChannel& channel, StoredMessageIntake& intake) : m_channel(channel), m_intake(intake) {}

    // "AT+CMGL=4" and every received message of its answer; false when the listing failed, which deletes
    // nothing (logged; the caller tells the operator).
    bool ImportAll(const IntakeContext& context);
    // The received messages of a listing the caller has read itself.
    void ImportListing(const std::string& answer, const IntakeContext& context);
    // The message a "+CMTI:" indication names: "AT+CMGR=<index>", the intake, "AT+CMGD=<index>".
    void ImportOne(int index, const IntakeContext& context);

private:
    void Take(const MemoryMessage& message, const IntakeContext& context);

    ModemChannel& m_channel;
    StoredMessageIntake& m_intake;
};

} // namespace vexlor
