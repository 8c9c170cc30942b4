#pragma once

#include "base/DateTime.h"
#include "journals/ReceivedLogView.h"
#include "pdu/DeliverParser.h"
#include "store/Database.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vexlor {

// Told of every whole message that arrives: a single SMS or a concatenated message just completed.
// The desktop shows the popup; the command line prints; tests record.
class ArrivalNotifier {
public:
    virtual ~ArrivalNotifier() = default;
    virtual void NotifyArrival(const std::string& sender, const std::string& text) = 0;
    // Right after NotifyArrival, the whole message as the journal now holds it (the last part's key,
    // times and PDU for a concatenated one), for those who hand it on to other programs.
    virtual void ArrivalStored(const ReceivedLogRow& /*record*/) {}
};

// Told of every whole message once its transaction has committed, with the key it is stored under (the
// stop list takes opt-out replies from here). It must not throw: the message is stored whatever it does.
class StoredMessageObserver {
public:
    virtual ~StoredMessageObserver() = default;
    virtual void WholeMessageStored(std::int64_t key, const std::string& sender, const std::string& text) = 0;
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
    // False when the very same PDU is stored already. A refused write throws StoreError.
    bool StoreReceivedSMS(const TSMSDeliver& sms, const ReceptionContext& context);

    // Told of each whole message after the notification; none by default.
    void SetStoredMessageObserver(StoredMessageObserver* observer) { m_storedObserver = observer; }

private:
    // The key the message is stored under; none when the very same PDU is stored already.
    std::optional<std::int64_t> KeyFor(const TSMSDeliver& sms);
    // Gives the time of arrival it stored.
    TDateTime Insert(std::int64_t key, const TSMSDeliver& sms, const ReceptionContext& context,
                     TDateTime receiveTimeSC, bool single);
    // Joins the message when this part was the last one missing; gives whether it did.
    bool TryComplete(std::int64_t key, const TSMSDeliver& sms, TDateTime receiveTimeSC,
                     std::string& joinedText);

    Database& m_db;
    ArrivalNotifier& m_notifier;
    ProgramLog m_log;
    Clock m_clock;
    StoredMessageObserver* m_storedObserver = nullptr;
};

} // namespace vexlor
