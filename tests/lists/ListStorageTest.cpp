/*
 * Exercises saving, loading, change detection and the start of a mailing against an in-memory
 * database, with scripted answers in place of the operator and of the name picker. A typical test
 * fills the editor's grid and text, runs one command, then reads the result back by SQL, from the
 * editor, or from the recorded questions and messages. The commands find a list by the editor's
 * current name, so what one save or load leaves there decides what the next command acts on.
 * Refused, cancelled and failing commands are checked for what they must leave untouched as well
 * as for what they report.
 */
#include "lists/ListStorage.h"

#include "lists/ListCommands.h"
#include "store/StoreError.h"
#include "store/StoreLocation.h"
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
using ::testing::ElementsAre;
using Rows = std::vector<std::vector<std::string>>;

// GoogleTest builds a new fixture object for each test, so the database, the editor, the scripted
// operator and the picker log start afresh and no test depends on another's lists.
class ListStorageTest : public ::testing::Test {
protected:
    // Makes a picker that logs what it was offered and then gives a fixed answer; std::nullopt
    // plays the operator cancelling. The callback captures the fixture by pointer and the answer
    // by value, so it may outlive this call but not the fixture.
    ListPicker Picker(std::optional<std::string> answer) {
        return [this, answer](PickerMode mode, const std::vector<std::string>& names,
                              const std::string& current) {
            pickerCalls.push_back({mode, names, current});
            return answer;
        };
    }
    // Saves the editor's grid and text under `name` through the Save command.
    bool Save(const std::string& name) { return SaveList(db, editor, op, Picker(name)); }
    // Replaces the grid and the text but not the current name, so a Fill after a save looks like
    // the operator editing that same list.
    void Fill(const Rows& rows, const std::string& text) {
        editor.grid = MakeGrid(rows);
        editor.text = text;
    }
    // For aggregate queries only: count(*) yields a row even on an empty table, which is why the
    // result of Step is not tested before the column is read.
    long long Count(const std::string& sql) {
        auto count = db.Prepare(sql);
        count.Step();
        return count.IntAt(0);
    }
    // Gives -1 when no row matches, so a lookup of a missing list shows up as a failed comparison
    // and not as a read from a statement without a row.
    std::int64_t IdOf(const std::string& name) {
        auto select = db.Prepare("select ID from List where Name=:prmStr");
        select.BindText("prmStr", name);
        return select.Step() ? select.IntAt(0) : -1;
    }
    // The ascending order matters to callers: front() is the smallest ID and back() the largest,
    // which is how two saves of a list are compared.
    std::vector<std::int64_t> NumberIds(std::int64_t listId) {
        std::vector<std::int64_t> ids;
        auto select = db.Prepare("select ID from NumberList where ListID=:prmInt order by id");
        select.BindInt("prmInt", listId);
        while (select.Step())
            ids.push_back(select.IntAt(0));
        return ids;
    }
    // Stands in for a running mailing by setting the flag that the lock tests read. A name without
    // a row updates nothing and raises no error, so the list must be saved first.
    void SetActive(const std::string& name) {
        db.Prepare("update List set Active=1 where Name=:prmStr").BindText("prmStr", name).Execute();
    }

    // One request to the picker, copied at the time of the call, so that later changes to the
    // catalogue or the current name do not alter what is checked.
    struct PickerCall {
        PickerMode mode;
        std::vector<std::string> names;
        std::string current;
    };
    // An in-memory SQLite database lives as long as its connection, so its tables vanish with the
    // fixture.
    Database db = OpenStore(":memory:");
    ListEditor editor;
    ScriptedOperator op;
    std::vector<PickerCall> pickerCalls;
};

// Numbers typed with separators, or pasted into the grid without going through its editor, are stored
// (and so sent) only in their normal form, and the grid shows what was stored.
TEST_F(ListStorageTest, SaveStoresNumbersInTheirNormalForm) {
    // Only the second number depends on the option: " 8 916 765 43 21 " has 11 digits starting
    // with 8, so it becomes 79167654321 with the option on and 89167654321 with it off. The first
    // starts with +7 and gives the same result in both passes.
    for (const bool russian : {true, false}) {
        editor.numberOptions.trunkEightIsRussian = russian;
        Fill({{"+7 (916) 123-45-67", "8 (916) 1"}, {" 8 916 765 43 21 ", "x"}}, "Hi");
        const std::string name = russian ? "Russian" : "Eight";
        ASSERT_TRUE(Save(name));
        const std::string eight = russian ? "79167654321" : "89167654321";
        // Only the first column is normalised. "8 (916) 1" stands in a value column and keeps its
        // typed form although it looks like a number.
        EXPECT_EQ(RowsOf(editor.grid), (Rows{{"+79161234567", "8 (916) 1"}, {eight, "x"}}));
        std::vector<std::string> stored;
        auto select = db.Prepare("select Number from NumberList where ListID=:prmInt order by ID");
        select.BindInt("prmInt", IdOf(name));
        while (select.Step())
            stored.push_back(select.TextAt(0));
        EXPECT_THAT(stored, ElementsAre("+79161234567", eight));
    }
}

