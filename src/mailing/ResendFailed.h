#pragma once

#include "store/Database.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace vexlor {

// Whether a number (normalised) is on the stop list; a null check: no stop list.
using StopListCheck = std::function<bool(Database& db, const std::string& number)>;

// The numbers (normalised) of one mailing of a list, the list's ID and the mailing's start time as the
// journal keeps it ("yyyy.mm.dd hh:nn:ss"), that did not get the message: the last send to them in that
// mailing was refused by the modem, or a delivery report of one of their parts says it was not delivered
// (status 64 to 127). A send whose result is unknown does not count: it may have gone out.
std::set<std::string> FailedNumbersOfMailing(Database& db, std::int64_t listId, const std::string& startTime);

// The start time (as kept) of the list's latest mailing in the send journal; empty when it has none.
std::string LastMailingOfList(Database& db, std::int64_t listId);

// Reads "dd.mm.yyyy hh:nn:ss" (as the journal shows it) or "yyyy.mm.dd hh:nn:ss" (as it keeps it) into the
// kept form; false when the text is neither.
bool StoredStartTime(const std::string& text, std::string& stored);

// What SelectForResend found in the list.
struct ResendSelection {
    int toSend = 0;     // numbers of the list made unprocessed, to be sent again
    int stopListed = 0; // failed numbers left out because they are on the stop list
    int unfinished = 0; // unprocessed numbers outside the failed ones: nothing was changed
};

// Makes the list ready for a run that sends to the failed numbers alone: they are made unprocessed and
// every other number processed, in one transaction. A list that still has unprocessed numbers of its own
// (a mailing stopped before its end) is left as it is, so that no number waiting for its first message
// is marked done.
ResendSelection SelectForResend(Database& db, std::int64_t listId, const std::set<std::string>& numbers,
                                const StopListCheck& stopListed);

} // namespace vexlor
