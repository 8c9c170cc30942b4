#pragma once

#include "base/Operator.h"
#include "store/Database.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vexlor {

// One line of the list management window: name, count of numbers, count of processed numbers.
struct ListSummary {
    std::int64_t id = 0;
    std::string name;
    std::int64_t total = 0;
    std::int64_t processed = 0;
    bool operator==(const ListSummary&) const = default;
};

// Every stored list in key order with its counts.
std::vector<ListSummary> RefreshLists(Database& db);

// Renames list `oldName` to `answer` trimmed. Refused with the lock message while a mailing uses the
// list, with ListNameRefusal's message for a blank name or one with a tab or a line break, and with
// "Такое имя уже существует." when another list has the new name in any letter case. A new name that
// differs from the old one only in letter case is carried out; the very same name changes nothing.
// Gives whether it renamed.
bool RenameList(Database& db, const std::string& oldName, const std::string& answer, Operator& op);

// Deletes list `name` with its numbers and values (the send journal keeps its rows), in one transaction.
// Refused with the lock message while a mailing uses it. Sets `deletedCurrent` when `name` is the
// editor's current list (any letter case), even if another copy removed the list meanwhile. Gives
// whether the lock let it go ahead.
bool DeleteList(Database& db, const std::string& name, const std::string& currentName, bool& deletedCurrent,
                Operator& op);

} // namespace vexlor
