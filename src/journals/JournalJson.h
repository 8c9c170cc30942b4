#pragma once

#include "base/DateTime.h"
#include "journals/ReceivedLogView.h"
#include "journals/SendLogView.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace vexlor {

// The journals' records as JSON objects for other programs (`--json` of the command line, the standard
// input of an event command): numbers as stored, "+" in front where the number is international, times in
// ISO 8601 with the local offset, results as a code and the journal's Russian text, texts whole.
using JsonObject = nlohmann::ordered_json;

// "2027-01-04T16:05:04+03:00" (milliseconds only when there are some); null for no time or the 0 of a time
// stamp that did not parse.
JsonObject JsonTime(std::optional<TDateTime> value);
// A start time as the journals keep it ("yyyy.mm.dd hh:nn:ss") in the form above; a text of another form
// as it is, an empty one as null.
JsonObject JsonStartTime(const std::string& stored);
// A number the way it was dialled: "+" and the digits where it is international.
std::string JsonNumber(const std::string& digits, bool international);
// Whether a received PDU's originator (`serviceCentre` false) or service centre is an international number.
bool IsInternationalOriginator(const std::string& pdu, bool serviceCentre = false);

// The send result: "success", "error" or "unknown" (a send in doubt).
std::string SendResultCode(bool sendResultOK, int mr);
// The delivery: "no-report", "delivered", "temporary", "failed" or "unknown".
std::string DeliveryCode(std::optional<int> statusSC);

// {"type":"sent", "id", "number_id", "number", "send_time", "result", "result_text", "mr",
// "delivery", "delivery_text", "status", "delivery_time", "text", "list", "start_time", "imei"}.
// Sent numbers are international (the mailing sends them so).
JsonObject SentRecordJson(const SendLogRow& row);
// {"type":"received", "id", "number", "sca", "received_time", "sc_time", "start_time", "imei", "parts",
// "text"}.
JsonObject ReceivedRecordJson(const ReceivedLogRow& row);

// One JSON Lines line: the object on one line (line breaks of texts escaped), invalid UTF-8 replaced.
std::string JsonLine(const JsonObject& object);

} // namespace vexlor
