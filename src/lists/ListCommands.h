#pragma once

#include "base/Operator.h"
#include "lists/ListEditor.h"
#include "store/Database.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vexlor {

enum class PickerMode { Load, Save };

// The list picker window: given the mode, the catalogue's names in order and the current name, gives
// the name the operator confirmed (trimmed), or nothing when the operator cancelled.
using ListPicker = std::function<std::optional<std::string>(
    PickerMode mode, const std::vector<std::string>& names, const std::string& currentName)>;

// New: no current name, grid and text cleared. Nothing is asked about unsaved changes.
void NewList(ListEditor& editor);

// Load: rereads the catalogue, lets the operator pick a name, makes it the current name and, when a
// list of that name is stored, shows it with its text. Gives false when the operator cancelled.
bool LoadList(Database& db, ListEditor& editor, const ListPicker& picker);

// Save: checks the list, lets the operator pick a name and stores the grid and text under it; a list of
// that name in any letter case is replaced unless a mailing uses it (the lock message, nothing stored).
// The picked name becomes the current name even when the lock refuses. Gives whether it stored.
bool SaveList(Database& db, ListEditor& editor, Operator& op, const ListPicker& picker);

// What the mailing window is opened with.
struct MailingRequest {
    std::int64_t listId = 0;
    std::string listName; // as the catalogue holds it
    std::string text;
};

// Start mailing, up to the opening of the mailing window: a list with no stored counterpart (no name, or
// a name the catalogue lacks) goes through Save first, with the picker; a stored one must pass the check
// and, when it differs from the stored list, be saved after the operator agrees (unless a mailing uses
// it). Gives what to open the mailing window with, or nothing when the operator cancelled or was told
// why not.
std::optional<MailingRequest> PrepareMailing(Database& db, ListEditor& editor, Operator& op,
                                             const ListPicker& picker);

} // namespace vexlor
