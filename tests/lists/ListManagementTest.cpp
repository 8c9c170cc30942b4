/*
 * Checks how stored lists are summarised, renamed and deleted, against a database kept in memory.
 * Each test first stores small lists, then calls one of the operations and reads the names and row
 * counts back from the database. Messages to the user go to a scripted operator that records them,
 * so refusals are checked by their text as well as by the returned value. List names are matched
 * without regard to letter case throughout.
 */
#include "lists/ListManagement.h"

#include "lists/ListStorage.h"
#include "lists/ListText.h"
#include "store/StoreLocation.h"
#include "support/GridBuilder.h"
#include "support/ScriptedOperator.h"

#include <gtest/gtest.h>
#include <ostream>

namespace vexlor {
namespace {

using test::ScriptedOperator;

class ListManagementTest : public ::testing::Test {
protected:
    // Stores a list whose numbers are "0", "1" and so on, each with the single value "v", and
    // returns its ID. With numbers at 0 no rows are written, which leaves a list that exists but
    // is empty.
    std::int64_t Store(const std::string& name, int numbers) {
        const auto id = AddList(db, name, "text");
        if (numbers > 0) {
            std::vector<std::vector<std::string>> rows;
            for (int i = 0; i < numbers; ++i)
                rows.push_back({std::to_string(i), "v"});
            WriteListRows(db, id, test::MakeGrid(rows));
        }
        return id;
    }
    // Keeps the order RefreshLists gives, so the tests also notice when a rename moves a list.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const auto& list : RefreshLists(db))
            names.push_back(list.name);
        return names;
    }
    // The query must give one row with a number in its first column. Step has to come before
    // IntAt, as it moves to that row.
    long long Count(const std::string& sql) {
        auto count = db.Prepare(sql);
        count.Step();
        return count.IntAt(0);
    }

    // The store lives in memory, so each test starts with an empty one and leaves no file behind.
    Database db = OpenStore(":memory:");
    ScriptedOperator op;
};

TEST_F(ListManagementTest, RefreshGivesTotalsAndProcessedCounts) {
    const auto a = Store("a", 3);
    const auto b = Store("b", 0);
    const auto c = Store("c", 4);
    // List a also holds the numbers 0 and 2, so its expected count of 0 shows that processed
    // numbers are counted per list.
    db.Prepare("update NumberList set processed=true where ListID=:prmInt and Number in ('0', '2')")
        .BindInt("prmInt", c)
        .Execute();
    const auto lists = RefreshLists(db);
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[0], (ListSummary{a, "a", 3, 0}));
    // A list without rows must still appear, with zero totals.
    EXPECT_EQ(lists[1], (ListSummary{b, "b", 0, 0}));
    EXPECT_EQ(lists[2], (ListSummary{c, "c", 4, 2}));
}

// An empty message means that the operator must see nothing, whether or not the rename succeeds.
// The names are those stored afterwards, in order.
struct RenameCase {
    const char* name;
    std::string answer;
    bool renamed;
    std::string message;
    std::vector<std::string> names;
};

// Names the case in test listings.
void PrintTo(const RenameCase& c, std::ostream* os) {
    *os << c.name;
}

class RenameTest : public ListManagementTest, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(RenameTest, RenamesOrRefuses) {
    // The first list is the one renamed; the second holds the name that the "taken" cases run
    // into.
    Store("Клиенты", 1);
    Store("Other", 1);
    EXPECT_EQ(RenameList(db, "Клиенты", GetParam().answer, op), GetParam().renamed);
    if (GetParam().message.empty()) {
        EXPECT_TRUE(op.messages.empty());
    } else {
        ASSERT_EQ(op.messages.size(), 1u);
        EXPECT_EQ(op.messages[0],
                  (ScriptedOperator::Message{GetParam().message, "Ошибка", MessageIcon::Error}));
    }
    EXPECT_EQ(Names(), GetParam().names);
}

