#pragma once

#include "store/Database.h"

namespace vexlor {

// Creates whichever of the five tables (List, NumberList, UserValues, NumberLog, ReceivedSMS) and of
// their indexes are missing, in one transaction. Existing tables are left as they are, except that a
// NumberList without the column "SendingMark" gets it (empty for every number).
//
// NumberList.SendingMark is set while the number's message is with the modem: the mailing writes it
// before the message goes out and clears it in the transaction that records the modem's answer, so a mark
// found later names a send whose result is unknown (see mailing/SendsInDoubt.h).
//
// Columns: booleans are 0/1, date-times ISO text (see Statement.h), StartTime the text
// "yyyy.mm.dd hh:nn:ss". Every ID is given by the store in ascending insertion order and never reused,
// so a list saved again gets new number IDs while the send journal keeps the old ones.
void CreateMissingTables(Database& db);

// What the upgrade of the List table found and did.
struct ListUpgradeResult {
    bool addedActive = false;      // the "Active" column was missing and has been added
    bool convertedTextSMS = false; // "TextSMS" was a short text column and is now a long text
};

// Brings an older List table to its present form, in one transaction, so that a failure leaves the
// table as it was: adds the "Active" column when it is missing (existing lists read as not active) and
// turns a "TextSMS" of limited width (VARCHAR(n), CHAR(n)) into a long text column, every list keeping
// its text. A List table already in the present form is not touched.
ListUpgradeResult UpgradeListTable(Database& db);

// Sets the "Active" flag of every list back to false; gives the count of lists that had it set.
// Only for a start when no other copy of the program runs (see the start-up of the list side).
int ClearActiveFlags(Database& db);

} // namespace vexlor
