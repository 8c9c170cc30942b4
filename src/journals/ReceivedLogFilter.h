#pragma once

#include "base/DateTime.h"
#include "journals/SqlWhere.h"

#include <string>
#include <vector>

namespace vexlor {

// What the operator narrows the received-message journal to; empty and unset parts select everything.
struct ReceivedLogFilter {
    std::string Number;
    std::string SCA;
    std::string TextSMS;
    std::vector<std::string> StartTimes;
    std::vector<std::string> IMEIs;
    TDateTime ReceivedFrom = 0; // ReceiveTimeClient
    TDateTime ReceivedTo = 0;
    TDateTime SCFrom = 0; // ReceiveTimeSC
    TDateTime SCTo = 0;

    bool operator==(const ReceivedLogFilter&) const = default;
};

void ResetFilter(ReceivedLogFilter& filter);

// The condition over the table ReceivedSMS. The text condition is always a LIKE: without "%" or "_" it
// matches the whole text only.
SqlWhere BuildReceivedWhere(const ReceivedLogFilter& filter);

} // namespace vexlor
