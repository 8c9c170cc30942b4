#pragma once

#include "lists/NumberRule.h"
#include "mailing/MailingRun.h"

#include <memory>
#include <string>

namespace vexlor {

// The list name the send journal shows for a one-off message.
inline constexpr const char* kOneOffListName = "(разовая отправка)";

struct OneOffMessage {
    std::string number; // as a list takes it: "+7 (916) 123-45-67", "89161234567"
    std::string text;   // UTF-8, any length (a concatenated message when it needs more than one SMS)
};

// Why the message cannot be sent as it is; empty when it can.
std::string OneOffRefusal(const OneOffMessage& message);

// One message to one number through the mailing run, so that it has the run's preparation of the modem,
// its send-journal records (list name "(разовая отправка)", a start time of its own), its report matching
// and its guarantee against silent resends: the message is stored as a list of its own under a unique
// name, mailed, and the list removed again. A list whose number is still marked as being sent (the
// modem may have the message, its answer was not recorded) stays, so that the next run over it records
// the send in doubt rather than forget it.
class OneOffSend {
public:
    OneOffSend(Database& db, Operator& op, MailingObserver& observer, ReceptionControl* reception,
               MailingEnvironment environment = {});

    // The message must pass OneOffRefusal. A database error goes to the caller after the end steps.
    MailingOutcome Send(const std::string& portName, const OneOffMessage& message,
                        const MailingOptions& options, const NumberOptions& numberOptions);
    // Any thread.
    void RequestStop() { m_run.RequestStop(); }

    const MailingRun& Run() const { return m_run; }
    // The modem accepted every part of the message.
    bool Accepted() const;
    // The stored name of the list that was kept (see above); empty when it was removed.
    const std::string& KeptList() const { return m_keptList; }

private:
    std::int64_t StoreAsList(const OneOffMessage& message, const NumberOptions& numberOptions);
    void RemoveListUnlessMarked(std::int64_t id);

    Database& m_db;
    MailingRun m_run;
    std::string m_storedName;
    std::string m_keptList;
    bool m_sent = false;
};

} // namespace vexlor
