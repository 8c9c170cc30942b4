#pragma once

#include "base/DateTime.h"

#include <cstdint>
#include <string_view>

namespace vexlor {

// A TP-SCTS or TP-DT time stamp: the date and time as the service centre wrote them, and its zone.
struct SmsTimeStamp {
    TDateTime value = 0;   // 0 when the digits do not form a valid date and time
    std::int32_t zone = 0; // quarter hours east of GMT
};

// Reads the seven octets (14 hex digits, each pair written low digit first). The two-digit year is
// placed in the hundred-year window that begins 50 years before `currentYear`.
SmsTimeStamp DecodeTimeStamp(std::string_view hex, int currentYear);

} // namespace vexlor