// The name is given with blanks around it and must be trimmed before it reaches both the editor
// and the catalogue.
TEST_F(ListStorageTest, SaveWritesNumbersThenTheirValuesInColumnOrder) {
    Fill({{"+7901", "a1", "a2"}, {"+7902", "b1", ""}, {"+7903", "c1", "c2"}}, "Hi [№1]");
    ASSERT_TRUE(Save(" Clients "));
    EXPECT_EQ(editor.currentName, "Clients");
    EXPECT_EQ(editor.NameStatusText(), "Имя списка: Clients");
    ASSERT_EQ(editor.catalogue.size(), 1u);
    EXPECT_EQ(editor.catalogue[0].Name, "Clients");

    // IDs grow with each insert, so ordering by the value's ID shows the order in which the save
    // wrote the cells.
    auto values =
        db.Prepare("select a.Number, b.Val from NumberList a inner join UserValues b on a.ID=b.NumberID "
                   "order by b.ID");
    std::vector<std::string> read;
    while (values.Step())
        read.push_back(values.Text("Number") + "=" + values.Text("Val"));
    // The blank last cell of +7902 is stored as a row with an empty value, giving 3 numbers x 2
    // columns = 6 rows. Values carry no column number here, so leaving the blank out would lose
    // the column's place.
    EXPECT_THAT(read, ElementsAre("+7901=a1", "+7901=a2", "+7902=b1", "+7902=", "+7903=c1", "+7903=c2"));
    EXPECT_EQ(Count("select count(*) from numberlist where processed=false"), 3);
    EXPECT_EQ(Count("select count(*) from List where Active is null"), 1) << "a new list is not active";
}

TEST_F(ListStorageTest, ManyUserColumnsKeepTheirOrder) {
    // The widths lie just below, at and just above 64, and beyond twice that, so a slip in order
    // at such a boundary would show in the grid.
    for (const int columns : {63, 64, 65, 130}) {
        Rows rows(2);
        for (int r = 0; r < 2; ++r) {
            // Cells are unique, so a swapped or shifted value cannot pass unnoticed: the second
            // row holds number "2" and, in value column 64, "1:64".
            rows[r].push_back(std::to_string(r + 1));
            for (int c = 1; c <= columns; ++c)
                rows[r].push_back(std::to_string(r) + ":" + std::to_string(c));
        }
        Fill(rows, "t");
        // The name is the same in each pass, so a wide list also has to replace a narrower one
        // completely.
        ASSERT_TRUE(Save("Wide"));
        // A separate editor receives the list, so its grid can only come from the database and not
        // from what was typed before the save.
        ListEditor loaded;
        ShowList(db, IdOf("Wide"), loaded);
        EXPECT_EQ(RowsOf(loaded.grid), rows) << columns << " columns";
        // The change check uses the saving editor, because the save gave it the current name by
        // which the stored list is found.
        EXPECT_FALSE(IsListChanged(db, editor)) << columns << " columns";
    }
}

// The picker runs before anything is stored: the second call is offered "first" alone, without
// "second", and suggests the name that the first save left as current.
TEST_F(ListStorageTest, SaveOffersTheCatalogueAndTheCurrentName) {
    Fill({{"1"}}, "t");
    ASSERT_TRUE(Save("first"));
    ASSERT_TRUE(Save("second"));
    ASSERT_EQ(pickerCalls.size(), 2u);
    EXPECT_EQ(pickerCalls[1].mode, PickerMode::Save);
    EXPECT_THAT(pickerCalls[1].names, ElementsAre("first"));
    EXPECT_EQ(pickerCalls[1].current, "first");
}

TEST_F(ListStorageTest, SavingAgainGivesNewIdsAndMakesEveryNumberUnprocessed) {
    Fill({{"1"}, {"2"}}, "t");
    ASSERT_TRUE(Save("L"));
    const auto before = NumberIds(IdOf("L"));
    // Marks the stored numbers as processed first, so that the two unprocessed rows counted later
    // can only come from the second save.
    db.Execute("update NumberList set processed=true");
    ASSERT_TRUE(Save("L"));
    const auto after = NumberIds(IdOf("L"));
    ASSERT_EQ(after.size(), 2u);
    // The smallest new ID must exceed the largest old one, so IDs of removed numbers are not given
    // out again. The total of 2 further down shows that the old rows are gone.
    EXPECT_GT(after.front(), before.back());
    EXPECT_EQ(Count("select count(*) from numberlist where processed=false"), 2);
    EXPECT_EQ(Count("select count(*) from NumberList"), 2);
}

