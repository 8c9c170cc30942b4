/*
 * Moves received messages from the modem's memory into the intake and frees their places. A whole
 * listing and a single read by index both parse the modem's answer, keep the entries whose status
 * marks them as received, and end in Take, which alone sends the deletion.
 */
#include "link/ModemMemory.h"

#include "base/FillIn.h"
#include "link/ModemPreparation.h"

namespace vexlor {

namespace {

bool IsReceived(const MemoryMessage& message) {
    return message.status == 0 || message.status == 1;
}

std::string IndexCommand(const char* command, int index) {
    // The closing CR ends the AT command: "AT+CMGD" with index 7 becomes "AT+CMGD=7\r".
    return FillIn("%s=%d\r", {command, index});
}

} // namespace

bool ModemMemory::ImportAll(const IntakeContext& context) {
    std::string answer;
    if (!m_channel.SendAndCapture("AT+CMGL=4\r", "AT+CMGL", "OK", answer)) {
        m_channel.LogLine(kListingFailedText);
        return false;
    }
    ImportListing(answer, context);
    return true;
}

void ModemMemory::ImportListing(const std::string& answer, const IntakeContext& context) {
    // The answer is parsed completely before the first deletion is sent, so the commands Take
    // issues cannot disturb the entries still to come.
    for (const MemoryMessage& message : ParseMessageListing(answer))
        if (IsReceived(message))
            Take(message, context);
}

void ModemMemory::ImportOne(int index, const IntakeContext& context) {
    std::string answer;
    if (!m_channel.SendAndCapture(IndexCommand("AT+CMGR", index), "AT+CMGR", "OK", answer)) {
        // The message stays; the next listing takes it.
        m_channel.LogLine(kCommandErrorText);
        return;
    }
    MemoryMessage message;
    // An empty place gives no PDU and an outgoing message fails IsReceived; both end here without
    // a log line.
    if (ParseReadMessage(answer, index, message) && IsReceived(message))
        Take(message, context);
}

void ModemMemory::Take(const MemoryMessage& message, const IntakeContext& context) {
    const IntakeResult result = m_intake.TakeStoredMessage(message.pdu, context);
    if (result == IntakeResult::Unreadable) {
        m_channel.LogLine(FillIn("СМС %d оставлено в памяти модема", {message.index}));
        return;
    }
    if (!m_channel.SendAndWait(IndexCommand("AT+CMGD", message.index), "OK"))
        m_channel.LogLine(kCommandErrorText); // stored already: the next listing finds it and deletes it
}

} // namespace vexlor
