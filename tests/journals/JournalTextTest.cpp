#include "journals/JournalText.h"

#include <gtest/gtest.h>

namespace vexlor {
namespace {

TEST(StartTimeForDisplayTest, ReordersOnlyNineteenCharacters) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"2016.05.12 17:30:00", "12.05.2016 17:30:00"},
        {"2016.05.12 17:30", "2016.05.12 17:30"},
        {"", ""},
        {"2016.05.12 17:30:000", "2016.05.12 17:30:000"},
        // Nineteen characters, some of them two bytes long: still reordered by character.
        {"абвг.де.жз ий:кл:мн", "жз.де.абвг ий:кл:мн"},
    };
    for (const auto& [stored, shown] : cases)
        EXPECT_EQ(StartTimeForDisplay(stored), shown) << stored;
}

TEST(JournalTimeTextTest, EmptyAndZero) {
    const TDateTime t = EncodeDateTime({2016, 5, 12, 17, 30, 1, 0});
    EXPECT_EQ(JournalTimeText(t), "12.05.2016 17:30:01");
    EXPECT_EQ(JournalTimeText(std::nullopt), "");
    EXPECT_EQ(JournalTimeText(0.0), "30.12.1899 00:00:00");
    EXPECT_EQ(JournalTimeTextOrEmpty(0.0), "");
    EXPECT_EQ(JournalTimeTextOrEmpty(std::nullopt), "");
    EXPECT_EQ(JournalTimeTextOrEmpty(t), "12.05.2016 17:30:01");
}

TEST(FilterValueListsTest, KeepsUntrimmedValuesByTheirTrimmedText) {
    EXPECT_EQ(KeepNonBlank({"", "  ", "\t", " a ", "b"}), (std::vector<std::string>{" a ", "b"}));
    EXPECT_EQ(KeepImeis({"12345678901234", " 123456789012345 ", "                 ", "123456789012345"}),
              (std::vector<std::string>{" 123456789012345 ", "123456789012345"}));
}

TEST(TrimBlanksTest, ControlCharactersAndSpaces) {
    EXPECT_EQ(TrimBlanks("\r\n a b \t"), "a b");
    EXPECT_EQ(TrimBlanks("   "), "");
    EXPECT_EQ(CharacterCount("Успех"), 5u);
}

} // namespace
} // namespace vexlor

namespace vexlor {
namespace {

TEST(StoredTimeToDisplayTest, SameTextAsThroughTheNumber) {
    const std::vector<std::string> stored = {"2016-05-12 17:30:01.999", "1899-12-30 00:00:00.000",
                                             "2016-05-12 17:30:01", "9999-12-31 23:59:59.000"};
    for (const auto& text : stored) {
        TDateTime value = 0;
        ASSERT_TRUE(ParseIsoDateTime(text, value)) << text;
        std::string shown;
        ASSERT_TRUE(StoredTimeToDisplay(text, shown)) << text;
        EXPECT_EQ(shown, FormatDisplayDateTime(value)) << text;
    }
    std::string shown;
    for (const std::string other :
         {"12.05.2016 17:30:01", "2016-05-12", "2016-05-12T17:30:01", "2016-5-12 17:30:01.000"})
        EXPECT_FALSE(StoredTimeToDisplay(other, shown)) << other;
}

} // namespace
} // namespace vexlor
