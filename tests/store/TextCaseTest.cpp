/*
 * Runs one table of inputs through both UpperCase and the SQL upper() of a Database, so that
 * folding in the program and in a query cannot drift apart unnoticed. Separate tests cover
 * comparison ignoring case and NULL.
 */
#include "store/TextCase.h"

#include "store/Database.h"

#include <gtest/gtest.h>

namespace vexlor {
namespace {

struct CaseFold {
    const char* text;
    const char* upper;
};

class UpperCaseTest : public ::testing::TestWithParam<CaseFold> {};

TEST_P(UpperCaseTest, FoldsLikeTheCodePage) {
    EXPECT_EQ(UpperCase(GetParam().text), GetParam().upper);
}

TEST_P(UpperCaseTest, DatabaseUpperAgrees) {
    Database db(":memory:");
    // SQLite's built-in upper() folds only ASCII by default, so the Cyrillic cases pass only when
    // Database supplies its own folding.
    auto select = db.Prepare("SELECT upper(:prmStr)");
    select.BindText("prmStr", GetParam().text);
    ASSERT_TRUE(select.Step());
    EXPECT_EQ(select.TextAt(0), GetParam().upper);
}

INSTANTIATE_TEST_SUITE_P(
    Letters, UpperCaseTest,
    ::testing::Values(CaseFold{"", ""}, CaseFold{"abc xyz 09;[]", "ABC XYZ 09;[]"},
                      CaseFold{"абвгдеёжзийклмнопрстуфхцчшщъыьэюя", "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"},
                      CaseFold{"ђѓєѕіїјљњћќўџґ", "ЂЃЄЅІЇЈЉЊЋЌЎЏҐ"}, CaseFold{"Список Мой", "СПИСОК МОЙ"},
                      CaseFold{"àéß№", "àéß№"},                     // not letters of the code page: kept
                      CaseFold{"a\xD0\xff\xC3", "A\xD0\xff\xC3"})); // broken UTF-8 passes unchanged

TEST(TextCaseTest, SameTextIgnoringCase) {
    EXPECT_TRUE(SameTextIgnoringCase("Клиенты", "кЛИЕНТЫ"));
    EXPECT_FALSE(SameTextIgnoringCase("Клиенты", "Клиенты "));
    // The upper case of ё is Ё, not Е, so the two letters stay different.
    EXPECT_FALSE(SameTextIgnoringCase("ё", "е"));
}

// NULL must not turn into an empty string.
TEST(TextCaseTest, UpperOfNullIsNull) {
    Database db(":memory:");
    auto select = db.Prepare("SELECT upper(NULL)");
    ASSERT_TRUE(select.Step());
    EXPECT_TRUE(select.IsNullAt(0));
}

} // namespace
} // namespace vexlor
