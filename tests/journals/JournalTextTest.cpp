/*
 * Checks the functions that turn journal values into text: times, the values offered for filters,
 * messages put together from their parts, and trimmed strings. They are called directly, without a
 * database, for the most part over small tables whose failures name the input. The last test
 * compares two ways from a stored time to the shown one, straight from the text and through the
 * number, which must agree.
 */
#include "journals/JournalText.h"

#include <gtest/gtest.h>

namespace vexlor {
namespace {

TEST(StartTimeForDisplayTest, ReordersOnlyNineteenCharacters) {
    // Exactly nineteen characters are taken as a full time, and year and day change places:
    // 2016.05.12 becomes 12.05.2016. Sixteen or twenty characters come back as they were.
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
    // Zero is a real moment for JournalTimeText, the origin of TDateTime, while
    // JournalTimeTextOrEmpty treats it as no time at all.
    EXPECT_EQ(JournalTimeText(0.0), "30.12.1899 00:00:00");
    EXPECT_EQ(JournalTimeTextOrEmpty(0.0), "");
    EXPECT_EQ(JournalTimeTextOrEmpty(std::nullopt), "");
    EXPECT_EQ(JournalTimeTextOrEmpty(t), "12.05.2016 17:30:01");
}

TEST(FilterValueListsTest, KeepsUntrimmedValuesByTheirTrimmedText) {
    EXPECT_EQ(KeepNonBlank({"", "  ", "\t", " a ", "b"}), (std::vector<std::string>{" a ", "b"}));
    // The trimmed text decides but the original is kept: fifteen digits pass with their padding,
    // while fourteen digits and a run of spaces do not.
    EXPECT_EQ(KeepImeis({"12345678901234", " 123456789012345 ", "                 ", "123456789012345"}),
              (std::vector<std::string>{" 123456789012345 ", "123456789012345"}));
}

struct JoinCase {
    const char* name;
    std::int64_t count;
    std::vector<WaitingPart> parts; // in order of arrival
    std::string text;
};

TEST(JoinWaitingPartsTest, PartsInOrderWithAMarkerForEachMissingOne) {
    // Parts go by number, and those with the same number by arrival. A text already taken for that
    // number isn't added again, even with another in between: a, x, a for part 1 gives "ax".
    // Numbers outside the count still keep their text: parts 3, 0 and 2 of a two-part message give
    // o, the marker for part 1, b and z.
    const std::vector<JoinCase> cases = {
        {"MiddleMissing", 3, {{1, "Текст1"}, {3, "Текст3"}}, "Текст1[часть 2 из 3 не получена]Текст3"},
        {"ArrivedOutOfOrder", 3, {{3, "c"}, {1, "a"}}, "a[часть 2 из 3 не получена]c"},
        {"FirstAndLastMissing",
         4,
         {{3, "c"}, {2, "b"}},
         "[часть 1 из 4 не получена]bc[часть 4 из 4 не получена]"},
        {"NothingMissing", 2, {{2, "b"}, {1, "a"}}, "ab"},
        // Both texts of a part that came again with another one, in order of arrival.
        {"RepeatedWithAnotherText", 3, {{2, "b"}, {1, "a"}, {2, "B"}}, "abB[часть 3 из 3 не получена]"},
        {"RepeatedWithTheSameText", 2, {{1, "a"}, {1, "a"}, {2, "b"}}, "ab"},
        {"RepeatedAroundAnotherText", 2, {{1, "a"}, {1, "x"}, {1, "a"}}, "ax[часть 2 из 2 не получена]"},
        {"NumbersOutsideTheCount", 2, {{3, "z"}, {0, "o"}, {2, "b"}}, "o[часть 1 из 2 не получена]bz"},
        {"TwoDigitNumbers",
         12,
         {{11, "k"}},
         [] {
             std::string text;
             for (int k = 1; k <= 10; ++k)
                 text += "[часть " + std::to_string(k) + " из 12 не получена]";
             return text + "k[часть 12 из 12 не получена]";
         }()},
    };
    for (const JoinCase& c : cases)
        EXPECT_EQ(JoinWaitingParts(c.count, c.parts), c.text) << c.name;
    EXPECT_EQ(MissingPartText(2, 3), "[часть 2 из 3 не получена]");
}

TEST(JoinWaitingPartsTest, AnImpossiblePartCountStopsAtTheHeadersLimit) {
    // Without a limit a damaged count would ask for billions of markers. They stop at 255, the
    // largest number one byte can hold, while the marker still quotes the count as given.
    const std::string text = JoinWaitingParts(4000000000LL, {{1, "a"}});
    EXPECT_TRUE(text.starts_with("a[часть 2 из 4000000000 не получена]")) << text.substr(0, 80);
    EXPECT_TRUE(text.ends_with("[часть 255 из 4000000000 не получена]")) << text.substr(text.size() - 80);
    // A count of zero adds no markers, and the text that did arrive is still shown.
    EXPECT_EQ(JoinWaitingParts(0, {{1, "a"}}), "a");
}

TEST(TrimBlanksTest, ControlCharactersAndSpaces) {
    EXPECT_EQ(TrimBlanks("\r\n a b \t"), "a b");
    EXPECT_EQ(TrimBlanks("   "), "");
    // Five letters, although they take ten bytes in UTF-8.
    EXPECT_EQ(CharacterCount("Успех"), 5u);
}

} // namespace
} // namespace vexlor

namespace vexlor {
namespace {

TEST(StoredTimeToDisplayTest, SameTextAsThroughTheNumber) {
    // The time with .999 would expose rounding up to the next second in only one of the two ways;
    // the others cover the TDateTime origin, a time without milliseconds and the last second of
    // year 9999.
    const std::vector<std::string> stored = {"2016-05-12 17:30:01.999", "1899-12-30 00:00:00.000",
                                             "2016-05-12 17:30:01", "9999-12-31 23:59:59.000"};
    for (const auto& text : stored) {
        TDateTime value = 0;
        ASSERT_TRUE(ParseIsoDateTime(text, value)) << text;
        std::string shown;
        ASSERT_TRUE(StoredTimeToDisplay(text, shown)) << text;
        EXPECT_EQ(shown, FormatDisplayDateTime(value)) << text;
    }
    // The quick way takes one layout only and returns false for the rest: day first, no time, a
    // "T" between date and time, or a month of one digit.
    std::string shown;
    for (const std::string other :
         {"12.05.2016 17:30:01", "2016-05-12", "2016-05-12T17:30:01", "2016-5-12 17:30:01.000"})
        EXPECT_FALSE(StoredTimeToDisplay(other, shown)) << other;
}

} // namespace
} // namespace vexlor
