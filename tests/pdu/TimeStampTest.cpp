/*
 * Checks how a seven-octet SMS time stamp in hex becomes a date value and a zone in quarter hours.
 * One table covers the choice of century, the other covers valid stamps, impossible dates and cut
 * input.
 */
#include "pdu/TimeStamp.h"

#include "pdu/PduTestSupport.h"

#include <gtest/gtest.h>

namespace vexlor {
namespace {

struct WindowCase {
    int yy;
    int currentYear;
    int year;
};

// The window runs from 50 years back to 49 ahead: for 2026 that is 1976 to 2075, so 75 reads as
// 2075 and 76 as 1976.
TEST(DecodeTimeStamp, PlacesTheYearInTheWindowThatBeginsFiftyYearsBack) {
    const std::vector<WindowCase> cases = {
        {0, 2026, 2000},  {75, 2026, 2075}, {76, 2026, 1976}, {99, 2026, 1999}, {26, 2026, 2026},
        {29, 2080, 2129}, {30, 2080, 2030}, {49, 2000, 2049}, {50, 2000, 1950}, {0, 2050, 2000},
    };
    for (const auto& c : cases) {
        const SmsTimeStamp stamp =
            DecodeTimeStamp(test::TimeStampHex(c.yy, 6, 15, 12, 0, 0, 0), c.currentYear);
        EXPECT_EQ(DecodeDateTime(stamp.value).year, c.year) << c.yy << " in " << c.currentYear;
    }
}

struct StampCase {
    std::string hex;
    DateTimeParts parts; // year 0: the time stamp does not parse
    std::int32_t zone;
};

// Date and zone are judged apart: month 13 gives value 0 but still zone 8. In 4A the swapped
// digits are A and 4; A is the sign bit 8 plus 2, which makes -24.
TEST(DecodeTimeStamp, ReadsDateTimeAndZone) {
    const std::vector<StampCase> cases = {
        {"11101171955140", {2011, 1, 11, 17, 59, 15, 0}, 4},
        {"42305041035180", {2024, 3, 5, 14, 30, 15, 0}, 8},
        {"4230504103514A", {2024, 3, 5, 14, 30, 15, 0}, -24},
        {"4230504103518A", {2024, 3, 5, 14, 30, 15, 0}, -28},
        {"42305041035100", {2024, 3, 5, 14, 30, 15, 0}, 0},
        {"42209200000000", {2024, 2, 29, 0, 0, 0, 0}, 0},
        {"322092000000A0", {0, 0, 0, 0, 0, 0, 0}, 0},     // 29 February 2023; zone units not a digit
        {"42315041035180", {0, 0, 0, 0, 0, 0, 0}, 8},     // month 13
        {"42305042035180", {0, 0, 0, 0, 0, 0, 0}, 8},     // hour 24
        {"4230504103A580", {0, 0, 0, 0, 0, 0, 0}, 8},     // a hex letter
        {"423050410351", {2024, 3, 5, 14, 30, 15, 0}, 0}, // no zone octet
        {"4230", {0, 0, 0, 0, 0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        const SmsTimeStamp stamp = DecodeTimeStamp(c.hex, 2026);
        // Year 0 is only a marker in the table and is not passed to EncodeDateTime; such a case
        // expects the value 0.
        EXPECT_EQ(stamp.value, c.parts.year == 0 ? 0.0 : EncodeDateTime(c.parts)) << c.hex;
        EXPECT_EQ(stamp.zone, c.zone) << c.hex;
    }
}

} // namespace
} // namespace vexlor
