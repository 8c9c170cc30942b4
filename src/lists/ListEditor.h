#pragma once

#include "base/Operator.h"
#include "lists/NumberGrid.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vexlor {

// A stored list as the catalogue knows it: its key, its name and its message text, both trimmed.
struct TListName {
    std::int64_t ID = 0;
    std::string Name;
    std::string TextSMS;
    bool operator==(const TListName&) const = default;
};

// The longest message text the editor accepts, line breaks counting two.
inline constexpr std::size_t kMaxTextLength = 3200;

// What the main window holds of the list being edited: the grid, the message text, the name of the
// stored list it belongs to (empty for none) and the cached catalogue of stored lists. The commands of
// the grid's toolbar act on it; messages go to the operator.
class ListEditor {
public:
    NumberGrid grid;
    std::string text;
    std::string currentName;
    std::vector<TListName> catalogue;
    // How numbers are read when they are typed, imported or saved (from the settings).
    NumberOptions numberOptions;

    // Clear: every cell emptied, blank 2 x 2 grid, empty message text. The list name stays.
    void ClearList();
    void SetGridEditing() { grid.SetEditing(); }

    // In the blank state these make the grid editable without adding anything.
    void AddRow();
    void AddColumn();
    // `row` / `col` is the current cell's. Nothing in the blank state; removing the last data row or
    // the only data column clears the list (text included). With user columns present the number column
    // cannot be removed: "Нельзя удалить столбец номеров!".
    void DeleteRow(int row);
    void DeleteColumn(int col, Operator& op);

    // The check before saving and mailing: every number valid (editing state only), the text within
    // 3200 characters, a text that is not empty (editing state only). The first failure is shown and
    // gives false.
    bool CheckList(Operator& op) const;
    // The check command: the check, then "Ошибок не обнаружено." when it passes.
    void CheckCommand(Operator& op) const;
    // Every number that passes the number rule takes its normal form (separators dropped, trunk 8 under
    // the option); the others stay as they are. Nothing in the blank state.
    void NormaliseNumbers();

    // Captions of the placeholder menu: "№1", "№2", ... one per user column.
    std::vector<std::string> PlaceholderMenuItems() const;
    // The status bar text for the current name: "Имя списка: <name>" or "Имя списка: [нет]".
    std::string NameStatusText() const;

    // Whether the grid or the text differ from what they were at the last MarkUnmodified: the list
    // commands mark a new list, a load and a save, so that closing or replacing the list can ask first.
    bool IsModified() const;
    void MarkUnmodified();

private:
    NumberGrid m_unmodifiedGrid;
    std::string m_unmodifiedText;
};

} // namespace vexlor
