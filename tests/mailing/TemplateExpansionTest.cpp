/*
 * Checks how placeholders of the form [№n] in a message template are replaced by the values of a
 * number. The table calls the replacement directly with a list of values and fixes its order and
 * its limits. The tests after it take the values from a stored list, where the first cell of a row
 * is the number and the cells after it are the values.
 */
#include "mailing/TemplateExpansion.h"

#include "lists/ListStorage.h"
#include "store/StoreLocation.h"
#include "support/GridBuilder.h"

#include <gtest/gtest.h>

namespace vexlor {
namespace {

struct ExpandCase {
    const char* name;
    std::string tmpl;
    std::vector<std::string> values;
    std::string expected;
};

class ExpandTemplateTest : public ::testing::TestWithParam<ExpandCase> {};

// Columns are replaced one after another, each working on the result so far. With the values [№2]
// and x, [№1] becomes [№2] and then x. With a and [№1], [№2] becomes [№1] after the turn of column
// 1 has passed, so it stays.
TEST_P(ExpandTemplateTest, ReplacesPlaceholdersInColumnOrder) {
    EXPECT_EQ(ExpandTemplate(GetParam().tmpl, GetParam().values), GetParam().expected);
}

// The closing bracket is part of the match, so [№1] leaves [№10] alone. A placeholder without a
// column stays as written, while an empty value removes it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpandTemplateTest,
    ::testing::Values(
        ExpandCase{"Greeting",
                   "Здравствуйте, [№1]! Ваш долг [№2] руб.",
                   {"Иван", "100"},
                   "Здравствуйте, Иван! Ваш долг 100 руб."},
        ExpandCase{"NoValueColumns", "Текст [№1]", {}, "Текст [№1]"},
        ExpandCase{"BeyondTheValues", "[№1] [№3]", {"a", "b"}, "a [№3]"},
        ExpandCase{"EveryOccurrence", "[№1] и [№1]", {"x"}, "x и x"},
        ExpandCase{"ValueBringsALaterPlaceholder", "[№1]", {"[№2]", "x"}, "x"},
        ExpandCase{"ValueBringsAnEarlierPlaceholder", "[№2]", {"a", "[№1]"}, "[№1]"},
        ExpandCase{"ValueContainingItsOwnPlaceholder", "[№1]!", {"<[№1]>"}, "<[№1]>!"},
        ExpandCase{"EmptyValueRemovesThePlaceholder", "a[№1]b", {""}, "ab"},
        ExpandCase{"OneDoesNotMatchTen", "[№10] [№1]",
                   std::vector<std::string>{"one", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "ten one"},
        ExpandCase{"OtherBracketsStay", "[1] [N1] [№ 1] [№01] [№1", {"v"}, "[1] [N1] [№ 1] [№01] [№1"},
        ExpandCase{"ExactLetters", "[№1]", {"ABC"}, "ABC"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TemplateValuesTest, ReadsEachNumbersValuesFromTheStore) {
    Database db = OpenStore(":memory:");
    // Stored first, so that a lookup by row position or in the wrong list would bring up zz.
    const auto other = AddList(db, "other", "");
    WriteListRows(db, other, test::MakeGrid({{"0", "zz", "zz"}}));
    const auto id = AddList(db, "L", "");
    WriteListRows(db, id, test::MakeGrid({{"1", "Иван", "100"}, {"2", "Пётр", ""}}));
    std::vector<std::int64_t> numberIds;
    auto select = db.Prepare("select ID from NumberList where ListID=:prmInt order by ID");
    select.BindInt("prmInt", id);
    while (select.Step())
        numberIds.push_back(select.IntAt(0));
    ASSERT_EQ(numberIds.size(), 2u);

    const TemplateValues values(db, id);
    const std::string tmpl = "[№1]: [№2] руб.";
    EXPECT_EQ(values.ExpandTemplate(tmpl, numberIds[0]), "Иван: 100 руб.");
    // The empty value vanishes and the blanks on both sides of it remain, hence two in a row.
    EXPECT_EQ(values.ExpandTemplate(tmpl, numberIds[1]), "Пётр:  руб.");
    EXPECT_EQ(values.ExpandTemplate(tmpl, numberIds[1] + 100), tmpl) << "a number the list does not have";
}

TEST(TemplateValuesTest, AListWithoutValueColumnsLeavesTheTemplate) {
    Database db = OpenStore(":memory:");
    const auto id = AddList(db, "L", "");
    WriteListRows(db, id, test::MakeGrid({{"1"}}));
    const TemplateValues values(db, id);
    // The list has just been given its single row, so the last insert ID serves as the ID of that
    // number.
    EXPECT_EQ(values.ExpandTemplate("[№1]", db.LastInsertId()), "[№1]");
}

} // namespace
} // namespace vexlor