// Blanks at the ends are trimmed before the other rules apply, so a closing tab is accepted while
// one inside the name is refused. Names are compared without letter case, Cyrillic included, but a
// list does not collide with itself: "КЛИЕНТЫ" replaces "Клиенты". Giving the same name again
// returns false without a message, as nothing changes.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenameTest,
    ::testing::Values(
        RenameCase{"NewName", "Партнёры", true, "", {"Партнёры", "Other"}},
        RenameCase{"TrimmedAnswer", "  Партнёры \t", true, "", {"Партнёры", "Other"}},
        RenameCase{"OnlyTheLetterCaseChanges", "КЛИЕНТЫ", true, "", {"КЛИЕНТЫ", "Other"}},
        RenameCase{"OnlyTheLetterCaseOfOneLetter", " клиенты ", true, "", {"клиенты", "Other"}},
        RenameCase{"Blank", " \t ", false, "Укажите имя.", {"Клиенты", "Other"}},
        RenameCase{"Tab", "Кли\tенты", false, kListNameOneLineText, {"Клиенты", "Other"}},
        RenameCase{"LineBreak", "Новые\nклиенты", false, kListNameOneLineText, {"Клиенты", "Other"}},
        RenameCase{"CarriageReturn", "Новые\rклиенты", false, kListNameOneLineText, {"Клиенты", "Other"}},
        RenameCase{"Unchanged", "Клиенты", false, "", {"Клиенты", "Other"}},
        RenameCase{"TakenInOtherCase", "oTHER", false, "Такое имя уже существует.", {"Клиенты", "Other"}},
        RenameCase{
            "TakenWithBlanksAround", "  Other ", false, "Такое имя уже существует.", {"Клиенты", "Other"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListManagementTest, ListsInUseCannotBeRenamedOrDeleted) {
    Store("L", 2);
    // Marks the list as being in use, which must block both operations.
    db.Execute("update List set Active=1");
    bool deletedCurrent = false;
    EXPECT_FALSE(RenameList(db, "l", "M", op));
    EXPECT_FALSE(DeleteList(db, "L", "L", deletedCurrent, op));
    EXPECT_FALSE(deletedCurrent);
    ASSERT_EQ(op.messages.size(), 2u);
    for (const auto& message : op.messages) {
        EXPECT_EQ(message.caption, "Внимание");
        EXPECT_EQ(message.icon, MessageIcon::Error);
    }
    // The lookup finds "L" from "l", and the message quotes the name as the caller passed it.
    EXPECT_EQ(op.messages[0].text, "Список \"l\" нельзя изменять, т.к. по нему идет рассылка.");
    EXPECT_EQ(Names(), std::vector<std::string>{"L"});
    EXPECT_EQ(Count("select count(*) from NumberList"), 2);
}

TEST_F(ListManagementTest, DeleteRemovesTheListWithItsRowsButKeepsTheJournal) {
    const auto id = Store("Gone", 3);
    Store("Kept", 2);
    // Adds a journal row for the list about to be deleted, so the last count can show that it
    // stays.
    db.Prepare("insert into NumberLog (ListID, Name) values (:prmInt, 'Gone')")
        .BindInt("prmInt", id)
        .Execute();
    bool deletedCurrent = false;
    EXPECT_TRUE(DeleteList(db, "gone", "Kept", deletedCurrent, op));
    EXPECT_FALSE(deletedCurrent);
    EXPECT_EQ(Names(), std::vector<std::string>{"Kept"});
    EXPECT_EQ(Count("select count(*) from NumberList"), 2);
    // Each number has one value, so the two numbers of the kept list leave two rows here as well.
    EXPECT_EQ(Count("select count(*) from UserValues"), 2);
    EXPECT_EQ(Count("select count(*) from NumberLog"), 1);
}

TEST_F(ListManagementTest, DeletingTheCurrentListSetsTheFlagForGood) {
    Store("Current", 1);
    Store("Other", 1);
    bool deletedCurrent = false;
    EXPECT_TRUE(DeleteList(db, "Current", "cURRENT", deletedCurrent, op));
    EXPECT_TRUE(deletedCurrent);
    // Deleting another list does not reset the flag. One variable can thus serve a series of
    // deletions, and the caller sets it to false once before the first.
    EXPECT_TRUE(DeleteList(db, "Other", "cURRENT", deletedCurrent, op));
    EXPECT_TRUE(deletedCurrent);
}

TEST_F(ListManagementTest, DeletingAListAnotherCopyRemovedChangesNothing) {
    Store("Kept", 1);
    bool deletedCurrent = false;
    // A name that is not in the store counts as deleted: the call returns true and the other list
    // keeps its row.
    EXPECT_TRUE(DeleteList(db, "Vanished", "", deletedCurrent, op));
    EXPECT_EQ(Names(), std::vector<std::string>{"Kept"});
    EXPECT_EQ(Count("select count(*) from NumberList"), 1);
}

} // namespace
} // namespace vexlor