// Names match without regard to case for Cyrillic too, which SQLite's built-in NOCASE does not do,
// as it folds ASCII letters only. The editor takes the spelling just picked while the catalogue
// keeps the stored one.
TEST_F(ListStorageTest, SavingUnderANameInOtherLettersReplacesThatList) {
    Fill({{"1", "x"}}, "old");
    ASSERT_TRUE(Save("Клиенты"));
    Fill({{"2"}, {"3"}}, "new");
    ASSERT_TRUE(Save("кЛИЕНТЫ"));
    EXPECT_EQ(editor.currentName, "кЛИЕНТЫ");
    ASSERT_EQ(editor.catalogue.size(), 1u);
    EXPECT_EQ(editor.catalogue[0].Name, "Клиенты") << "the stored name keeps its letters";
    EXPECT_EQ(editor.catalogue[0].TextSMS, "new");
    EXPECT_EQ(Count("select count(*) from NumberList"), 2);
    // The old list had one value, "x", and the new one has no value columns, so a remaining row
    // would belong to a number that was replaced.
    EXPECT_EQ(Count("select count(*) from UserValues"), 0);
}

// A blank grid is accepted by the save. The list's row stays and takes the new text, while the two
// numbers stored before are deleted.
TEST_F(ListStorageTest, SavingABlankGridStoresTheTextAndRemovesTheNumbers) {
    Fill({{"1"}, {"2"}}, "t");
    ASSERT_TRUE(Save("L"));
    editor.ClearList();
    editor.text = "only text";
    ASSERT_TRUE(Save("L"));
    EXPECT_EQ(Count("select count(*) from NumberList"), 0);
    EXPECT_EQ(editor.catalogue[0].TextSMS, "only text");
}

// The check comes before the picker: with "bad" as a number the operator is never asked for a
// name. A cancelled picker then ends the save before a list row is written or the current name is
// set.
TEST_F(ListStorageTest, SaveStopsWhenTheCheckFailsOrThePickerIsCancelled) {
    Fill({{"bad"}}, "t");
    EXPECT_FALSE(Save("L"));
    EXPECT_TRUE(pickerCalls.empty());
    Fill({{"1"}}, "t");
    EXPECT_FALSE(SaveList(db, editor, op, Picker(std::nullopt)));
    EXPECT_EQ(Count("select count(*) from List"), 0);
    EXPECT_EQ(editor.currentName, "");
}

// Blanks are trimmed first and the rest is judged after that: " \t " becomes empty and gets the
// message for a missing name, while a tab or line break between words is refused with its own
// message.
TEST_F(ListStorageTest, SaveRefusesABlankOrMultiLineNameAndStoresNothing) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "Укажите имя."},
        {" \t ", "Укажите имя."},
        {"Новые\tклиенты", "Имя списка не может содержать табуляцию или перевод строки."},
        {"Новые\r\nклиенты", "Имя списка не может содержать табуляцию или перевод строки."},
    };
    for (const auto& [name, message] : cases) {
        Fill({{"1"}}, "t");
        // Clears the messages of the previous case, so that the count of one below belongs to this
        // name alone.
        op.messages.clear();
        EXPECT_FALSE(Save(name));
        ASSERT_EQ(op.messages.size(), 1u);
        EXPECT_EQ(op.messages[0], (ScriptedOperator::Message{message, "Ошибка", MessageIcon::Error}));
        // A badly formed name does not become the current one, unlike a well-formed name that is
        // refused because its list is being mailed.
        EXPECT_EQ(editor.currentName, "");
    }
    EXPECT_EQ(Count("select count(*) from List"), 0);
    // Blanks and line ends around a name are trimmed away, not refused.
    EXPECT_TRUE(Save("  Клиенты\r\n"));
    EXPECT_EQ(editor.currentName, "Клиенты");
}

