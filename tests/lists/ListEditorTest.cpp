/*
 * Checks the list editor and its number grid directly in memory, without the program or a
 * database. Tests fill the grid from rows of strings, call one editing command and compare the
 * cells, captions and text that result. Commands that may have something to tell the user get a
 * ScriptedOperator, which records the messages so that their text, title and icon can be compared.
 * Rows and columns are counted from 1, with the captions at 0; column 1 holds the numbers and the
 * user's columns follow it.
 */
#include "lists/ListEditor.h"

#include "lists/ListText.h"
#include "support/Escaped.h"
#include "support/GridBuilder.h"
#include "support/ScriptedOperator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostream>

namespace vexlor {
namespace {

using test::MakeGrid;
using test::RowsOf;
using test::ScriptedOperator;
using Rows = std::vector<std::vector<std::string>>;

// gtest builds this anew for each test, so the editor starts blank and the operator without
// messages.
class ListEditorTest : public ::testing::Test {
protected:
    ListEditor editor;
    ScriptedOperator op;
};

// The counts include the caption row and column, so a blank grid already has room for one cell.
// Blank is a state of its own and not a matter of size, which is why the captions are still empty.
TEST_F(ListEditorTest, StartsBlankAndShowsNothing) {
    EXPECT_TRUE(editor.grid.IsBlank());
    EXPECT_EQ(editor.grid.ColCount(), 2);
    EXPECT_EQ(editor.grid.RowCount(), 2);
    EXPECT_EQ(editor.grid.ColumnCaption(1), "");
    EXPECT_EQ(editor.grid.RowCaption(1), "");
    EXPECT_EQ(editor.NameStatusText(), "Имя списка: [нет]");
}

// In the blank state the first AddRow or AddColumn merely leaves that state, and the 2 by 2 size
// stays. The next AddColumn gives 3 columns and the next AddRow 3 rows. The second editor shows
// the same for starting with a column.
TEST_F(ListEditorTest, AddRowAndColumnFirstOnlyMakeTheGridEditable) {
    editor.AddRow();
    EXPECT_FALSE(editor.grid.IsBlank());
    EXPECT_EQ(editor.grid.RowCount(), 2);
    editor.AddColumn();
    EXPECT_EQ(editor.grid.ColCount(), 3);
    editor.AddRow();
    EXPECT_EQ(editor.grid.RowCount(), 3);
    EXPECT_EQ(editor.grid.ColumnCaption(1), "Номер");
    EXPECT_EQ(editor.grid.ColumnCaption(2), "N1");
    EXPECT_EQ(editor.grid.RowCaption(2), "2");

    ListEditor other;
    other.AddColumn();
    EXPECT_FALSE(other.grid.IsBlank());
    EXPECT_EQ(other.grid.ColCount(), 2);
}

TEST_F(ListEditorTest, DeleteRowMovesTheRowsBelowUpAndLeavesNoTraceBehind) {
    editor.grid = MakeGrid({{"1", "a"}, {"2", "b"}, {"3", "c"}});
    editor.DeleteRow(1);
    EXPECT_EQ(RowsOf(editor.grid), (Rows{{"2", "b"}, {"3", "c"}}));
    // Removes the last row and then adds one. The new row takes the place the removed row had, so
    // its cells must be empty and not show "3" and "c" again.
    editor.DeleteRow(2);
    editor.AddRow();
    EXPECT_EQ(RowsOf(editor.grid), (Rows{{"2", "b"}, {"", ""}}));
}

TEST_F(ListEditorTest, DeletingTheLastRowOrTheOnlyColumnClearsTheListAndText) {
    // With one row and one column, deleting either leaves nothing to edit, so both ways must give
    // the same blank state. The number column may go here because no user column depends on it,
    // hence no message.
    for (const bool byRow : {true, false}) {
        editor.grid = MakeGrid({{"1"}});
        editor.text = "text";
        if (byRow)
            editor.DeleteRow(1);
        else
            editor.DeleteColumn(1, op);
        EXPECT_TRUE(editor.grid.IsBlank());
        EXPECT_EQ(editor.text, "");
        EXPECT_EQ(editor.grid.Cell(1, 1), "");
    }
    EXPECT_TRUE(op.messages.empty());
}

TEST_F(ListEditorTest, DeleteColumnRefusesTheNumberColumnWhileUserColumnsExist) {
    editor.grid = MakeGrid({{"1", "a"}});
    editor.DeleteColumn(1, op);
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0],
              (ScriptedOperator::Message{"Нельзя удалить столбец номеров!", "Ошибка", MessageIcon::Error}));
    EXPECT_EQ(RowsOf(editor.grid), (Rows{{"1", "a"}}));
}

