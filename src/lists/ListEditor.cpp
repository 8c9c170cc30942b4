/*
 * Carries out the editing commands on the grid and the message text, and checks both before a save
 * or a mailing. A blank grid is a state of its own: adding only makes it editable, while deleting
 * and normalising leave it alone. Changes are found by comparing the content with a copy taken at
 * the last MarkUnmodified, so the commands need not record what they alter.
 */
#include "lists/ListEditor.h"

#include "lists/ListText.h"
#include "lists/NumberRule.h"

namespace vexlor {

void ListEditor::ClearList() {
    grid.Reset();
    text.clear();
}

void ListEditor::AddRow() {
    if (grid.IsBlank())
        grid.SetEditing();
    else
        grid.AppendRow();
}

void ListEditor::AddColumn() {
    if (grid.IsBlank())
        grid.SetEditing();
    else
        grid.AppendColumn();
}

void ListEditor::DeleteRow(int row) {
    if (grid.IsBlank())
        return;
    if (grid.DataRowCount() > 1)
        grid.RemoveRow(row);
    else
        ClearList();
}

void ListEditor::DeleteColumn(int col, Operator& op) {
    if (grid.IsBlank())
        return;
    // This test comes before the one for the number column. With no user columns left, deleting
    // the number column clears the list instead of being refused.
    if (grid.UserColumnCount() == 0) {
        ClearList();
        return;
    }
    if (col == NumberGrid::kNumberColumn) {
        op.ShowMessage("Нельзя удалить столбец номеров!", kCaptionError, MessageIcon::Error);
        return;
    }
    grid.RemoveColumn(col);
}

bool ListEditor::CheckList(Operator& op) const {
    if (!grid.IsBlank()) {
        // Data rows count from 1, so the row number in the message is the grid's own.
        for (int row = 1; row <= grid.DataRowCount(); ++row) {
            if (!IsValidListNumber(grid.Number(row))) {
                op.ShowMessage("В строке №" + std::to_string(row) + " содержится неправильный номер!",
                               kCaptionError, MessageIcon::Error);
                return false;
            }
        }
    }
    // A length of exactly 3200 passes. This limit holds for a blank grid too, unlike the checks
    // for numbers and for an empty text.
    if (EditorTextLength(text) > kMaxTextLength) {
        op.ShowMessage("Превышена максимальная длина текста СМС (3200 символов).", kCaptionError,
                       MessageIcon::Error);
        return false;
    }
    if (!grid.IsBlank() && TrimBlanks(text).empty()) {
        op.ShowMessage("Не указан текст СМС.", kCaptionError, MessageIcon::Error);
        return false;
    }
    return true;
}

void ListEditor::CheckCommand(Operator& op) const {
    if (CheckList(op))
        op.ShowMessage("Ошибок не обнаружено.", kCaptionInformation, MessageIcon::Information);
}

void ListEditor::NormaliseNumbers() {
    if (grid.IsBlank())
        return;
    // A number without a normal form gives no value, and its cell is left untouched for CheckList
    // to report.
    for (int row = 1; row <= grid.DataRowCount(); ++row)
        if (std::optional<std::string> number = NormalisedListNumber(grid.Number(row), numberOptions))
            grid.SetCell(NumberGrid::kNumberColumn, row, std::move(*number));
}

std::vector<std::string> ListEditor::PlaceholderMenuItems() const {
    std::vector<std::string> items;
    // The number column is not counted: a grid with two user columns gives "№1" and "№2".
    for (int k = 1; k <= grid.UserColumnCount(); ++k)
        items.push_back("№" + std::to_string(k));
    return items;
}

namespace {

// Same state, size and cell texts: a row that keeps an emptied cell reads as one that never had it.
bool SameContent(const NumberGrid& a, const NumberGrid& b) {
    // Equal sizes are settled first, so the loops can use the bounds of one grid for both. Row 0
    // and column 0 are not compared.
    if (a.IsBlank() != b.IsBlank() || a.ColCount() != b.ColCount() || a.RowCount() != b.RowCount())
        return false;
    for (int row = 1; row < a.RowCount(); ++row)
        for (int col = 1; col < a.ColCount(); ++col)
            if (a.Cell(col, row) != b.Cell(col, row))
                return false;
    return true;
}

} // namespace

bool ListEditor::IsModified() const {
    // An edit that is undone by hand reads as unmodified again. The current name takes no part,
    // and the cells are compared only when the texts are equal.
    return text != m_unmodifiedText || !SameContent(grid, m_unmodifiedGrid);
}

void ListEditor::MarkUnmodified() {
    m_unmodifiedGrid = grid;
    m_unmodifiedText = text;
}

std::string ListEditor::NameStatusText() const {
    return "Имя списка: " + (currentName.empty() ? std::string("[нет]") : currentName);
}

} // namespace vexlor
