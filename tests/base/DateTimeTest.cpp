/*
 * Checks the conversions between calendar parts, the TDateTime number and its text forms, along
 * with the validity check and the adding of minutes. TDateTime counts days from 30 December 1899,
 * with the time of day as a fraction. Results are mostly compared as formatted text, which shows
 * them to the millisecond.
 */
#include "base/DateTime.h"

#include <gtest/gtest.h>

namespace vexlor {
namespace {

struct SerialCase {
    DateTimeParts parts;
    TDateTime value;
};

// 1 March 1900 is 2 for 1 January plus 31 and 28 days, which makes 61. At 18:00 the fraction is
// 18/24, hence 45292.75.
TEST(DateTime, CountsDaysSinceTheEndOf1899) {
    const std::vector<SerialCase> cases = {
        {{1899, 12, 30, 0, 0, 0, 0}, 0.0},   {{1900, 1, 1, 0, 0, 0, 0}, 2.0},
        {{1900, 3, 1, 0, 0, 0, 0}, 61.0}, // 1900 is no leap year
        {{2024, 1, 1, 0, 0, 0, 0}, 45292.0}, {{2024, 1, 1, 18, 0, 0, 0}, 45292.75},
        {{1899, 12, 29, 6, 0, 0, 0}, -1.25}, // before the epoch the fraction still counts forward
        {{1899, 12, 30, 12, 0, 0, 0}, 0.5},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(EncodeDateTime(c.parts), c.value) << c.value;
        const DateTimeParts back = DecodeDateTime(c.value);
        // Decoding and encoding again must give the same moment; the text comparison covers
        // minutes, seconds and milliseconds, which are not compared below.
        EXPECT_EQ(FormatIsoDateTime(c.value), FormatIsoDateTime(EncodeDateTime(back)));
        EXPECT_EQ(back.year, c.parts.year);
        EXPECT_EQ(back.month, c.parts.month);
        EXPECT_EQ(back.day, c.parts.day);
        EXPECT_EQ(back.hour, c.parts.hour);
    }
}

struct ValidCase {
    DateTimeParts parts;
    bool valid;
};

// 1900 is divisible by 100 but not by 400 and has no 29 February; 2000 is divisible by 400 and has
// one.
TEST(DateTime, ChecksCalendarAndClock) {
    const std::vector<ValidCase> cases = {
        {{2024, 2, 29, 0, 0, 0, 0}, true},  {{2023, 2, 29, 0, 0, 0, 0}, false},
        {{1900, 2, 29, 0, 0, 0, 0}, false}, {{2000, 2, 29, 0, 0, 0, 0}, true},
        {{2024, 13, 1, 0, 0, 0, 0}, false}, {{2024, 4, 31, 0, 0, 0, 0}, false},
        {{2024, 1, 1, 24, 0, 0, 0}, false}, {{2024, 1, 1, 23, 59, 59, 999}, true},
        {{2024, 1, 0, 0, 0, 0, 0}, false},  {{2024, 1, 1, 0, 60, 0, 0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidDateTime(c.parts), c.valid)
            << c.parts.year << "-" << c.parts.month << "-" << c.parts.day << " " << c.parts.hour;
}

// Only the ISO form keeps milliseconds. When parsing they may be absent and then count as zero,
// while a day the calendar lacks is rejected although its digits are well formed.
TEST(DateTime, FormatsAndParsesTheStoredForms) {
    const TDateTime value = EncodeDateTime({2024, 3, 5, 14, 30, 15, 250});
    EXPECT_EQ(FormatIsoDateTime(value), "2024-03-05 14:30:15.250");
    EXPECT_EQ(FormatDisplayDateTime(value), "05.03.2024 14:30:15");
    EXPECT_EQ(FormatStartTime(value), "2024.03.05 14:30:15");
    TDateTime parsed = 0;
    ASSERT_TRUE(ParseIsoDateTime("2024-03-05 14:30:15.250", parsed));
    EXPECT_EQ(FormatIsoDateTime(parsed), "2024-03-05 14:30:15.250");
    ASSERT_TRUE(ParseIsoDateTime("2024-03-05 14:30:15", parsed));
    EXPECT_EQ(FormatIsoDateTime(parsed), "2024-03-05 14:30:15.000");
    EXPECT_FALSE(ParseIsoDateTime("2024-02-30 10:00:00", parsed));
    EXPECT_FALSE(ParseIsoDateTime("yesterday", parsed));
}

// Plain addition fails at the epoch: 00:30 is about 0.0208, and an hour less gives -0.0208, which
// reads as 00:30 on the same day because the fraction counts forward. The right value for 23:30
// the day before is about -1.9792.
TEST(DateTime, AddMinutesCrossesDaysAndTheEpoch) {
    EXPECT_EQ(FormatIsoDateTime(AddMinutes(EncodeDateTime({2024, 12, 31, 23, 30, 0, 0}), 45)),
              "2025-01-01 00:15:00.000");
    EXPECT_EQ(FormatIsoDateTime(AddMinutes(EncodeDateTime({1899, 12, 30, 0, 30, 0, 0}), -60)),
              "1899-12-29 23:30:00.000");
    EXPECT_EQ(FormatIsoDateTime(AddMinutes(EncodeDateTime({2024, 3, 1, 0, 0, 0, 0}), -15 * 4)),
              "2024-02-29 23:00:00.000");
}

TEST(CurrentLocalYear, MatchesTheLocalClock) {
    const int year = DecodeDateTime(NowLocal()).year;
    const int current = CurrentLocalYear();
    EXPECT_TRUE(current == year || current == year - 1 || current == year + 1) << current; // around New Year
}

} // namespace
} // namespace vexlor
