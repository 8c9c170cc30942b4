#pragma once

#include "base/Operator.h"
#include "lists/ListEditor.h"
#include "store/Database.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexlor {

// UpdateListText found no list with the given ID: "Не найдено имя в таб. List!".
class ListNotFoundError : public std::runtime_error {
public:
    ListNotFoundError() : std::runtime_error("Не найдено имя в таб. List!") {}
};

// All stored lists in key order, names and texts trimmed.
std::vector<TListName> ReadListNames(Database& db);
// The catalogue entry with that name without regard to letter case (Latin and Cyrillic), or null.
const TListName* FindListName(const std::vector<TListName>& catalogue, const std::string& name);

// Appends a list row (not active) and gives its new ID.
std::int64_t AddList(Database& db, const std::string& name, const std::string& text);
// Replaces the text of list `id`; ListNotFoundError when there is none.
void UpdateListText(Database& db, std::int64_t id, const std::string& text);
// Appends the grid's rows as the numbers and values of list `id`: per number its NumberList row, then
// one UserValues row per user column in column order, empty cells included. A blank grid stores nothing.
void WriteListRows(Database& db, std::int64_t id, const NumberGrid& grid);
// Removes the numbers and values of list `id`, values first.
void DeleteListRows(Database& db, std::int64_t id);
// Fills the grid from list `id` (ClearList first, so the message text is emptied too); a list without
// numbers leaves the grid blank.
void ShowList(Database& db, std::int64_t id, ListEditor& editor);

// The lock: whether a mailing runs over the list (its Active flag; blank or no list counts as false).
bool ListActiveByID(Database& db, std::int64_t id);
bool ListActiveByName(Database& db, const std::string& name);
// "Список "<name>" нельзя изменять, т.к. по нему идет рассылка." (caption "Внимание", error icon).
void ShowLockMessage(Operator& op, const std::string& name);

// Whether the grid and the text differ from the stored list of the current name (rereads the
// catalogue); a name with no stored list counts as unchanged.
bool IsListChanged(Database& db, ListEditor& editor);

// Stores the grid and the text under the current name, replacing a list of that name (in any letter
// case) or adding one; no lock test. The grid's numbers take their normal form first (NormaliseNumbers). Runs
// in one transaction and rereads the catalogue.
void SaveCurrentList(Database& db, ListEditor& editor);

} // namespace vexlor