TEST_F(ListEditorTest, DeleteUserColumnRenumbersTheOthersButNotTheText) {
    editor.grid = MakeGrid({{"1", "a", "b", "c"}});
    editor.text = "[№3]";
    // Column 2 is the first user column, "a". "b" and "c" move left and become N1 and N2, so grid
    // column 3 is now captioned N2. The text keeps [№3] although two user columns are left.
    editor.DeleteColumn(2, op);
    EXPECT_EQ(RowsOf(editor.grid), (Rows{{"1", "b", "c"}}));
    EXPECT_EQ(editor.grid.ColumnCaption(3), "N2");
    EXPECT_EQ(editor.text, "[№3]");
    // Column 4 is where "c" stood before the move.
    editor.AddColumn();
    EXPECT_EQ(editor.grid.Cell(4, 1), "") << "the removed column's cells do not come back";
}

// A blank grid reports two rows and columns, so index 1 looks valid; the deletes must go by the
// blank state, or they would clear the text.
TEST_F(ListEditorTest, BlankStateIgnoresDeletes) {
    editor.text = "kept";
    editor.DeleteRow(1);
    editor.DeleteColumn(1, op);
    EXPECT_EQ(editor.text, "kept");
    EXPECT_TRUE(op.messages.empty());
}

TEST_F(ListEditorTest, PlaceholderMenuHasOneItemPerUserColumn) {
    EXPECT_TRUE(editor.PlaceholderMenuItems().empty());
    editor.grid = MakeGrid({{"1", "a", "b", "c"}});
    EXPECT_THAT(editor.PlaceholderMenuItems(), ::testing::ElementsAre("№1", "№2", "№3"));
    EXPECT_EQ(Placeholder(12), "[№12]");
}

// Typed characters are filtered in the number column alone. Control codes up to 31 pass, as
// Backspace and Enter arrive as characters too, while 127 does not. Digits of other scripts and
// the no-break space are refused although they look acceptable.
TEST(NumberGridTest, NumberCellsTakeOnlyDigitsPlusSeparatorsAndControls) {
    for (const char32_t c :
         {U'0', U'9', U'+', U'-', U' ', U'(', U')', U'.', U'\b', U'\r', char32_t{0}, char32_t{31}})
        EXPECT_TRUE(NumberGrid::AcceptsTypedChar(NumberGrid::kNumberColumn, c)) << static_cast<int>(c);
    for (const char32_t c : {U'a', U'x', U'$', U'/', U',', U';', U'ж', U'٣', char32_t{0xA0}, char32_t{127}})
        EXPECT_FALSE(NumberGrid::AcceptsTypedChar(NumberGrid::kNumberColumn, c)) << static_cast<int>(c);
    for (const char32_t c : {U'a', U' ', U';', U'ж'})
        EXPECT_TRUE(NumberGrid::AcceptsTypedChar(NumberGrid::kFirstUserColumn, c)) << static_cast<int>(c);
}

// What the grid's editor hands over for a cell: a number in its normal form, anything else as typed.
TEST(NumberGridTest, AnEnteredNumberTakesItsNormalForm) {
    NumberGrid grid = MakeGrid({{"", ""}});
    const NumberOptions russian{true};
    const NumberOptions eight{false};
    // In the first case the separators are dropped to give 89161234567, and the leading 8 becomes
    // 7 because the option is on. "7 916-" and "(916" are not complete numbers and stay as typed,
    // and so does a good number entered in a user column.
    const struct {
        int col;
        const char* typed;
        const NumberOptions& options;
        const char* stored;
    } cases[] = {
        {1, "8 (916) 123-45-67", russian, "79161234567"},
        {1, "8 (916) 123-45-67", eight, "89161234567"},
        {1, "+7 916 123.45.67", russian, "+79161234567"},
        {1, " 79161234567 ", russian, "79161234567"},
        {1, "7 916-", russian, "7 916-"},
        {1, "(916", russian, "(916"},
        {2, "8 (916) 123-45-67", russian, "8 (916) 123-45-67"},
    };
    for (const auto& c : cases) {
        grid.EnterCell(c.col, 1, c.typed, c.options);
        EXPECT_EQ(grid.Cell(c.col, 1), c.stored) << c.typed;
    }
}

// `rows` has no effect when `blank` is set, as the grid is then left as constructed.
struct CheckCase {
    const char* name;
    bool blank;
    Rows rows;
    std::string text;
    std::string message; // empty when the check passes
};

// Names the case in test listings.
void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

class CheckListTest : public ::testing::TestWithParam<CheckCase> {};

