#pragma once

#include "store/Database.h"

namespace vexlor {

// Creates the table StopList when it is missing; a database from before it keeps every row of its other
// tables and gains an empty stop list. A read-only database without it is left as it is (reading the stop
// list then fails with the store's error).
//
// StopList: Number (text, key: the number as NormalisedStopListNumber gives it), AddedTime (date-time,
// ISO text), Source (integer: 0 by hand, 1 by import, 2 by a reply), ReceivedHash (the ReceivedSMS key of
// the reply that added it; null otherwise), Note (text, may be empty).
void CreateStopListTable(Database& db);

} // namespace vexlor
