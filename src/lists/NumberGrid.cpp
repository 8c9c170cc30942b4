/*
 * Keeps the cells of the number list in rows of uneven length and answers reads past a row's end
 * with an empty string. Single cells are written through SetCell and whole rows through SetRow;
 * growth goes through SetSize, which holds the 2 x 2 minimum. Indexes out of range are ignored
 * rather than reported, so a caller gets no sign that an edit was dropped.
 */
#include "lists/NumberGrid.h"

#include <algorithm>

namespace vexlor {
namespace {

// Cell returns a reference, so the empty answer needs an object that outlives the call.
const std::string kEmpty;

} // namespace

NumberGrid::NumberGrid() {
    Reset();
}

const std::string& NumberGrid::Cell(int col, int row) const {
    if (col < 0 || col >= m_colCount || row < 0 || row >= RowCount())
        return kEmpty;
    const auto& cells = m_rows[static_cast<std::size_t>(row)];
    return static_cast<std::size_t>(col) < cells.size() ? cells[static_cast<std::size_t>(col)] : kEmpty;
}

void NumberGrid::SetCell(int col, int row, std::string text) {
    if (col < 0 || col >= m_colCount || row < 0 || row >= RowCount())
        return;
    auto& cells = m_rows[static_cast<std::size_t>(row)];
    // Clearing a cell past the row's stored end must not lengthen the row; it reads as empty
    // already.
    if (static_cast<std::size_t>(col) >= cells.size()) {
        if (text.empty())
            return;
        cells.resize(static_cast<std::size_t>(col) + 1);
    }
    cells[static_cast<std::size_t>(col)] = std::move(text);
}

void NumberGrid::SetRow(int row, std::vector<std::string> cells) {
    if (row < 1 || row >= RowCount())
        return;
    const auto width = static_cast<std::size_t>(m_colCount);
    // One place is kept for column 0, which is added below: with 4 columns, 5 given cells are cut
    // to 3 and the row ends up with 4.
    if (cells.size() + 1 > width)
        cells.resize(width - 1);
    cells.insert(cells.begin(), std::string()); // the row-number column
    cells.shrink_to_fit();
    m_rows[static_cast<std::size_t>(row)] = std::move(cells);
}

void NumberGrid::SetSize(int cols, int rows) {
    cols = std::max(cols, 2);
    rows = std::max(rows, 2);
    m_rows.resize(static_cast<std::size_t>(rows));
    // Rows are really cut, so widening the grid again later does not bring old texts back.
    for (auto& row : m_rows)
        if (row.size() > static_cast<std::size_t>(cols))
            row.resize(static_cast<std::size_t>(cols));
    m_colCount = cols;
}

void NumberGrid::Reset() {
    m_rows.assign(2, std::vector<std::string>());
    m_colCount = 2;
    m_blank = true;
}

void NumberGrid::AppendRow() {
    SetSize(m_colCount, RowCount() + 1);
}

void NumberGrid::AppendColumn() {
    SetSize(m_colCount + 1, RowCount());
}

void NumberGrid::RemoveRow(int row) {
    // Row 0 is the header, and the last data row stays, which keeps the 2-row minimum.
    if (row < 1 || row >= RowCount() || RowCount() <= 2)
        return;
    m_rows.erase(m_rows.begin() + row);
}

void NumberGrid::RemoveColumn(int col) {
    if (col < 1 || col >= m_colCount || m_colCount <= 2)
        return;
    // Rows that end before this column have nothing to shift.
    for (auto& cells : m_rows)
        if (static_cast<std::size_t>(col) < cells.size())
            cells.erase(cells.begin() + col);
    --m_colCount;
}

void NumberGrid::EnterCell(int col, int row, std::string text, const NumberOptions& options) {
    if (col == kNumberColumn)
        if (std::optional<std::string> number = NormalisedListNumber(text, options))
            text = std::move(*number);
    SetCell(col, row, std::move(text));
}

bool NumberGrid::AcceptsTypedChar(int col, char32_t c) {
    if (col != kNumberColumn)
        return true;
    return (c >= U'0' && c <= U'9') || c == U'+' || c == U' ' || c == U'(' || c == U')' || c == U'-' ||
           c == U'.' || c < 32;
}

std::string NumberGrid::ColumnCaption(int col) const {
    if (m_blank || col < kNumberColumn || col >= m_colCount)
        return {};
    if (col == kNumberColumn)
        return "Номер";
    // User columns start at 2, so column 2 is "N1".
    std::string caption(1, 'N');
    caption.append(std::to_string(col - 1));
    return caption;
}

std::string NumberGrid::RowCaption(int row) const {
    if (m_blank || row < 1 || row >= RowCount())
        return {};
    return std::to_string(row);
}

} // namespace vexlor
