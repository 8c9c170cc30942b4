// The journals' records as JSON: which numbers get their "+", and the local times with their offset.
#include "journals/JournalJson.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace vexlor {
namespace {

struct OriginatorCase {
    // Becomes part of the test's name, so it must be unique in the list and hold only letters,
    // digits and underscores.
    const char* name;
    std::string pdu;
    bool internationalSender;
    bool internationalCentre;
};

class Originators : public ::testing::TestWithParam<OriginatorCase> {};

// Each PDU is asked about twice: by default for the sender, with true for the service centre. In
// "07919761989901F0040B91..." 07 is the length of the centre's part in octets and 91 its type;
// after those seven octets come 04, the sender's length 0B (11 digits) and its type 91. With a
// leading 00 there is no centre, and the sender's fields follow at once. A PDU cut short or with
// bad hex gives false only for the part that cannot be read: "07919761" still yields an
// international centre.
TEST_P(Originators, TakeTheirPlusFromTheTypeOfNumber) {
    EXPECT_EQ(IsInternationalOriginator(GetParam().pdu), GetParam().internationalSender);
    EXPECT_EQ(IsInternationalOriginator(GetParam().pdu, true), GetParam().internationalCentre);
}

// Service centre +79168999100 (type 91), first octet 04, then the originator's length and type.
INSTANTIATE_TEST_SUITE_P(
    Cases, Originators,
    ::testing::Values(OriginatorCase{"International", "07919761989901F0040B919761214365F70008", true, true},
                      OriginatorCase{"National", "07919761989901F0040AA18961214365F70008", false, true},
                      OriginatorCase{"Alphanumeric", "07919761989901F0040ED0C8329BFD065DDF72", false, true},
                      OriginatorCase{"NoServiceCentre", "00040B919761214365F70008", true, false},
                      OriginatorCase{"UnknownCentreType", "07819761989901F0040B919761214365F7", true, false},
                      OriginatorCase{"Truncated", "07919761", false, true},
                      OriginatorCase{"Empty", "", false, false},
                      OriginatorCase{"NotHex", "07919761989901F0040BZZ", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonNumbers, APlusOnlyWhereInternationalAndNeverTwice) {
    EXPECT_EQ(JsonNumber("79161234567", true), "+79161234567");
    EXPECT_EQ(JsonNumber("+79161234567", true), "+79161234567");
    EXPECT_EQ(JsonNumber("9161234567", false), "9161234567");
    // An empty number stays empty even when marked international, so no lone "+" gets out.
    EXPECT_EQ(JsonNumber("", true), "");
}

// The offset is the zone's at that date: daylight saving time included.
TEST(JsonTimes, LocalTimesCarryTheOffsetOfTheirDate) {
    const char* before = std::getenv("TZ");
    // Copied before the first setenv, because the pointer from getenv may not stay valid once the
    // variable changes.
    const std::string saved = before != nullptr ? before : "";
    setenv("TZ", "Europe/Berlin", 1);
    // The C library takes up the new TZ here; needed after every change of the variable.
    tzset();
    EXPECT_EQ(JsonTime(EncodeDateTime({2027, 1, 4, 16, 5, 4, 0})), "2027-01-04T16:05:04+01:00");
    // Milliseconds are written only when they are not zero: 250 gives ".250", while the January
    // time above has no fraction.
    EXPECT_EQ(JsonTime(EncodeDateTime({2027, 7, 4, 16, 5, 4, 250})), "2027-07-04T16:05:04.250+02:00");
    setenv("TZ", "America/St_Johns", 1);
    tzset();
    // An offset that is negative and not a whole number of hours: both the sign and the 30 minutes
    // must survive.
    EXPECT_EQ(JsonTime(EncodeDateTime({2027, 1, 4, 0, 0, 0, 0})), "2027-01-04T00:00:00-03:30");
    EXPECT_TRUE(JsonTime(std::nullopt).is_null());
    EXPECT_TRUE(JsonTime(0.0).is_null());
    EXPECT_EQ(JsonStartTime("2027.01.04 16:05:04"), "2027-01-04T16:05:04-03:30");
    // Text that does not parse as a start time is passed on unchanged; only empty text becomes
    // null.
    EXPECT_EQ(JsonStartTime("вчера"), "вчера");
    EXPECT_TRUE(JsonStartTime("").is_null());
    // The pointer is only compared with null here, to tell a variable that was unset from one that
    // was set but empty.
    if (before != nullptr)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace
} // namespace vexlor
