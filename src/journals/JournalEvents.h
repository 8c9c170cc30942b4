#pragma once

#include "base/EventCommand.h"
#include "journals/JournalJson.h"

#include <string>

namespace vexlor {

// The runs of the event commands for the journals' events: the record as one JSON object on standard
// input (the object of `--json` with "event" in front) and its main fields in the environment.

// A whole message received: "event":"receive"; SMS_FROM, SMS_TEXT, SMS_TIME, SMS_IMEI, SMS_PARTS, SMS_SCA,
// SMS_ID.
EventCommandJob ReceiveEventJob(const std::vector<std::string>& argv, const ReceivedLogRow& record);
// A delivery report applied to its record: "event":"report"; SMS_TO, SMS_STATUS (the delivery code),
// SMS_STATUS_TEXT, SMS_STATUS_CODE (the report's status octet), SMS_TIME (of the report), SMS_SEND_TIME,
// SMS_TEXT, SMS_LIST, SMS_IMEI, SMS_ID.
EventCommandJob ReportEventJob(const std::vector<std::string>& argv, const SendLogRow& record);
// The end of a mailing, from its summary object: "event":"mail-end"; SMS_LIST, SMS_TOTAL, SMS_PROCESSED,
// SMS_SENT, SMS_REPORTS, SMS_IN_DOUBT, SMS_STOPPED (0 or 1), SMS_IMEI, SMS_START_TIME.
EventCommandJob MailEndEventJob(const std::vector<std::string>& argv, const JsonObject& summary);

} // namespace vexlor
