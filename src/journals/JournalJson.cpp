#include "journals/JournalJson.h"

#include "journals/DeliveryStatus.h"
#include "journals/SendJournal.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace vexlor {
namespace {

constexpr unsigned kTypeInternational = 1;

// The offset of local time from UTC at that local time, in seconds east: what the system's zone rules
// say for the date, daylight saving included.
long LocalOffsetSeconds(const DateTimeParts& parts) {
    std::tm local{};
    local.tm_year = parts.year - 1900;
    local.tm_mon = parts.month - 1;
    local.tm_mday = parts.day;
    local.tm_hour = parts.hour;
    local.tm_min = parts.minute;
    local.tm_sec = parts.second;
    local.tm_isdst = -1;
    if (std::mktime(&local) == static_cast<std::time_t>(-1))
        return 0;
    return local.tm_gmtoff;
}

std::optional<unsigned> OctetAt(const std::string& hex, std::size_t octet) {
    if (hex.size() < (octet + 1) * 2)
        return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = octet * 2; i < octet * 2 + 2; ++i) {
        const char c = hex[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                 : -1;
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
}

} // namespace

JsonObject JsonTime(std::optional<TDateTime> value) {
    if (!value || *value == 0)
        return nullptr;
    const DateTimeParts p = DecodeDateTime(*value);
    const long offset = LocalOffsetSeconds(p);
    const long minutes = std::labs(offset) / 60;
    char text[48];
    int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", p.year, p.month, p.day,
                               p.hour, p.minute, p.second);
    if (p.millisecond != 0)
        length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), ".%03d",
                                p.millisecond);
    std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), "%c%02ld:%02ld",
                  offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return std::string(text);
}

JsonObject JsonStartTime(const std::string& stored) {
    if (stored.empty())
        return nullptr;
    DateTimeParts p;
    int consumed = 0;
    if (std::sscanf(stored.c_str(), "%4d.%2d.%2d %2d:%2d:%2d%n", &p.year, &p.month, &p.day, &p.hour,
                    &p.minute, &p.second, &consumed) == 6 &&
        static_cast<std::size_t>(consumed) == stored.size() && IsValidDateTime(p))
        return JsonTime(EncodeDateTime(p));
    return stored;
}

std::string JsonNumber(const std::string& digits, bool international) {
    if (international && !digits.empty() && digits.front() != '+')
        return "+" + digits;
    return digits;
}

bool IsInternationalOriginator(const std::string& pdu, bool serviceCentre) {
    const auto scaLength = OctetAt(pdu, 0);
    if (!scaLength)
        return false;
    if (serviceCentre) {
        const auto type = OctetAt(pdu, 1);
        return *scaLength > 0 && type && ((*type >> 4) & 7) == kTypeInternational;
    }
    // Service centre, the first octet, the originator's length, then its type.
    const auto type = OctetAt(pdu, *scaLength + 3);
    return type && ((*type >> 4) & 7) == kTypeInternational;
}

std::string SendResultCode(bool sendResultOK, int mr) {
    if (sendResultOK)
        return "success";
    return mr == kUnknownResultMR ? "unknown" : "error";
}

std::string DeliveryCode(std::optional<int> statusSC) {
    switch (ClassifyStatus(statusSC)) {
    case DeliveryClass::NoReport:
        return "no-report";
    case DeliveryClass::Delivered:
        return "delivered";
    case DeliveryClass::TemporaryError:
        return "temporary";
    case DeliveryClass::Failed:
        return "failed";
    case DeliveryClass::Unknown:
        break;
    }
    return "unknown";
}

JsonObject SentRecordJson(const SendLogRow& row) {
    JsonObject object;
    object["type"] = "sent";
    object["id"] = row.ID;
    object["number_id"] = row.NumID;
    object["number"] = JsonNumber(row.Number, true);
    object["send_time"] = JsonTime(row.SendTime);
    object["result"] = SendResultCode(row.SendResultOK, row.MR);
    object["result_text"] = SendResultText(row.SendResultOK, row.MR);
    object["mr"] = row.MR;
    object["delivery"] = DeliveryCode(row.StatusSC);
    object["delivery_text"] = StatusDisplayText(row.StatusSC);
    object["status"] = row.StatusSC ? JsonObject(*row.StatusSC) : JsonObject(nullptr);
    object["delivery_time"] = JsonTime(row.ReceiveTimeClient);
    object["text"] = row.TextSMS;
    object["list"] = row.Name;
    object["start_time"] = JsonStartTime(row.StartTime);
    object["imei"] = row.IMEI;
    return object;
}

JsonObject ReceivedRecordJson(const ReceivedLogRow& row) {
    JsonObject object;
    object["type"] = "received";
    object["id"] = row.Hash;
    object["number"] = JsonNumber(row.Number, IsInternationalOriginator(row.PDU));
    object["sca"] = JsonNumber(row.SCA, IsInternationalOriginator(row.PDU, true));
    object["received_time"] = JsonTime(row.ReceiveTimeClient);
    object["sc_time"] = JsonTime(row.ReceiveTimeSC);
    object["start_time"] = JsonStartTime(row.StartTime);
    object["imei"] = row.IMEI;
    object["parts"] = row.SMSCount;
    object["text"] = row.TextSMS;
    return object;
}

std::string JsonLine(const JsonObject& object) {
    return object.dump(-1, ' ', false, JsonObject::error_handler_t::replace);
}

} // namespace vexlor
