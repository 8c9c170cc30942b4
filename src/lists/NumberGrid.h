#pragma once

#include "lists/NumberRule.h"

#include <string>
#include <vector>

namespace vexlor {

// The model of the number list grid, without drawing. Cells are addressed by column and row from 0:
// row 0 is the header row and column 0 the row-number column (neither holds data), column 1 holds the
// phone numbers and columns 2 and up the user columns ("N1", "N2", ...). The grid never has fewer than
// 2 columns and 2 rows.
//
// Blank state: 2 x 2, not editable, showing nothing; the program starts in it. Editing state: editable
// and showing everything.
class NumberGrid {
public:
    static constexpr int kNumberColumn = 1;
    static constexpr int kFirstUserColumn = 2;

    NumberGrid();

    int ColCount() const { return m_colCount; }
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    int DataRowCount() const { return RowCount() - 1; }
    int UserColumnCount() const { return m_colCount - 2; }
    bool IsBlank() const { return m_blank; }

    // Empty for cells outside the grid.
    const std::string& Cell(int col, int row) const;
    // Cells outside the grid are not stored.
    void SetCell(int col, int row, std::string text);
    // Number cell of data row `row` (1-based, as the grid counts rows).
    const std::string& Number(int row) const { return Cell(kNumberColumn, row); }

    // Data row `row` (1-based) holds `cells` from the number column on; cells beyond them are empty.
    // Cells beyond the grid's width are dropped.
    void SetRow(int row, std::vector<std::string> cells);
    // Resizes (at least 2 x 2); the cells that fall outside are emptied first.
    void SetSize(int cols, int rows);
    // Switches to the editing state without touching cells.
    void SetEditing() { m_blank = false; }
    // Empties every cell and returns to the blank 2 x 2 grid.
    void Reset();

    // One empty row at the bottom / one empty user column at the right.
    void AppendRow();
    void AppendColumn();
    // Removes a data row / a data column: the following ones move up / left by one.
    void RemoveRow(int row);
    void RemoveColumn(int col);

    // What the operator typed into a cell: a number that passes the list's number rule is stored in its
    // normal form ("8 (916) 123-45-67" as "79161234567" under the trunk-8 option), anything else as
    // typed, so that the check names its row.
    void EnterCell(int col, int row, std::string text, const NumberOptions& options);

    // Whether a character typed while cell column `col` is being edited goes in: the number column takes
    // the digits, "+", the separators of a written number (space, brackets, "-", ".") and control
    // characters (backspace, enter, ...); other columns take anything.
    static bool AcceptsTypedChar(int col, char32_t c);

    // Header texts: "Номер" for column 1, "N<k>" for user column k; row numbers for rows 1 and up;
    // nothing in the blank state.
    std::string ColumnCaption(int col) const;
    std::string RowCaption(int row) const;

private:
    int m_colCount = 2;
    // m_rows[row][col]; a row keeps the cells up to its last one set, at most m_colCount, and the cells
    // to its right read as empty. So a wide line among many short ones costs only its own cells.
    std::vector<std::vector<std::string>> m_rows;
    bool m_blank = true;
};

} // namespace vexlor
