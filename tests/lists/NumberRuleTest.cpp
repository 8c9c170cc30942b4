#include "lists/NumberRule.h"

#include "support/Escaped.h"

#include <gtest/gtest.h>
#include <ostream>

namespace vexlor {
namespace {

struct NumberCase {
    const char* text;
    bool valid;
};

// Names the case in test listings.
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << test::Escaped(c.text);
}

class NumberRuleTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberRuleTest, OptionalPlusThenOneToTwentyDigits) {
    EXPECT_EQ(IsValidListNumber(GetParam().text), GetParam().valid) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Cells, NumberRuleTest,
    ::testing::Values(NumberCase{"+79001234567", true}, NumberCase{"89001234567", true},
                      NumberCase{"0", true}, NumberCase{"+1", true}, NumberCase{"   +7900", true},
                      NumberCase{"7900 ", true}, NumberCase{"\t7900\t", true},
                      NumberCase{" \t+79001234567 \t ", true}, NumberCase{"12345678901234567890", true},
                      NumberCase{"+12345678901234567890", true},
                      NumberCase{"99999999999999999999", true}, // beyond 64 bits, still a number of 20 digits
                      NumberCase{"123456789012345678901", false}, NumberCase{"", false},
                      NumberCase{" ", false}, NumberCase{"\t", false}, NumberCase{"+", false},
                      NumberCase{" + ", false}, NumberCase{"+ 7900", false}, NumberCase{"-5", false},
                      NumberCase{"$ABC", false}, NumberCase{"$1F", false}, NumberCase{"0x1F", false},
                      NumberCase{"x1a", false}, NumberCase{"7900 123 45 67", false},
                      NumberCase{"79OO", false}, NumberCase{"+-7", false}, NumberCase{"++7", false},
                      NumberCase{"7+", false}, NumberCase{"1e5", false},
                      NumberCase{"\xC2\xA0"
                                 "7900",
                                 false},
                      NumberCase{"7900\r", false}, NumberCase{"٣١٢", false},
                      NumberCase{"(900)1234567", false}, NumberCase{"900-123", false}));

} // namespace
} // namespace vexlor
