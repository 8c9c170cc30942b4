#pragma once

#include "lists/NumberGrid.h"

#include <string>
#include <vector>

namespace vexlor::test {

// An editing grid with the given data rows: each row the number followed by its user column values.
inline NumberGrid MakeGrid(const std::vector<std::vector<std::string>>& rows) {
    NumberGrid grid;
    std::size_t width = 1;
    for (const auto& row : rows)
        width = std::max(width, row.size());
    grid.SetSize(static_cast<int>(width) + 1, static_cast<int>(rows.size()) + 1);
    grid.SetEditing();
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            grid.SetCell(static_cast<int>(c) + 1, static_cast<int>(r) + 1, rows[r][c]);
    return grid;
}

// The data rows of a grid, number column first.
inline std::vector<std::vector<std::string>> RowsOf(const NumberGrid& grid) {
    std::vector<std::vector<std::string>> rows;
    for (int r = 1; r <= grid.DataRowCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 1; c < grid.ColCount(); ++c)
            row.push_back(grid.Cell(c, r));
        rows.push_back(row);
    }
    return rows;
}

} // namespace vexlor::test
