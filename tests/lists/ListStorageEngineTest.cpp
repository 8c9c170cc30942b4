// A list saved and read back on each engine: the server adds the numbers many to a statement, and each
// number's values must still go to its own row.
#include "lists/ListEditor.h"
#include "lists/ListStorage.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

namespace vexlor {
namespace {

class ListStorageEngineTest : public ::testing::TestWithParam<test::Engine> {
protected:
    void SetUp() override {
        if (!m_store.Available())
            GTEST_SKIP() << test::kNoTestServer;
    }
    test::TestDatabase m_store{GetParam()};
};

// More numbers than one statement takes on a server, and a last statement only partly full.
TEST_P(ListStorageEngineTest, EveryNumberKeepsItsOwnValuesAcrossStatements) {
    constexpr int kRows = 1203;
    Database db = m_store.OpenProgramStore();
    ListEditor editor;
    editor.grid.SetSize(4, kRows + 1);
    editor.grid.SetEditing();
    for (int row = 1; row <= kRows; ++row) {
        editor.grid.SetCell(1, row, "+7900" + std::to_string(1000000 + row));
        editor.grid.SetCell(2, row, "Абонент " + std::to_string(row));
        editor.grid.SetCell(3, row, row % 2 == 0 ? std::to_string(row) : "");
    }
    editor.grid.SetCell(1, 7, editor.grid.Number(6)); // the same number twice
    editor.text = "[№1]";
    editor.currentName = "big";
    SaveCurrentList(db, editor);
    ASSERT_FALSE(editor.catalogue.empty());

    ListEditor loaded;
    ShowList(db, editor.catalogue.front().ID, loaded);
    ASSERT_EQ(loaded.grid.DataRowCount(), kRows);
    for (int row = 1; row <= kRows; ++row) {
        EXPECT_EQ(loaded.grid.Number(row), editor.grid.Number(row)) << row;
        EXPECT_EQ(loaded.grid.Cell(2, row), editor.grid.Cell(2, row)) << row;
        EXPECT_EQ(loaded.grid.Cell(3, row), editor.grid.Cell(3, row)) << row;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ListStorageEngineTest,
                         ::testing::Values(test::Engine::Sqlite, test::Engine::Postgres),
                         test::EngineNamer());

} // namespace
} // namespace vexlor
