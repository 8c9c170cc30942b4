#include "journals/SendLogFilter.h"

#include "journals/JournalText.h"

#include <algorithm>

namespace vexlor {

void ResetFilter(SendLogFilter& filter) {
    filter = SendLogFilter{};
}

namespace {

std::string StatusCondition(int statusSet) {
    // No bits and all four bits both mean every status, so no condition is needed.
    if (statusSet == 0 || statusSet == 15)
        return {};
    std::string alternatives;
    if (statusSet & kStatusDelivered)
        alternatives += "StatusSC>=0 and StatusSC<=31 or ";
    if (statusSet & kStatusFailed)
        alternatives += "StatusSC>=64 and StatusSC<=127 or ";
    if (statusSet & kStatusTemporary)
        alternatives += "StatusSC>=32 and StatusSC<=63 or ";
    if (statusSet & kStatusNoReport)
        alternatives += "StatusSC is null";
    else
        alternatives.resize(alternatives.size() - 4); // the trailing " or "
    return "(" + alternatives + ")";
}

} // namespace

SqlWhere BuildSendWhere(const SendLogFilter& filter) {
    WhereBuilder builder;
    builder.TextMatch("Number", filter.Number);
    builder.TextMatch("TextSMS", filter.TextSMS);
    builder.OneOf("Name", filter.Names);
    builder.OneOf("StartTime", filter.StartTimes);
    builder.OneOf("IMEI", filter.IMEIs);
    builder.NotBefore("SendTime", filter.SendFrom);
    builder.NotAfter("SendTime", filter.SendTo);
    builder.NotBefore("ReceiveTimeClient", filter.DeliveryFrom);
    builder.NotAfter("ReceiveTimeClient", filter.DeliveryTo);
    const std::string status = StatusCondition(filter.StatusSet & 15);
    if (!status.empty())
        builder.Fixed(status);
    // With both bits set, or none, neither branch applies and both results are shown.
    if (filter.SendResultSet == kSendSuccess)
        builder.Fixed("SendResultOK=1");
    else if (filter.SendResultSet == kSendError)
        builder.Fixed("SendResultOK=0");
    return builder.Build();
}

void SelectMailingRun(SendLogFilter& filter, const std::string& imei, TDateTime startTime) {
    SelectMailingRun(filter, std::vector<std::string>{imei}, startTime);
}

void SelectMailingRun(SendLogFilter& filter, const std::vector<std::string>& imeis, TDateTime startTime) {
    std::vector<std::string> kept;
    for (const std::string& imei : imeis)
        if (std::string trimmed = TrimBlanks(imei);
            CharacterCount(trimmed) > 14 && std::find(kept.begin(), kept.end(), trimmed) == kept.end())
            kept.push_back(std::move(trimmed));
    if (startTime == 0 || kept.empty())
        return;
    ResetFilter(filter);
    filter.StartTimes = {FormatStartTime(startTime)};
    filter.IMEIs = std::move(kept);
}

} // namespace vexlor