// The lock is found although "l" differs in case from the stored "L", and the message quotes the
// spelling that was picked.
TEST_F(ListStorageTest, SaveRefusedByTheLockLeavesEveryTableAsItWas) {
    Fill({{"1", "a"}}, "stored");
    ASSERT_TRUE(Save("L"));
    SetActive("L");
    const auto ids = NumberIds(IdOf("L"));
    Fill({{"2", "b"}, {"3", "c"}}, "changed");
    // Blanks the name left by the first save, so that "l" afterwards can only have been set by the
    // refused save.
    editor.currentName = "";
    EXPECT_FALSE(Save("l"));
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0],
              (ScriptedOperator::Message{"Список \"l\" нельзя изменять, т.к. по нему идет рассылка.",
                                         "Внимание", MessageIcon::Error}));
    EXPECT_EQ(editor.currentName, "l") << "the picked name stays even when refused";
    // Comparing IDs is stricter than comparing numbers: a list deleted and written again would
    // have new IDs even with equal content.
    EXPECT_EQ(NumberIds(IdOf("L")), ids);
    EXPECT_EQ(Count("select count(*) from UserValues"), 1);
    EXPECT_EQ(Count("select count(*) from List where TextSMS='stored'"), 1);
}

TEST_F(ListStorageTest, ASaveThatFailsHalfwayLeavesTheStoredListAsItWas) {
    Fill({{"1", "a"}}, "stored");
    ASSERT_TRUE(Save("L"));
    const auto ids = NumberIds(IdOf("L"));
    // Makes the save fail late. A value row needs the ID of its number, so when 'boom' is refused
    // its number has already been inserted and there is partial work to undo.
    db.Execute("CREATE TRIGGER fail BEFORE INSERT ON UserValues WHEN NEW.Val='boom' BEGIN SELECT "
               "RAISE(ABORT, 'boom'); END");
    Fill({{"2", "ok"}, {"3", "boom"}}, "changed");
    EXPECT_THROW(Save("L"), StoreError);
    // The transaction must be closed on the error path as well; one left open would draw later
    // statements into it and hold back their commit.
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(NumberIds(IdOf("L")), ids);
    EXPECT_EQ(Count("select count(*) from List where TextSMS='stored'"), 1);
    EXPECT_EQ(Count("select count(*) from UserValues"), 1);
    // A new list is not left behind either.
    EXPECT_THROW(Save("Other"), StoreError);
    EXPECT_EQ(Count("select count(*) from List"), 1);
}

// The text is stored with its line end and trimmed only on loading, so the stored row still reads
// "Text\r\n" while the editor shows "Text".
TEST_F(ListStorageTest, LoadShowsTheListAndItsTrimmedText) {
    Fill({{"+7901", "a1", "a2"}, {"+7902", "b1", "b2"}}, "Text\r\n");
    ASSERT_TRUE(Save("L"));
    // Empties the editor before the load, so that the rows and the name checked below cannot be
    // leftovers of the save.
    NewList(editor);
    EXPECT_EQ(editor.currentName, "");
    EXPECT_TRUE(editor.grid.IsBlank());
    ASSERT_TRUE(LoadList(db, editor, Picker("l")));
    EXPECT_EQ(pickerCalls.back().mode, PickerMode::Load);
    EXPECT_EQ(editor.currentName, "l");
    EXPECT_FALSE(editor.grid.IsBlank());
    EXPECT_EQ(RowsOf(editor.grid), (Rows{{"+7901", "a1", "a2"}, {"+7902", "b1", "b2"}}));
    EXPECT_EQ(editor.text, "Text");
    // The trimmed text differs from the stored one: the list counts as changed.
    EXPECT_TRUE(IsListChanged(db, editor));
}

TEST_F(ListStorageTest, LoadingAListWithoutNumbersLeavesTheGridBlankWithItsText) {
    AddList(db, "Empty", "just text");
    // Puts an old row in the grid: the load has to clear it even though the list has no numbers to
    // show in its place.
    editor.grid = MakeGrid({{"9"}});
    ASSERT_TRUE(LoadList(db, editor, Picker("Empty")));
    EXPECT_TRUE(editor.grid.IsBlank());
    EXPECT_EQ(editor.text, "just text");
}

