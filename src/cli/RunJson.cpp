/*
 * Describes a finished run as JSON: its records are looked up again in the send journal by IMEI
 * and start time, and its closing figures go into one summary object.
 */
#include "cli/RunJson.h"

#include "journals/SendLogView.h"

namespace vexlor::cli {

void PrintRunRecords(Database& db, const std::string& imei, TDateTime startTime) {
    if (startTime == 0)
        return;
    SendLogFilter filter;
    filter.IMEIs = {imei};
    filter.StartTimes = {FormatStartTime(startTime)};
    SendLogView(db, filter).ForEach([](const SendLogRow& row) { PrintJson(SentRecordJson(row)); });
}

JsonObject RunSummaryJson(const RunEnd& end) {
    const MailingStatistics& s = end.statistics;
    JsonObject object;
    object["type"] = "summary";
    object["list"] = end.list;
    object["total"] = s.total;
    object["processed"] = s.processed;
    object["sent"] = s.sent;
    object["reports"] = s.reports;
    object["in_doubt"] = s.inDoubt;
    object["stopped"] = end.stopped;
    object["device_lost"] = end.deviceLost;
    object["imei"] = end.imei;
    // A start time of 0 means that there was none, so JsonTime gets an empty optional instead of a
    // false date.
    object["start_time"] =
        JsonTime(end.startTime == 0 ? std::nullopt : std::optional<TDateTime>(end.startTime));
    return object;
}

} // namespace vexlor::cli
