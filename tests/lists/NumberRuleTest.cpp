#include "lists/NumberRule.h"

#include <gtest/gtest.h>

namespace vexlor {
namespace {

struct NumberCase {
    const char* text;
    bool valid;
};

class NumberRuleTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberRuleTest, ConvertsToA64BitInteger) {
    EXPECT_EQ(IsValidListNumber(GetParam().text), GetParam().valid) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Cells, NumberRuleTest,
    ::testing::Values(
        NumberCase{"+79001234567", true}, NumberCase{"89001234567", true}, NumberCase{"0", true},
        NumberCase{"-5", true}, NumberCase{"   +7900", true}, NumberCase{"$1F", true},
        NumberCase{"$ff", true}, NumberCase{"x1a", true}, NumberCase{"X1A", true}, NumberCase{"0x1A", true},
        NumberCase{"0X7f", true}, NumberCase{"-$10", true}, NumberCase{"9223372036854775807", true},
        NumberCase{"-9223372036854775808", true}, NumberCase{"$FFFFFFFFFFFFFFFF", true},
        NumberCase{"$000000000000000000001", true}, NumberCase{"", false}, NumberCase{" ", false},
        NumberCase{"+", false}, NumberCase{"7900 123 45 67", false}, NumberCase{"7900 ", false},
        NumberCase{"\t7900", false}, NumberCase{"79OO", false}, NumberCase{"+-7", false},
        NumberCase{"9223372036854775808", false}, NumberCase{"-9223372036854775809", false},
        NumberCase{"$", false}, NumberCase{"0x", false}, NumberCase{"$1G", false},
        NumberCase{"$10000000000000000", false}, NumberCase{"1e5", false}, NumberCase{"١٢٣", false}));

} // namespace
} // namespace vexlor
