/*
 * Follows one optional delivery status number through the functions that give its class, display
 * text, CSV text, row colour and pending flag. A table of cases feeds one parameterized test,
 * which asks each function about the same status, so their answers are checked together. A
 * separate test covers the text of the send result and its extra code.
 */
#include "journals/DeliveryStatus.h"

#include "journals/SendJournal.h"

#include <gtest/gtest.h>

namespace vexlor {
namespace {

struct StatusCase {
    std::optional<int> status;
    DeliveryClass deliveryClass;
    const char* display;
    // Differs from the display text for the two error classes: 32 is shown as "Временная ошибка
    // (32)" but exported without the number. An unknown code keeps its number in both.
    const char* csv;
    std::uint32_t colour;
    // Expected for a successful send only; after a failed send the test expects false whatever the
    // status.
    bool pendingWhenSent;
};

// Test listings show the status value.
void PrintTo(const StatusCase& c, std::ostream* os) {
    if (c.status)
        *os << *c.status;
    else
        *os << "null";
}

class DeliveryStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(DeliveryStatusTest, ClassTextsColourAndPending) {
    const StatusCase& c = GetParam();
    EXPECT_EQ(ClassifyStatus(c.status), c.deliveryClass);
    EXPECT_EQ(StatusDisplayText(c.status), c.display);
    EXPECT_EQ(StatusCsvText(c.status), c.csv);
    EXPECT_EQ(StatusRowColour(c.status), c.colour);
    EXPECT_EQ(IsPendingRecord(true, c.status), c.pendingWhenSent);
    EXPECT_FALSE(IsPendingRecord(false, c.status)) << "a failed send never waits for a report";
}

// The ranges are tried at both ends: 0 to 31 delivered, 32 to 63 temporary, 64 to 127 failed, and
// 128, 200 and -1 unknown. Only a missing report and a temporary error leave a sent record
// pending.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, DeliveryStatusTest,
    ::testing::Values(
        StatusCase{std::nullopt, DeliveryClass::NoReport, "Отчет не получен", "Отчет не получен", 0xFFFFFF,
                   true},
        StatusCase{0, DeliveryClass::Delivered, "Доставлено", "Доставлено", 0x9BFF9B, false},
        StatusCase{31, DeliveryClass::Delivered, "Доставлено", "Доставлено", 0x9BFF9B, false},
        StatusCase{32, DeliveryClass::TemporaryError, "Временная ошибка (32)", "Временная ошибка", 0xFFFFAA,
                   true},
        StatusCase{63, DeliveryClass::TemporaryError, "Временная ошибка (63)", "Временная ошибка", 0xFFFFAA,
                   true},
        StatusCase{64, DeliveryClass::Failed, "Не доставлено (64)", "Не доставлено", 0xFFAAAA, false},
        StatusCase{127, DeliveryClass::Failed, "Не доставлено (127)", "Не доставлено", 0xFFAAAA, false},
        StatusCase{128, DeliveryClass::Unknown, "Неизвестный код 128", "Неизвестный код 128", 0xFFFFFF,
                   false},
        StatusCase{200, DeliveryClass::Unknown, "Неизвестный код 200", "Неизвестный код 200", 0xFFFFFF,
                   false},
        StatusCase{-1, DeliveryClass::Unknown, "Неизвестный код -1", "Неизвестный код -1", 0xFFFFFF, false}));

TEST(SendResultTextTest, SuccessAndError) {
    EXPECT_EQ(SendResultText(true), "Успех");
    EXPECT_EQ(SendResultText(false), "Ошибка");
    EXPECT_EQ(SendResultText(false, kFailedSendMR), "Ошибка");
    // The code changes the text of a failed send here, while a success stays "Успех" even with
    // code 7.
    EXPECT_EQ(SendResultText(false, kUnknownResultMR), "Результат неизвестен");
    EXPECT_EQ(SendResultText(true, 7), "Успех");
}

} // namespace
} // namespace vexlor
