#pragma once

#include "lists/ListEditor.h"

#include <string>

namespace vexlor::bench {

// The list the store benches save, load and copy: 100,000 numbers, each with three values.
inline constexpr int kBigListNumbers = 100000;
inline constexpr int kBigListValueColumns = 3;

inline ListEditor BigList() {
    ListEditor editor;
    NumberGrid& grid = editor.grid;
    grid.SetSize(kBigListValueColumns + 2, kBigListNumbers + 1);
    grid.SetEditing();
    for (int row = 1; row <= kBigListNumbers; ++row) {
        grid.SetCell(1, row, "+7900" + std::to_string(1000000 + row));
        grid.SetCell(2, row, "Абонент " + std::to_string(row));
        grid.SetCell(3, row, std::to_string(row * 7 % 10000));
        grid.SetCell(4, row, "2024-01-" + std::to_string(row % 28 + 1));
    }
    editor.text = "Здравствуйте, [№1]! Ваш долг [№2] руб. до [№3].";
    editor.currentName = "Большой список";
    return editor;
}

} // namespace vexlor::bench