// The check reports exactly one message, success included, and stops at the first thing it finds
// wrong; the order of numbers, length and text therefore decides what the user sees.
TEST_P(CheckListTest, ChecksNumbersThenLengthThenText) {
    ListEditor editor;
    if (!GetParam().blank)
        editor.grid = MakeGrid(GetParam().rows);
    editor.text = GetParam().text;
    ScriptedOperator op;
    editor.CheckCommand(op);
    ASSERT_EQ(op.messages.size(), 1u);
    if (GetParam().message.empty()) {
        EXPECT_EQ(op.messages[0], (ScriptedOperator::Message{"Ошибок не обнаружено.", "Информация",
                                                             MessageIcon::Information}));
    } else {
        EXPECT_EQ(op.messages[0],
                  (ScriptedOperator::Message{GetParam().message, "Ошибка", MessageIcon::Error}));
    }
}

// Counts letters and not bytes: the default letter takes two bytes in UTF-8, so 3200 of them are
// 6400 bytes and must still pass.
std::string Letters(std::size_t count, const std::string& letter = "ж") {
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += letter;
    return text;
}

// 3000 letters in 102 lines: 101 line breaks of two characters each make 3202.
std::string LinesOfLetters() {
    std::string text;
    for (int line = 0; line < 102; ++line) {
        if (line > 0)
            text += "\n";
        // 42 lines of 30 letters and 60 of 29 make 1260 + 1740 = 3000. If a break counted as one
        // character the text would have 3101 and pass, so the case fails unless breaks count as
        // two.
        text += Letters(line < 42 ? 30 : 29, "a");
    }
    return text;
}

// NumberCheckedBeforeText has both a bad number and no text, and the number must win. In the blank
// state the length is still checked, but a missing text is accepted. A bad row is placed after
// good ones in most of the number cases, so that the row given in the message is tested too.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckListTest,
    ::testing::Values(
        CheckCase{"BlankAtStart", true, {}, "", ""},
        CheckCase{"PlusAndElevenDigits", false, {{"+79001234567"}}, "Привет", ""},
        CheckCase{"SeparatorsInsideNumber", false, {{"+7 (900) 123-45-67"}, {"8 900 123.45.67"}}, "x", ""},
        CheckCase{"SeparatorAfterTheLastDigit",
                  false,
                  {{"+79001234567"}, {"7 900 123-"}},
                  "x",
                  "В строке №2 содержится неправильный номер!"},
        CheckCase{"EmptyNumberCell",
                  false,
                  {{"1"}, {"2"}, {""}},
                  "x",
                  "В строке №3 содержится неправильный номер!"},
        CheckCase{
            "HexNumber", false, {{"+7900"}, {"$1F"}}, "x", "В строке №2 содержится неправильный номер!"},
        CheckCase{"BlankPaddedNumber", false, {{" +79001234567\t"}}, "x", ""},
        CheckCase{
            "NumberCheckedBeforeText", false, {{"abc"}}, "", "В строке №1 содержится неправильный номер!"},
        CheckCase{"Exactly3200", false, {{"1"}}, Letters(3200), ""},
        CheckCase{"Over3200",
                  false,
                  {{"1"}},
                  Letters(3201),
                  "Превышена максимальная длина текста СМС (3200 символов)."},
        CheckCase{"LineBreaksCountTwo",
                  false,
                  {{"1"}},
                  LinesOfLetters(),
                  "Превышена максимальная длина текста СМС (3200 символов)."},
        CheckCase{"LengthCheckedInBlankStateToo",
                  true,
                  {},
                  Letters(3201),
                  "Превышена максимальная длина текста СМС (3200 символов)."},
        CheckCase{"OnlyBlanksAndControls", false, {{"1"}}, " \r\n\t ", "Не указан текст СМС."},
        CheckCase{"EmptyTextInBlankStatePasses", true, {}, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct LengthCase {
    const char* text;
    std::size_t length;
};

// Names the case in test listings.
void PrintTo(const LengthCase& c, std::ostream* os) {
    *os << test::Escaped(c.text);
}

class EditorTextLengthTest : public ::testing::TestWithParam<LengthCase> {};

// The count is taken over the UTF-8 text. "a\r\nb" gives 1 + 2 + 1 = 4, and a lone CR or LF also
// counts as two, so the result does not depend on the style of line break.
TEST_P(EditorTextLengthTest, CountsCharactersAndLineBreaksAsTwo) {
    EXPECT_EQ(EditorTextLength(GetParam().text), GetParam().length);
}

// The emoji is one character here, though it takes four bytes in UTF-8 and two units in UTF-16.
INSTANTIATE_TEST_SUITE_P(Texts, EditorTextLengthTest,
                         ::testing::Values(LengthCase{"", 0}, LengthCase{"abc", 3}, LengthCase{"ёж№", 3},
                                           LengthCase{"a\nb", 4}, LengthCase{"a\r\nb", 4},
                                           LengthCase{"a\rb", 4}, LengthCase{"\n\n", 4}, LengthCase{"😀", 1}));

} // namespace
} // namespace vexlor
