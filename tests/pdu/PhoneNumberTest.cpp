/*
 * Table-driven checks of two phone number functions: ValidNumber rewrites its argument in place,
 * while PrettyNumber returns the grouped text.
 */
#include "pdu/PhoneNumber.h"

#include <gtest/gtest.h>

namespace vexlor {
namespace {

struct NumberCase {
    std::string input;
    std::string output;
};

// One leading plus goes, and an 8 turns into 7 when exactly 11 characters are left: 8123456789 has
// ten and 812345678901 has twelve, so both stay as they are.
TEST(ValidNumber, DropsThePlusAndTurnsTheTrunkPrefixIntoTheCountryCode) {
    const std::vector<NumberCase> cases = {
        {"+81234567890", "71234567890"},
        {"81234567890", "71234567890"},
        {"+71234567890", "71234567890"},
        {"8123", "8123"},
        {"8123456789", "8123456789"},
        {"812345678901", "812345678901"},
        {"", ""},
        {"+", ""},
        {"12-34", "12-34"},
        {"++81234567890", "+81234567890"},
    };
    for (const auto& c : cases) {
        std::string number = c.input;
        ValidNumber(number);
        EXPECT_EQ(number, c.output) << c.input;
    }
}

// Two pairs are split off from the right, then groups of three: 1234567890123 gives 23, 01, 789,
// 456, 123. Text with letters comes back whole.
TEST(PrettyNumber, GroupsDigitsFromTheRight) {
    const std::vector<NumberCase> cases = {
        {"71234567890", "7-123-456-78-90"},
        {"+71234567890", "+7-123-456-78-90"},
        {"1234567890", "123-456-78-90"},
        {"1234", "12-34"},
        {"123", "1-23"},
        {"12", "12"},
        {"1", "1"},
        {"", ""},
        {"-1", "-1"},
        {"Vexlor", "Vexlor"},
        {"12a34", "12a34"},
        {"99999999999999999999", "99999999999999999999"}, // beyond the 64-bit range
        {"1234567890123", "123-456-789-01-23"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrettyNumber(c.input), c.output) << c.input;
}

} // namespace
} // namespace vexlor
