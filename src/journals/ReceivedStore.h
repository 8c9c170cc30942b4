#pragma once

#include "base/DateTime.h"
#include "pdu/DeliverParser.h"
#include "store/Database.h"

#include <functional>
#include <string>

namespace vexlor {

// Told of every whole message that arrives: a single SMS or a concatenated message just completed.
// The desktop shows the popup; the command line prints; tests record.
class ArrivalNotifier {
public:
    virtual ~ArrivalNotifier() = default;
    virtual void NotifyArrival(const std::string& sender, const std::string& text) = 0;
};

// A program line for the traffic log, passed as the log takes program notes (ending in one CR).
using ProgramLog = std::function<void(const std::string& line)>;

// Where a message is received: by which modem, in which local zone, during which reception or mailing.
struct ReceptionContext {
    int LocalZone = 0; // quarter hours east of UTC
    TDateTime StartTime = 0;
    std::string IMEI;
};

// Stores parsed incoming messages in ReceivedSMS and joins the parts of concatenated messages.
class ReceivedStore {
public:
    using Clock = std::function<TDateTime()>;

    ReceivedStore(Database& db, ArrivalNotifier& notifier, ProgramLog log, Clock clock = NowLocal);

    // Stores the message unless its Hash is already stored. A part of a concatenated message is kept
    // waiting until all its parts (sender, part count and reference alike, service-centre times within
    // two hours of each other) are there; the last one then carries the joined text and every part points
    // to it through MainHash. Storing and joining are one transaction; the notification follows it.
    void StoreReceivedSMS(const TSMSDeliver& sms, const ReceptionContext& context);

    // Stores every received message of an "AT+CMGL=4" answer; entries of stored outgoing messages,
    // other lines and unsolicited lines are passed over.
    void ImportStoredMessages(const std::string& listing, const ReceptionContext& context);

private:
    bool IsStored(std::uint32_t hash);
    void Insert(const TSMSDeliver& sms, const ReceptionContext& context, TDateTime receiveTimeSC,
                bool single);
    // Joins the message when this part was the last one missing; gives whether it did.
    bool TryComplete(const TSMSDeliver& sms, TDateTime receiveTimeSC, std::string& joinedText);

    Database& m_db;
    ArrivalNotifier& m_notifier;
    ProgramLog m_log;
    Clock m_clock;
};

// The status of a "+CMGL:" line: the integer between its first and second comma; -1 when there is no
// second comma or the text there is not a number.
int ListingStatus(const std::string& line);

} // namespace vexlor
