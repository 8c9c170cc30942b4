#include "journals/JournalEvents.h"

namespace vexlor {
namespace {

// The object with "event" as its first field.
JsonObject WithEvent(const char* event, const JsonObject& record) {
    JsonObject object;
    object["event"] = event;
    for (const auto& [key, value] : record.items())
        object[key] = value;
    return object;
}

std::string Text(const JsonObject& value) {
    if (value.is_null())
        return {};
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_boolean())
        return value.get<bool>() ? "1" : "0";
    return value.dump();
}

EventCommandJob Job(const char* event, const std::vector<std::string>& argv, const JsonObject& object) {
    EventCommandJob job;
    job.event = event;
    job.argv = argv;
    job.input = JsonLine(object) + "\n";
    return job;
}

} // namespace

EventCommandJob ReceiveEventJob(const std::vector<std::string>& argv, const ReceivedLogRow& record) {
    const JsonObject object = WithEvent("receive", ReceivedRecordJson(record));
    EventCommandJob job = Job("при получении СМС", argv, object);
    job.environment = {{"SMS_FROM", Text(object["number"])},
                       {"SMS_TEXT", Text(object["text"])},
                       {"SMS_TIME", Text(object["received_time"])},
                       {"SMS_IMEI", Text(object["imei"])},
                       {"SMS_PARTS", Text(object["parts"])},
                       {"SMS_SCA", Text(object["sca"])},
                       {"SMS_ID", Text(object["id"])}};
    return job;
}

EventCommandJob ReportEventJob(const std::vector<std::string>& argv, const SendLogRow& record) {
    const JsonObject object = WithEvent("report", SentRecordJson(record));
    EventCommandJob job = Job("при отчете о доставке", argv, object);
    job.environment = {{"SMS_TO", Text(object["number"])},
                       {"SMS_STATUS", Text(object["delivery"])},
                       {"SMS_STATUS_TEXT", Text(object["delivery_text"])},
                       {"SMS_STATUS_CODE", Text(object["status"])},
                       {"SMS_TIME", Text(object["delivery_time"])},
                       {"SMS_SEND_TIME", Text(object["send_time"])},
                       {"SMS_TEXT", Text(object["text"])},
                       {"SMS_LIST", Text(object["list"])},
                       {"SMS_IMEI", Text(object["imei"])},
                       {"SMS_ID", Text(object["id"])}};
    return job;
}

EventCommandJob MailEndEventJob(const std::vector<std::string>& argv, const JsonObject& summary) {
    JsonObject object = WithEvent("mail-end", summary);
    EventCommandJob job = Job("по окончании рассылки", argv, object);
    job.environment = {{"SMS_LIST", Text(object["list"])},
                       {"SMS_TOTAL", Text(object["total"])},
                       {"SMS_PROCESSED", Text(object["processed"])},
                       {"SMS_SENT", Text(object["sent"])},
                       {"SMS_REPORTS", Text(object["reports"])},
                       {"SMS_IN_DOUBT", Text(object["in_doubt"])},
                       {"SMS_STOPPED", Text(object["stopped"])},
                       {"SMS_IMEI", Text(object["imei"])},
                       {"SMS_START_TIME", Text(object["start_time"])}};
    return job;
}

} // namespace vexlor