// The editor knows whether it holds edits that neither a load nor a save has seen: New, a load and a
// save mark it; an edit of a cell or the text, or a row more, makes it modified again.
TEST_F(ListStorageTest, EditsCountAsModifiedUntilTheNextLoadOrSave) {
    // An editor just created counts as unmodified before any load or save has marked it.
    EXPECT_FALSE(editor.IsModified());
    Fill({{"+7901", "a1"}, {"+7902", "b1"}}, "Text");
    EXPECT_TRUE(editor.IsModified());
    // A save that does not happen leaves the edits unsaved.
    EXPECT_FALSE(SaveList(db, editor, op, Picker(std::nullopt)));
    EXPECT_TRUE(editor.IsModified());
    ASSERT_TRUE(Save("L"));
    EXPECT_FALSE(editor.IsModified());

    // SetCell takes the column first and then the row, both counted from 1: (2, 2) is "b1" in the
    // second row, and (2, 1) further down is "a1" in the first.
    editor.grid.SetCell(2, 2, "changed");
    EXPECT_TRUE(editor.IsModified());
    // Typed back as it was: nothing to save.
    editor.grid.SetCell(2, 2, "b1");
    EXPECT_FALSE(editor.IsModified());
    // Text is compared exactly, so even a blank added at its end counts as an edit.
    editor.text += " ";
    EXPECT_TRUE(editor.IsModified());
    editor.text = "Text";
    editor.AddRow();
    EXPECT_TRUE(editor.IsModified());
    // Removing the third row, which AddRow has just appended, brings back the saved content. The
    // state therefore follows from a comparison with the last mark, not from a flag that stays set
    // after an edit.
    editor.DeleteRow(3);
    EXPECT_FALSE(editor.IsModified());
    // An emptied cell at a row's end reads as the same list as one never filled.
    editor.grid.SetCell(2, 1, "");
    editor.grid.SetCell(2, 1, "a1");
    EXPECT_FALSE(editor.IsModified());
    editor.ClearList();
    EXPECT_TRUE(editor.IsModified());

    ASSERT_TRUE(LoadList(db, editor, Picker("L")));
    EXPECT_FALSE(editor.IsModified());
    editor.grid.SetCell(1, 1, "+7999");
    // A cancelled load keeps the edits as unsaved ones.
    EXPECT_FALSE(LoadList(db, editor, Picker(std::nullopt)));
    EXPECT_TRUE(editor.IsModified());
    NewList(editor);
    EXPECT_FALSE(editor.IsModified());

    // Starting a mailing stores the edits after the operator agrees.
    ASSERT_TRUE(LoadList(db, editor, Picker("L")));
    editor.grid.SetCell(1, 1, "+7998");
    // The edited number makes the stored list differ, so one question is asked and this answer is
    // used up by it.
    op.answers = {Answer::Yes};
    // The picker would cancel if its answer were needed, so success shows that a list already
    // stored under the current name is saved without picking a name again.
    ASSERT_TRUE(PrepareMailing(db, editor, op, Picker(std::nullopt)));
    EXPECT_FALSE(editor.IsModified());
}

// A load returns true once a name is picked, even if no such list exists: the name changes and the
// grid keeps its row. It returns false only for the cancelled picker here, and then the name stays
// too.
TEST_F(ListStorageTest, LoadOfAnUnknownNameOnlyChangesTheName) {
    Fill({{"9"}}, "mine");
    ASSERT_TRUE(LoadList(db, editor, Picker("nothing")));
    EXPECT_EQ(editor.currentName, "nothing");
    EXPECT_EQ(RowsOf(editor.grid), (Rows{{"9"}}));
    EXPECT_FALSE(LoadList(db, editor, Picker(std::nullopt)));
    EXPECT_EQ(editor.currentName, "nothing");
}

// The first number has one value, so the grid gets one value column. The second number has "b" and
// "c"; "b" fills that column and "c" is passed over.
TEST_F(ListStorageTest, ShowListSkipsValuesBeyondTheColumnsOfTheFirstNumber) {
    const auto id = AddList(db, "odd", "");
    db.Prepare("insert into NumberList (ListID, Number) values (:prmInt, '1')")
        .BindInt("prmInt", id)
        .Execute();
    // The ID has to be read before the next insert, which would replace it.
    const auto first = db.LastInsertId();
    db.Prepare("insert into UserValues (NumberID, Val) values (:prmInt, 'a')")
        .BindInt("prmInt", first)
        .Execute();
    db.Prepare("insert into NumberList (ListID, Number) values (:prmInt, '2')")
        .BindInt("prmInt", id)
        .Execute();
    const auto second = db.LastInsertId();
    for (const char* value : {"b", "c"})
        db.Prepare("insert into UserValues (NumberID, Val) values (:prmInt, :prmStr)")
            .BindInt("prmInt", second)
            .BindText("prmStr", value)
            .Execute();
    ShowList(db, id, editor);
    EXPECT_EQ(RowsOf(editor.grid), (Rows{{"1", "a"}, {"2", "b"}}));
}

// Values that another writer stored out of number order: the grid is filled by walking the values in
// ID order, each number taking the values that follow while they are its own.
struct ValueOrderCase {
    // Serves both as the name of the stored list and as the label of a failed check, so it must
    // differ from case to case.
    const char* name;
    std::vector<std::string> numbers;
    // The order here becomes the order of value IDs, which is what the walk follows.
    std::vector<std::pair<int, std::string>> values; // in insert order: number index (-1: another list's)
    // Includes the padding: a number that takes no values, or too few, has empty cells up to the
    // grid's width.
    Rows expected;
};

