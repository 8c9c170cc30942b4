/*
 * Runs one parameterised test over tables of typed numbers, checking both whether a number is
 * accepted and which form is stored. Each input is normalised twice, with the trunk-8 option on
 * and off, while acceptance is tested once because it does not depend on the option. The tables go
 * from plain digits through the trunk prefix and separators to refused input, so a change of the
 * rule should come with a case in the table it affects.
 */
#include "lists/NumberRule.h"

#include "support/Escaped.h"

#include <gtest/gtest.h>
#include <ostream>

namespace vexlor {
namespace {

// One input with its expected results. The two expected forms must be both empty or both filled,
// since the option changes the leading digit of a number but not whether it is accepted.
struct NumberCase {
    // The raw cell text, with the blanks, separators and brackets that the operator may have
    // typed.
    const char* text;
    // The stored form with the trunk-8 option on and off; empty when the number is refused.
    const char* trunkEightOn;
    const char* trunkEightOff;
};

// Names the case in test listings.
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << test::Escaped(c.text);
}

class NumberRuleTest : public ::testing::TestWithParam<NumberCase> {};

// A refusal gives no value and is turned into "" to match the table. This is unambiguous because
// an accepted number has at least one digit, so its stored form is not empty. For "8 916 123 45
// 67" the test expects acceptance, then 79161234567 with the option on and 89161234567 with it
// off.
TEST_P(NumberRuleTest, OptionalPlusThenOneToTwentyDigitsWithSeparatorsBetween) {
    const NumberCase& c = GetParam();
    const std::string on = c.trunkEightOn;
    const std::string off = c.trunkEightOff;
    EXPECT_EQ(IsValidListNumber(c.text), !on.empty());
    EXPECT_EQ(NormalisedListNumber(c.text, NumberOptions{true}).value_or(""), on);
    EXPECT_EQ(NormalisedListNumber(c.text, NumberOptions{false}).value_or(""), off);
}

// Spaces and tabs around the number are dropped, and a leading plus is kept but not counted as a
// digit: "+12345678901234567890" still has the permitted 20. Numbers have to be handled as text,
// because the longest ones do not fit an integer type.
INSTANTIATE_TEST_SUITE_P(
    Plain, NumberRuleTest,
    ::testing::Values(NumberCase{"+79001234567", "+79001234567", "+79001234567"}, NumberCase{"0", "0", "0"},
                      NumberCase{"+1", "+1", "+1"}, NumberCase{"   +7900", "+7900", "+7900"},
                      NumberCase{"7900 ", "7900", "7900"}, NumberCase{"\t7900\t", "7900", "7900"},
                      NumberCase{" \t+79001234567 \t ", "+79001234567", "+79001234567"},
                      NumberCase{"12345678901234567890", "12345678901234567890", "12345678901234567890"},
                      NumberCase{"+12345678901234567890", "+12345678901234567890", "+12345678901234567890"},
                      // beyond 64 bits, still a number of 20 digits
                      NumberCase{"99999999999999999999", "99999999999999999999", "99999999999999999999"}));

// The domestic trunk prefix: only 11 digits starting with 8 are a Russian number.
INSTANTIATE_TEST_SUITE_P(TrunkEight, NumberRuleTest,
                         ::testing::Values(NumberCase{"89161234567", "79161234567", "89161234567"},
                                           NumberCase{"8 916 123 45 67", "79161234567", "89161234567"},
                                           NumberCase{"8 (916) 123-45-67", "79161234567", "89161234567"},
                                           NumberCase{"8(916)123-45-67", "79161234567", "89161234567"},
                                           NumberCase{"+89161234567", "+79161234567", "+89161234567"},
                                           NumberCase{"8916123456", "8916123456", "8916123456"},
                                           NumberCase{"891612345678", "891612345678", "891612345678"},
                                           NumberCase{"8123", "8123", "8123"},
                                           NumberCase{"79161234567", "79161234567", "79161234567"}));

// Separators are removed before the trunk rule looks at the number: "8-(916)-123-45-67" becomes
// 89161234567, which has 11 digits and starts with 8, so the option turns it into 79161234567.
// Several spaces may stand together, a hyphen may touch a bracket, and a bracket may open the
// number or follow the plus directly.
INSTANTIATE_TEST_SUITE_P(Separators, NumberRuleTest,
                         ::testing::Values(NumberCase{"+7 (916) 123-45-67", "+79161234567", "+79161234567"},
                                           NumberCase{"+7(916)1234567", "+79161234567", "+79161234567"},
                                           NumberCase{"+(7916) 123 45 67", "+79161234567", "+79161234567"},
                                           NumberCase{"(916)1234567", "9161234567", "9161234567"},
                                           NumberCase{"7900 123 45 67", "79001234567", "79001234567"},
                                           NumberCase{"7900  123", "7900123", "7900123"},
                                           NumberCase{"900-123", "900123", "900123"},
                                           NumberCase{"916.123.45.67", "9161234567", "9161234567"},
                                           NumberCase{"7 (916)-123", "7916123", "7916123"},
                                           NumberCase{"8-(916)-123-45-67", "79161234567", "89161234567"},
                                           NumberCase{" 7 900 ", "7900", "7900"},
                                           // the digits count without the separators
                                           NumberCase{"1234-5678-9012-3456-7890", "12345678901234567890",
                                                      "12345678901234567890"}));

// Many cases are one step away from an accepted form: "(916)1234567" passes but "(916)" has no
// digit outside the brackets, and a tab is trimmed at the ends but refused between digits. Unlike
// a list name, a number with a carriage return at its end is refused. Only ASCII digits count, so
// Arabic-Indic digits fail. The string with the no-break space is split in two because a hex
// escape in C++ takes in all hex digits after it, and "7900" would become part of it.
INSTANTIATE_TEST_SUITE_P(
    Refused, NumberRuleTest,
    ::testing::Values(NumberCase{"123456789012345678901", "", ""},
                      NumberCase{"1234-5678-9012-3456-78901", "", ""}, NumberCase{"", "", ""},
                      NumberCase{" ", "", ""}, NumberCase{"\t", "", ""}, NumberCase{"+", "", ""},
                      NumberCase{" + ", "", ""}, NumberCase{"+ 7900", "", ""}, NumberCase{"-5", "", ""},
                      NumberCase{"$ABC", "", ""}, NumberCase{"$1F", "", ""}, NumberCase{"0x1F", "", ""},
                      NumberCase{"x1a", "", ""}, NumberCase{"79OO", "", ""}, NumberCase{"+-7", "", ""},
                      NumberCase{"++7", "", ""}, NumberCase{"7+", "", ""}, NumberCase{"1e5", "", ""},
                      NumberCase{"\xC2\xA0"
                                 "7900",
                                 "", ""},
                      NumberCase{"7900\r", "", ""}, NumberCase{"٣١٢", "", ""},
                      // separators only between digits, brackets in one closed pair around digits
                      NumberCase{"7900-", "", ""}, NumberCase{"7900.", "", ""}, NumberCase{".7900", "", ""},
                      NumberCase{"7--900", "", ""}, NumberCase{"7-.900", "", ""},
                      NumberCase{"7 -900", "", ""}, NumberCase{"7- 900", "", ""},
                      NumberCase{"()7900", "", ""}, NumberCase{"(916", "", ""}, NumberCase{"916)123", "", ""},
                      NumberCase{"(916)(123)", "", ""}, NumberCase{"((916))", "", ""},
                      NumberCase{"( 916)123", "", ""}, NumberCase{"(916 )123", "", ""},
                      NumberCase{"(916)", "", ""}, NumberCase{"7\t900", "", ""}, NumberCase{"7/900", "", ""},
                      NumberCase{"7900;", "", ""}, NumberCase{"-", "", ""}, NumberCase{"()", "", ""}));

} // namespace
} // namespace vexlor
