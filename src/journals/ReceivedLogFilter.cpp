/*
 * Turns the operator's filter into the SQL condition of the received-message journal, through one
 * builder call per text or list and two per time range.
 */
#include "journals/ReceivedLogFilter.h"

namespace vexlor {

void ResetFilter(ReceivedLogFilter& filter) {
    // Assigning a fresh value also resets fields added later.
    filter = ReceivedLogFilter{};
}

SqlWhere BuildReceivedWhere(const ReceivedLogFilter& filter) {
    WhereBuilder builder;
    builder.TextMatch("Number", filter.Number);
    builder.TextMatch("SCA", filter.SCA);
    builder.TextMatch("TextSMS", filter.TextSMS, /*likeAlways=*/true);
    builder.OneOf("StartTime", filter.StartTimes);
    builder.OneOf("IMEI", filter.IMEIs);
    builder.NotBefore("ReceiveTimeClient", filter.ReceivedFrom);
    builder.NotAfter("ReceiveTimeClient", filter.ReceivedTo);
    builder.NotBefore("ReceiveTimeSC", filter.SCFrom);
    builder.NotAfter("ReceiveTimeSC", filter.SCTo);
    return builder.Build();
}

} // namespace vexlor