TEST_F(ListStorageTest, ShowListWalksTheValuesInIdOrder) {
    // The width equals the length of the first run of values with the same number. In the
    // interleaved case the order is b1, a1, b2, so the width is 1. Number "1" meets b1, which is
    // not its own, and stays blank; number "2" takes b1. The walk does not go back, so a1 is not
    // shown.
    const ValueOrderCase cases[] = {
        {"number by number, with another list's value between",
         {"1", "2"},
         {{0, "a1"}, {-1, "x"}, {1, "b1"}},
         {{"1", "a1"}, {"2", "b1"}}},
        {"the first number without values",
         {"1", "2", "3"},
         {{1, "b1"}, {1, "b2"}, {2, "c1"}},
         {{"1", "", ""}, {"2", "b1", "b2"}, {"3", "c1", ""}}},
        {"a later number's values first",
         {"1", "2"},
         {{1, "b1"}, {1, "b2"}, {0, "a1"}, {0, "a2"}},
         {{"1", "", ""}, {"2", "b1", "b2"}}},
        {"two numbers' values interleaved",
         {"1", "2"},
         {{1, "b1"}, {0, "a1"}, {1, "b2"}},
         {{"1", ""}, {"2", "b1"}}},
        {"the last number's value before the middle one's",
         {"1", "2", "3"},
         {{0, "a1"}, {2, "c1"}, {1, "b1"}},
         {{"1", "a1"}, {"2", ""}, {"3", "c1"}}},
        {"out of order within the first number's run",
         {"1", "2"},
         {{0, "a1"}, {1, "b1"}, {0, "a2"}, {1, "b2"}},
         {{"1", "a1"}, {"2", "b1"}}},
    };
    // A second list with one number gives the values marked -1 an owner; they lie between the
    // tested list's values by ID and must not break up its rows.
    const auto other = AddList(db, "other", "");
    db.Prepare("insert into NumberList (ListID, Number) values (:prmInt, '9')")
        .BindInt("prmInt", other)
        .Execute();
    const auto otherNumber = db.LastInsertId();
    for (const ValueOrderCase& c : cases) {
        const auto id = AddList(db, c.name, "");
        std::vector<std::int64_t> numberIds;
        for (const std::string& number : c.numbers) {
            db.Prepare("insert into NumberList (ListID, Number) values (:prmInt, :prmStr)")
                .BindInt("prmInt", id)
                .BindText("prmStr", number)
                .Execute();
            numberIds.push_back(db.LastInsertId());
        }
        for (const auto& [index, value] : c.values)
            db.Prepare("insert into UserValues (NumberID, Val) values (:prmInt, :prmStr)")
                .BindInt("prmInt", index < 0 ? otherNumber : numberIds[static_cast<std::size_t>(index)])
                .BindText("prmStr", value)
                .Execute();
        ListEditor loaded;
        // The old grid is wider than the expected ones and ragged, so a cell or column that
        // ShowList failed to clear would appear in the comparison.
        loaded.grid = MakeGrid({{"stale", "stale", "stale", "stale"}, {"stale"}});
        ShowList(db, id, loaded);
        EXPECT_FALSE(loaded.grid.IsBlank()) << c.name;
        EXPECT_EQ(RowsOf(loaded.grid), c.expected) << c.name;
    }
}

// The database has no lists, so ID 42 matches no row. An update that touches nothing must be
// reported as an error; without the exception FAIL ends the test.
TEST_F(ListStorageTest, UpdateListTextOfAMissingListFails) {
    try {
        UpdateListText(db, 42, "x");
        FAIL() << "no error";
    } catch (const ListNotFoundError& error) {
        EXPECT_STREQ(error.what(), "Не найдено имя в таб. List!");
    }
}

// A new list has no value in its active flag and reads as not locked. The same answer is given for
// an ID or a name that does not exist, so false does not prove that the list is there.
TEST_F(ListStorageTest, LockTestsByIdAndByName) {
    const auto id = AddList(db, "Рассылка", "");
    EXPECT_FALSE(ListActiveByID(db, id)) << "blank counts as false";
    EXPECT_FALSE(ListActiveByName(db, "рассылка"));
    SetActive("Рассылка");
    EXPECT_TRUE(ListActiveByID(db, id));
    EXPECT_TRUE(ListActiveByName(db, "РАССЫЛКА"));
    EXPECT_FALSE(ListActiveByID(db, id + 1));
    EXPECT_FALSE(ListActiveByName(db, "other"));
}

// ---- IsListChanged ----

struct ChangeCase {
    // Also becomes part of the GoogleTest test name, so it has to be unique and made of letters
    // and digits.
    const char* name;
    // Content saved first; empty means that a blank grid is saved.
    Rows stored;
    std::string storedText;
    Rows grid; // empty: blank grid
    std::string text;
    bool changed;
};

