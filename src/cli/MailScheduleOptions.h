#pragma once

#include "lists/ListStorage.h"
#include "mailing/SendingGate.h"
#include "store/Database.h"

#include <optional>
#include <string>

namespace vexlor::cli {

// "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS", local time; nothing when the text is neither.
std::optional<TDateTime> ParseStartAt(const std::string& text);

// "21:00-09:00" into the rules' quiet hours; "off" turns them off. False when the text is neither.
bool ParseQuietHours(const std::string& text, SendingRules& rules);

// The stored start time of the list's mailing whose failed numbers are sent again: `start` as the journal
// shows or keeps it, or the list's last mailing when it is empty. A wrong time or a list without mailings
// is a CliFailure.
std::string MailingToResend(Database& db, const std::string& start, const TListName& list);

} // namespace vexlor::cli
