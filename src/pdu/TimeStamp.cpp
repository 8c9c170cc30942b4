#include "pdu/TimeStamp.h"

namespace vexlor {
namespace {

int DecimalDigit(char c) {
    return c >= '0' && c <= '9' ? c - '0' : -1;
}

// A semi-octet pair "21" means 12; -1 when either character is not a decimal digit.
int SwappedPair(std::string_view hex, std::size_t octet) {
    const int high = DecimalDigit(hex[2 * octet + 1]);
    const int low = DecimalDigit(hex[2 * octet]);
    return high < 0 || low < 0 ? -1 : high * 10 + low;
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

// The zone octet is written units first; the character after it carries the sign in bit 3 and the tens
// digit in its low three bits. A units character that is not a decimal digit leaves the zone at 0.
std::int32_t ZoneOf(char unitsChar, char signAndTensChar) {
    const int first = HexDigitValue(signAndTensChar);
    const int units = DecimalDigit(unitsChar);
    if (units < 0)
        return 0;
    const int value = (first & 7) * 10 + units;
    return (first & 8) ? -value : value;
}

} // namespace

SmsTimeStamp DecodeTimeStamp(std::string_view hex, int currentYear) {
    SmsTimeStamp stamp;
    if (hex.size() >= 12) {
        int fields[6];
        bool digits = true;
        for (std::size_t i = 0; i < 6; ++i) {
            fields[i] = SwappedPair(hex, i);
            digits = digits && fields[i] >= 0;
        }
        if (digits) {
            const int windowStart = currentYear - 50;
            int year = windowStart / 100 * 100 + fields[0];
            if (year < windowStart)
                year += 100;
            const DateTimeParts parts{year, fields[1], fields[2], fields[3], fields[4], fields[5], 0};
            if (IsValidDateTime(parts))
                stamp.value = EncodeDateTime(parts);
        }
    }
    if (hex.size() >= 14)
        stamp.zone = ZoneOf(hex[12], hex[13]);
    return stamp;
}

} // namespace vexlor