// Names the case in test listings.
void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

// Joins the list fixture with a parameter source, so that each case gets its own empty database.
class IsListChangedTest : public ListStorageTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(IsListChangedTest, ComparesTextNumbersAndValues) {
    const ChangeCase& c = GetParam();
    if (c.stored.empty())
        editor.ClearList();
    else
        editor.grid = MakeGrid(c.stored);
    editor.text = c.storedText;
    editor.currentName = "L";
    // Saves under the name already in the editor, without a picker, so the current name must be
    // set beforehand.
    SaveCurrentList(db, editor);
    if (c.grid.empty())
        editor.ClearList();
    else
        editor.grid = MakeGrid(c.grid);
    editor.text = c.text;
    // Changes the case of the name, so that each comparison also has to find the stored list "L"
    // through "l".
    editor.currentName = "l";
    EXPECT_EQ(IsListChanged(db, editor), c.changed);
}

// Order counts only when there are value columns: numbers 1, 2 against 2, 1 are unchanged without
// them but changed with them. A new column counts even when blank, since blank cells are stored as
// values. A blank grid counts as changed even against a list saved blank.
INSTANTIATE_TEST_SUITE_P(
    Cases, IsListChangedTest,
    ::testing::Values(
        ChangeCase{"Same", {{"1", "a"}, {"2", "b"}}, "t", {{"1", "a"}, {"2", "b"}}, "t", false},
        ChangeCase{"OtherText", {{"1"}}, "t", {{"1"}}, "T", true},
        ChangeCase{"TextWithBlankAdded", {{"1"}}, "t", {{"1"}}, "t ", true},
        ChangeCase{"RowAdded", {{"1"}}, "t", {{"1"}, {"2"}}, "t", true},
        ChangeCase{"NumberReplaced", {{"1"}, {"2"}}, "t", {{"1"}, {"3"}}, "t", true},
        ChangeCase{"SameNumbersOtherOrderWithoutColumns", {{"1"}, {"2"}}, "t", {{"2"}, {"1"}}, "t", false},
        ChangeCase{"SameNumbersOtherOrderWithColumns",
                   {{"1", "a"}, {"2", "b"}},
                   "t",
                   {{"2", "b"}, {"1", "a"}},
                   "t",
                   true},
        ChangeCase{"ValueChanged", {{"1", "a"}}, "t", {{"1", "A"}}, "t", true},
        ChangeCase{"ColumnAdded", {{"1", "a"}}, "t", {{"1", "a", ""}}, "t", true},
        ChangeCase{"ColumnsAddedToAListWithout", {{"1"}}, "t", {{"1", ""}}, "t", true},
        ChangeCase{"ColumnRemoved", {{"1", "a", "b"}}, "t", {{"1", "a"}}, "t", true},
        ChangeCase{"AllColumnsRemoved", {{"1", "a"}}, "t", {{"1"}}, "t", true},
        ChangeCase{"BlankAgainstStoredNumbers", {{"1"}}, "t", {}, "t", true},
        ChangeCase{"BlankAgainstBlankSave", {}, "t", {}, "t", true}),
    [](const auto& info) { return std::string(info.param.name); });

// False here means only that there is nothing stored to compare with. A caller that needs the list
// to exist must look it up separately, as the start of a mailing does for a deleted list.
TEST_F(ListStorageTest, AnUnknownNameCountsAsUnchanged) {
    Fill({{"1"}}, "t");
    editor.currentName = "never saved";
    EXPECT_FALSE(IsListChanged(db, editor));
}

// ---- Start mailing ----

// A list never saved goes through Save first: cancelled there, nothing starts and nothing is said; saved,
// the start goes on with the stored list at once.
TEST_F(ListStorageTest, StartOfANeverSavedListSavesItFirst) {
    Fill({{"1"}}, "t");
    EXPECT_FALSE(PrepareMailing(db, editor, op, Picker(std::nullopt)).has_value());
    ASSERT_EQ(pickerCalls.size(), 1u);
    EXPECT_EQ(pickerCalls[0].mode, PickerMode::Save);
    EXPECT_TRUE(op.messages.empty());
    EXPECT_TRUE(ReadListNames(db).empty());

    // The second attempt uses the same editor, so the cancelled one must have left the content and
    // the empty name as they were.
    const auto request = PrepareMailing(db, editor, op, Picker("First"));
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->listId, IdOf("First"));
    EXPECT_EQ(request->listName, "First");
    EXPECT_EQ(request->text, "t");
    EXPECT_EQ(editor.currentName, "First");
    // The list was stored a moment ago by the same command, so asking whether to save changes
    // would be pointless.
    EXPECT_TRUE(op.questions.empty());
    EXPECT_TRUE(op.messages.empty());
    EXPECT_FALSE(editor.IsModified());
}

