#include "base/FillIn.h"

#include <gtest/gtest.h>
#include <string>

namespace vexlor {
namespace {

struct FillInCase {
    const char* pattern;
    std::string expected;
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const FillInCase& c, std::ostream* out) {
    *out << c.pattern;
}

// Each case fills its pattern with the values "A", 42 and "%s%d": what printf would give for matching
// markers, and no crash, truncation or second expansion otherwise.
class FillInTest : public ::testing::TestWithParam<FillInCase> {};

TEST_P(FillInTest, MarkersTakeTheValuesInOrder) {
    EXPECT_EQ(FillIn(GetParam().pattern, {"A", 42, "%s%d"}), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, FillInTest,
    ::testing::Values(FillInCase{"%s, %d и %s", "A, 42 и %s%d"},  // a value's own markers stay text
                      FillInCase{"нет маркеров", "нет маркеров"}, // the values left over are dropped
                      FillInCase{"", ""},
                      FillInCase{"%s-%s-%s-%s-%s", "A-42-%s%d-%s-%s"}, // markers left over stay as written
                      FillInCase{"уровень (%d%%)", "уровень (A%)"},
                      FillInCase{"%%s и %%d", "%s и %d"}, // an escaped percent sign is no marker
                      FillInCase{"100% и %x%", "100% и %x%"}, FillInCase{"%s%s%s", "A42%s%d"},
                      FillInCase{"в конце %", "в конце %"}));

TEST(FillInTest, LongValuesAreNotCut) {
    std::string name;
    for (int i = 0; i < 3000; ++i)
        name += "ж";
    EXPECT_EQ(FillIn("Список \"%s\".", {name}), "Список \"" + name + "\".");
}

TEST(FillInTest, WithoutValuesThePatternStaysAsWritten) {
    EXPECT_EQ(FillIn("%s и %d", {}), "%s и %d");
}

TEST(FillInTest, NegativeAndWideNumbers) {
    EXPECT_EQ(FillIn("%d %d %d", {-7, 4294967295u, static_cast<long long>(-9000000000)}),
              "-7 4294967295 -9000000000");
}

struct FitsCase {
    const char* text;
    const char* pattern;
    bool fits;
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const FitsCase& c, std::ostream* out) {
    *out << '"' << c.text << "\" against \"" << c.pattern << '"';
}

class FitsPatternTest : public ::testing::TestWithParam<FitsCase> {};

TEST_P(FitsPatternTest, TextIsThePatternFilledIn) {
    EXPECT_EQ(FitsPattern(GetParam().text, GetParam().pattern), GetParam().fits)
        << GetParam().text << " / " << GetParam().pattern;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, FitsPatternTest,
    ::testing::Values(FitsCase{"Номера 1, 2 неизвестны.", "Номера %s неизвестны.", true},
                      FitsCase{"Номера  неизвестны.", "Номера %s неизвестны.", true}, // an empty value
                      FitsCase{"Номера 1 известны.", "Номера %s неизвестны.", false},
                      FitsCase{"Числа 1 неизвестны.", "Номера %s неизвестны.", false},
                      FitsCase{"Номера неизвестны.", "Номера %s неизвестны.", false}, // pieces overlap
                      FitsCase{"a-b-c", "%s-%s-%s", true}, FitsCase{"a-b", "%s-%s-%s", false},
                      FitsCase{"x--y", "x-%s-y", true}, FitsCase{"50% (3)", "%d%% (%d)", true},
                      FitsCase{"без маркеров", "без маркеров", true},
                      FitsCase{"без маркеров.", "без маркеров", false}, FitsCase{"", "%s", true}));

TEST(FitsPatternTest, FilledInTextAlwaysFits) {
    const char* pattern = "Номера %s: %d из %s, 100%%.";
    EXPECT_TRUE(FitsPattern(FillIn(pattern, {"%s: ", 3, ""}), pattern));
}

} // namespace
} // namespace vexlor
