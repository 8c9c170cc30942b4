#include "journals/ReceivedLogFilter.h"
#include "journals/SendLogFilter.h"

#include <functional>
#include <gtest/gtest.h>

namespace vexlor {
namespace {

// Functions, not constants: the date-time helpers must not run during static initialisation.
TDateTime May12() {
    return EncodeDateTime({2016, 5, 12, 17, 30, 0, 0});
}
// The bound expected for a "to" time of May12: the condition is "less than the next second", so
// the whole second 17:30:00 is included.
TDateTime May12Plus1s() {
    return EncodeDateTime({2016, 5, 12, 17, 30, 1, 0});
}

// A filter change with the condition it must produce. The params are listed in the order they are
// bound, strings before times as the fields come.
struct SendWhereCase {
    const char* name;
    std::function<void(SendLogFilter&)> set;
    std::string text;
    std::vector<SqlParam> params;
};

// Test listings show the case by its name.
void PrintTo(const SendWhereCase& c, std::ostream* os) {
    *os << c.name;
}

// Needs no SetUp, since the condition depends on the filter alone.
class SendWhereTest : public ::testing::TestWithParam<SendWhereCase> {};

// Starts from a default filter, so fields the case does not set must add neither text nor a
// parameter.
TEST_P(SendWhereTest, ConditionTextAndBoundValues) {
    SendLogFilter filter;
    GetParam().set(filter);
    const SqlWhere where = BuildSendWhere(filter);
    EXPECT_EQ(where.text, GetParam().text);
    EXPECT_EQ(where.params, GetParam().params);
}

// A percent sign or an underscore in Number turns equality into "like". Blanks alone count as
// unset, yet a value with other characters is bound untrimmed, as " it's " shows. Times are
// counted in days: 0.4 / 86400 is 0.4 of a second and is dropped, while 0.75 has no whole day and
// means unset. Status classes are joined with "or" inside parentheses, because "and" binds tighter
// and would otherwise split them from the other conditions. Choosing every status or both results
// restricts nothing, so no condition is written.
INSTANTIATE_TEST_SUITE_P(
    Conditions, SendWhereTest,
    ::testing::Values(
        SendWhereCase{"Empty", [](SendLogFilter&) {}, "", {}},
        SendWhereCase{"NumberEquality",
                      [](SendLogFilter& f) { f.Number = "79161234567"; },
                      "Number=:prmStr",
                      {{"prmStr", std::string("79161234567")}}},
        SendWhereCase{"NumberPercentIsLike",
                      [](SendLogFilter& f) { f.Number = "7916%"; },
                      "Number like :prmStr",
                      {{"prmStr", std::string("7916%")}}},
        SendWhereCase{"NumberUnderscoreIsLike",
                      [](SendLogFilter& f) { f.Number = "7_16"; },
                      "Number like :prmStr",
                      {{"prmStr", std::string("7_16")}}},
        SendWhereCase{"BlankNumberNoCondition", [](SendLogFilter& f) { f.Number = "   "; }, "", {}},
        SendWhereCase{"UntrimmedValueUsed",
                      [](SendLogFilter& f) { f.TextSMS = " it's "; },
                      "TextSMS=:prmStr",
                      {{"prmStr", std::string(" it's ")}}},
        SendWhereCase{"OneName",
                      [](SendLogFilter& f) { f.Names = {"Клиенты"}; },
                      "Name=:prmStr",
                      {{"prmStr", std::string("Клиенты")}}},
        SendWhereCase{"SeveralStartTimesInOrder",
                      [](SendLogFilter& f) {
                          // The later time is given first, so the expectation shows that the
                          // values keep the order of the list and are not sorted. The first
                          // parameter has no number and the second ends in 2.
                          f.StartTimes = {"2016.05.12 10:00:00", "2016.05.11 09:00:00"};
                      },
                      "StartTime in (:prmStr, :prmStr2)",
                      {{"prmStr", std::string("2016.05.12 10:00:00")},
                       {"prmStr2", std::string("2016.05.11 09:00:00")}}},
        SendWhereCase{"SendToIncludesItsWholeSecond",
                      [](SendLogFilter& f) { f.SendTo = May12(); },
                      "SendTime<:prmDT",
                      {{"prmDT", May12Plus1s()}}},
        SendWhereCase{"FractionOfASecondDropped",
                      [](SendLogFilter& f) { f.SendFrom = May12() + 0.4 / 86400; },
                      "SendTime>=:prmDT",
                      {{"prmDT", May12()}}},
        SendWhereCase{"TimeWithZeroDayIsUnset", [](SendLogFilter& f) { f.DeliveryFrom = 0.75; }, "", {}},
        SendWhereCase{"DeliveredOrNoReport",
                      [](SendLogFilter& f) { f.StatusSet = kStatusDelivered | kStatusNoReport; },
                      "(StatusSC>=0 and StatusSC<=31 or StatusSC is null)",
                      {}},
        SendWhereCase{"DeliveredOrFailed",
                      [](SendLogFilter& f) { f.StatusSet = kStatusDelivered | kStatusFailed; },
                      "(StatusSC>=0 and StatusSC<=31 or StatusSC>=64 and StatusSC<=127)",
                      {}},
        SendWhereCase{"TemporaryOnly",
                      [](SendLogFilter& f) { f.StatusSet = kStatusTemporary; },
                      "(StatusSC>=32 and StatusSC<=63)",
                      {}},
        SendWhereCase{"AllStatusesNoCondition", [](SendLogFilter& f) { f.StatusSet = 15; }, "", {}},
        SendWhereCase{"BothResultsNoCondition", [](SendLogFilter& f) { f.SendResultSet = 3; }, "", {}},
        SendWhereCase{
            "ErrorsOnly", [](SendLogFilter& f) { f.SendResultSet = kSendError; }, "SendResultOK=0", {}},
        SendWhereCase{"AllPartsInOrder",
                      [](SendLogFilter& f) {
                          // Sets every field at once to fix the order of the parts. String and
                          // time parameters are numbered separately, and each count runs on across
                          // fields: the two IMEIs get prmStr5 and prmStr6 because four strings
                          // precede them, while the first time still starts at prmDT.
                          f.Number = "7%";
                          f.TextSMS = "a";
                          f.Names = {"n"};
                          f.StartTimes = {"s"};
                          f.IMEIs = {"i1", "i2"};
                          f.SendFrom = May12();
                          // The same time at both ends makes a window one second long: from
                          // 17:30:00 inclusive up to 17:30:01 exclusive.
                          f.SendTo = May12();
                          f.DeliveryFrom = May12();
                          f.DeliveryTo = May12();
                          // Status and result add no parameters; their numbers are written
                          // straight into the condition.
                          f.StatusSet = kStatusFailed;
                          f.SendResultSet = kSendSuccess;
                      },
                      "Number like :prmStr and TextSMS=:prmStr2 and Name=:prmStr3 and StartTime=:prmStr4 and "
                      "IMEI in (:prmStr5, :prmStr6) and SendTime>=:prmDT and SendTime<:prmDT2 and "
                      "ReceiveTimeClient>=:prmDT3 and ReceiveTimeClient<:prmDT4 and "
                      "(StatusSC>=64 and StatusSC<=127) and SendResultOK=1",
                      {{"prmStr", std::string("7%")},
                       {"prmStr2", std::string("a")},
                       {"prmStr3", std::string("n")},
                       {"prmStr4", std::string("s")},
                       {"prmStr5", std::string("i1")},
                       {"prmStr6", std::string("i2")},
                       {"prmDT", May12()},
                       {"prmDT2", May12Plus1s()},
                       {"prmDT3", May12()},
                       {"prmDT4", May12Plus1s()}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The same arrangement as SendWhereCase, for the filter of received messages.
struct ReceivedWhereCase {
    const char* name;
    std::function<void(ReceivedLogFilter&)> set;
    std::string text;
    std::vector<SqlParam> params;
};

// Test listings show the case by its name.
void PrintTo(const ReceivedWhereCase& c, std::ostream* os) {
    *os << c.name;
}

class ReceivedWhereTest : public ::testing::TestWithParam<ReceivedWhereCase> {};

// Repeats the send check with BuildReceivedWhere, again from a default filter.
TEST_P(ReceivedWhereTest, ConditionTextAndBoundValues) {
    ReceivedLogFilter filter;
    GetParam().set(filter);
    const SqlWhere where = BuildReceivedWhere(filter);
    EXPECT_EQ(where.text, GetParam().text);
    EXPECT_EQ(where.params, GetParam().params);
}

// Unlike the send filter, the message text is compared with "like" even when it has no wildcard,
// as "Привет" shows. Number and SCA do not follow that rule: the underscore in "7_" gives "like",
// and "s" gives equality. Text of only a space and a tab counts as blank.
INSTANTIATE_TEST_SUITE_P(
    Conditions, ReceivedWhereTest,
    ::testing::Values(
        ReceivedWhereCase{"Empty", [](ReceivedLogFilter&) {}, "", {}},
        ReceivedWhereCase{"ScaEquality",
                          [](ReceivedLogFilter& f) { f.SCA = "79168999100"; },
                          "SCA=:prmStr",
                          {{"prmStr", std::string("79168999100")}}},
        ReceivedWhereCase{"TextAlwaysLike",
                          [](ReceivedLogFilter& f) { f.TextSMS = "Привет"; },
                          "TextSMS like :prmStr",
                          {{"prmStr", std::string("Привет")}}},
        ReceivedWhereCase{"BlankTextNoCondition", [](ReceivedLogFilter& f) { f.TextSMS = " \t"; }, "", {}},
        ReceivedWhereCase{
            "AllPartsInOrder",
            [](ReceivedLogFilter& f) {
                f.Number = "7_";
                f.SCA = "s";
                f.TextSMS = "%x%";
                f.StartTimes = {"a", "b"};
                f.IMEIs = {"i"};
                // The two pairs of times belong to different columns, ReceiveTimeClient and
                // ReceiveTimeSC. Both upper bounds move on by one second, so prmDT2 and prmDT4 are
                // 17:30:01.
                f.ReceivedFrom = May12();
                f.ReceivedTo = May12();
                f.SCFrom = May12();
                f.SCTo = May12();
            },
            "Number like :prmStr and SCA=:prmStr2 and TextSMS like :prmStr3 and "
            "StartTime in (:prmStr4, :prmStr5) and IMEI=:prmStr6 and ReceiveTimeClient>=:prmDT and "
            "ReceiveTimeClient<:prmDT2 and ReceiveTimeSC>=:prmDT3 and ReceiveTimeSC<:prmDT4",
            {{"prmStr", std::string("7_")},
             {"prmStr2", std::string("s")},
             {"prmStr3", std::string("%x%")},
             {"prmStr4", std::string("a")},
             {"prmStr5", std::string("b")},
             {"prmStr6", std::string("i")},
             {"prmDT", May12()},
             {"prmDT2", May12Plus1s()},
             {"prmDT3", May12()},
             {"prmDT4", May12Plus1s()}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResetFilterTest, EmptiesEveryField) {
    // Every value differs from its default, so a field that ResetFilter misses makes the
    // comparison fail. A field added to the filter needs a value here as well; left at its default
    // it would compare equal even if it were never reset.
    SendLogFilter send{"1", "2", {"3"}, {"4"}, {"5"}, 1, 2, 3, 4, 5, 1};
    ResetFilter(send);
    EXPECT_EQ(send, SendLogFilter{});
    ReceivedLogFilter received{"1", "2", "3", {"4"}, {"5"}, 1, 2, 3, 4};
    ResetFilter(received);
    EXPECT_EQ(received, ReceivedLogFilter{});
}

// A mailing through several modems: the whole IMEIs once each, in their order; none whole: no change.
TEST(SelectMailingRunTest, SeveralModemsKeepTheirWholeImeis) {
    SendLogFilter previous;
    previous.Number = "7916";
    SendLogFilter filter = previous;
    SelectMailingRun(filter,
                     std::vector<std::string>{"351234567890123", "", "35123456789012", " 359876543210987",
                                              "351234567890123"},
                     May12());
    SendLogFilter expected;
    expected.StartTimes = {"2016.05.12 17:30:00"};
    expected.IMEIs = {"351234567890123", "359876543210987"};
    EXPECT_EQ(filter, expected);

    filter = previous;
    SelectMailingRun(filter, std::vector<std::string>{"", "35123456789012"}, May12());
    EXPECT_EQ(filter, previous);
}

// A run is identified by its start time and gateway IMEI together. If either is unusable the
// filter must stay exactly as it was; otherwise it is replaced as a whole, not merged.
TEST(SelectMailingRunTest, OnlyWithStartTimeAndFullImei) {
    SendLogFilter previous;
    // Gives the earlier filter something to lose: it must vanish when a run is selected and
    // survive when none is.
    previous.Number = "7916";
    struct Case {
        std::string imei;
        TDateTime start;
        bool replaced;
    };
    // In the first case the blanks around the 15 digits are trimmed before the length counts. The
    // second is one character short, and the third has a full IMEI but a zero start time, which
    // means no time.
    const std::vector<Case> cases = {
        {" 351234567890123 ", May12(), true},
        {"35123456789012", May12(), false}, // 14 characters
        {"351234567890123", 0, false},
    };
    for (const auto& c : cases) {
        // Each case works on its own copy, so a replaced filter does not carry over into the next
        // case.
        SendLogFilter filter = previous;
        SelectMailingRun(filter, c.imei, c.start);
        if (c.replaced) {
            // Built from an empty filter, so the earlier number 7916 must be gone. The start time
            // is expected as text, in the form the journal's list of start times uses.
            SendLogFilter expected;
            expected.StartTimes = {"2016.05.12 17:30:00"};
            expected.IMEIs = {"351234567890123"};
            EXPECT_EQ(filter, expected) << c.imei;
        } else {
            EXPECT_EQ(filter, previous) << c.imei;
        }
    }
}

} // namespace
} // namespace vexlor