// The Save on the way keeps its check: a list that fails it is neither saved nor started.
TEST_F(ListStorageTest, StartOfANeverSavedListStopsAtTheCheckOfItsSave) {
    // Only digits and separators make a number, so "1x" fails, and the message counts rows from 1.
    Fill({{"1x"}}, "t");
    EXPECT_FALSE(PrepareMailing(db, editor, op, Picker("First")).has_value());
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text, "В строке №1 содержится неправильный номер!");
    EXPECT_TRUE(pickerCalls.empty());
    EXPECT_TRUE(ReadListNames(db).empty());
}

TEST_F(ListStorageTest, StartWithAnUnchangedListAsksNothing) {
    Fill({{"1"}}, "t");
    ASSERT_TRUE(Save("Клиенты"));
    // Differs from the stored name in its first letter only. The request must carry the stored
    // spelling, and the cancelling picker shows that no name is asked for.
    editor.currentName = "клиенты";
    const auto request = PrepareMailing(db, editor, op, Picker(std::nullopt));
    ASSERT_TRUE(request.has_value());
    EXPECT_TRUE(op.questions.empty());
    EXPECT_EQ(request->listId, IdOf("Клиенты"));
    EXPECT_EQ(request->listName, "Клиенты");
    EXPECT_EQ(request->text, "t");
}

TEST_F(ListStorageTest, StartWithAChangedListSavesOnlyWhenTheOperatorAgrees) {
    Fill({{"1"}}, "t");
    ASSERT_TRUE(Save("L"));
    editor.text = "t2";
    // Answers are used in order: the first start is declined, the second agreed to. The declined
    // start must leave the text "t2" in the editor, or the second would have no change to ask
    // about.
    op.answers = {Answer::No, Answer::Yes};
    EXPECT_FALSE(PrepareMailing(db, editor, op, Picker(std::nullopt)).has_value());
    ASSERT_EQ(op.questions.size(), 1u);
    EXPECT_EQ(op.questions[0].text,
              "Данные в списке были изменены. Сохранить\rизменения в БД и запустить рассылку?");
    EXPECT_EQ(op.questions[0].caption, "Вопрос");
    // No is the preselected answer, so confirming without reading neither overwrites the list nor
    // starts a mailing.
    EXPECT_EQ(op.defaults[0], Answer::No);
    EXPECT_EQ(Count("select count(*) from List where TextSMS='t'"), 1);

    const auto request = PrepareMailing(db, editor, op, Picker(std::nullopt));
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->text, "t2");
    EXPECT_EQ(Count("select count(*) from List where TextSMS='t2'"), 1);
}

TEST_F(ListStorageTest, StartOfAChangedListThatIsBeingMailedIsRefused) {
    Fill({{"1"}}, "t");
    ASSERT_TRUE(Save("L"));
    SetActive("L");
    editor.text = "t2";
    // Agreeing to save does not override the lock: the question comes first, then the save is
    // refused and the start is given up with the stored text unchanged.
    op.answers = {Answer::Yes};
    EXPECT_FALSE(PrepareMailing(db, editor, op, Picker(std::nullopt)).has_value());
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text, "Список \"L\" нельзя изменять, т.к. по нему идет рассылка.");
    EXPECT_EQ(Count("select count(*) from List where TextSMS='t'"), 1);
}

TEST_F(ListStorageTest, StartOfADeletedListSavesItAgainFirst) {
    Fill({{"1"}}, "t");
    ASSERT_TRUE(Save("L"));
    // The editor still holds the name "L", but its row is gone. The start therefore goes through
    // the picker, with the old name suggested, and the request has to carry the ID of the newly
    // stored list.
    db.Execute("delete from List");
    const auto request = PrepareMailing(db, editor, op, Picker("L"));
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(pickerCalls.back().current, "L");
    EXPECT_EQ(request->listId, IdOf("L"));
    EXPECT_TRUE(op.messages.empty());
}

TEST_F(ListStorageTest, StartStopsAtAFailedCheck) {
    Fill({{"1"}}, "t");
    ASSERT_TRUE(Save("L"));
    // An empty text differs from the stored "t" and also fails the check. As no question is asked,
    // the check must come before the offer to save changes.
    editor.text = "";
    EXPECT_FALSE(PrepareMailing(db, editor, op, Picker(std::nullopt)).has_value());
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text, "Не указан текст СМС.");
    EXPECT_TRUE(op.questions.empty());
}

} // namespace
} // namespace vexlor
