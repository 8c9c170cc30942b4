#pragma once

#include "base/DateTime.h"
#include "journals/SqlWhere.h"

#include <string>
#include <vector>

namespace vexlor {

// Bits of SendLogFilter::StatusSet.
inline constexpr int kStatusDelivered = 1;
inline constexpr int kStatusFailed = 2;
inline constexpr int kStatusTemporary = 4;
inline constexpr int kStatusNoReport = 8;
// Bits of SendLogFilter::SendResultSet.
inline constexpr int kSendSuccess = 1;
inline constexpr int kSendError = 2;

// What the operator narrows the send journal to. Empty texts and lists, unset times (whole-day part 0)
// and empty bit sets select everything.
struct SendLogFilter {
    std::string Number;
    std::string TextSMS;
    std::vector<std::string> Names;
    std::vector<std::string> StartTimes;
    std::vector<std::string> IMEIs;
    TDateTime SendFrom = 0;
    TDateTime SendTo = 0;
    TDateTime DeliveryFrom = 0;
    TDateTime DeliveryTo = 0;
    int StatusSet = 0;
    int SendResultSet = 0;

    bool operator==(const SendLogFilter&) const = default;
};

void ResetFilter(SendLogFilter& filter);

// The condition of the send journal view over the table NumberLog.
SqlWhere BuildSendWhere(const SendLogFilter& filter);

// The filter that the mailing window's "Журнал" button applies: one run of one modem. Leaves the filter
// unchanged unless the start time is set and the trimmed IMEI is longer than 14 characters.
void SelectMailingRun(SendLogFilter& filter, const std::string& imei, TDateTime startTime);
// The same for a mailing through several modems: its records under any of their IMEIs (those of fewer
// than 15 characters left out; none left: the filter stays as it is).
void SelectMailingRun(SendLogFilter& filter, const std::vector<std::string>& imeis, TDateTime startTime);

} // namespace vexlor
