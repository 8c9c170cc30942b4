/*
 * Carries out the New, Load, Save and start-mailing commands, moving a list between the editor and
 * the database. Names come from the picker, which is offered a catalogue just reread from the
 * database. Where a list is written, the test for a running mailing and the write share one
 * transaction. PrepareMailing goes through SaveList when the current name has no stored list, and
 * otherwise saves only after the operator agrees.
 */
#include "lists/ListCommands.h"

#include "lists/ListStorage.h"
#include "lists/ListText.h"
#include "store/Transaction.h"

namespace vexlor {
namespace {

std::vector<std::string> Names(const std::vector<TListName>& catalogue) {
    std::vector<std::string> names;
    names.reserve(catalogue.size());
    for (const TListName& entry : catalogue)
        names.push_back(entry.Name);
    return names;
}

constexpr const char* kSaveFirst = "Сохраните список в БД, чтобы запустить рассылку.";

} // namespace

void NewList(ListEditor& editor) {
    editor.currentName.clear();
    editor.ClearList();
    // Marked last, so that the emptied grid and text become the state IsModified compares with.
    editor.MarkUnmodified();
}

bool LoadList(Database& db, ListEditor& editor, const ListPicker& picker) {
    editor.catalogue = ReadListNames(db);
    const auto picked = picker(PickerMode::Load, Names(editor.catalogue), editor.currentName);
    if (!picked)
        return false;
    // A name the catalogue lacks still becomes the current one; grid, text and the modified state
    // then stay as they were, and the result is true.
    editor.currentName = *picked;
    if (const TListName* entry = FindListName(editor.catalogue, editor.currentName)) {
        const TListName found = *entry; // ShowList does not touch the catalogue, but keep a copy anyway
        ShowList(db, found.ID, editor);
        editor.text = found.TextSMS;
        editor.MarkUnmodified();
    }
    return true;
}

bool SaveList(Database& db, ListEditor& editor, Operator& op, const ListPicker& picker) {
    // Checked before the picker opens, so the operator is not asked for a name for a list that
    // would be refused.
    if (!editor.CheckList(op))
        return false;
    editor.catalogue = ReadListNames(db);
    const auto picked = picker(PickerMode::Save, Names(editor.catalogue), editor.currentName);
    if (!picked)
        return false;
    // An empty refusal means the name is acceptable. The trimmed name is tested because that is
    // the form stored as currentName.
    if (const std::string refusal = ListNameRefusal(TrimBlanks(*picked)); !refusal.empty()) {
        op.ShowMessage(refusal, kCaptionError, MessageIcon::Error);
        return false;
    }
    editor.currentName = TrimBlanks(*picked);
    {
        // The lock test and the save are one unit: a mailing cannot start in between, and a failure
        // leaves the stored list as it was.
        Transaction transaction(db);
        // Read again inside the transaction, since the stored lists may have changed while the
        // picker was open.
        const auto catalogue = ReadListNames(db);
        if (const TListName* entry = FindListName(catalogue, editor.currentName);
            entry != nullptr && ListActiveByID(db, entry->ID)) {
            ShowLockMessage(op, editor.currentName);
            return false;
        }
        SaveCurrentList(db, editor);
        transaction.Commit();
    }
    // Reached only after the commit: a write that throws leaves the editor's modified state as it
    // was.
    editor.MarkUnmodified();
    editor.catalogue = ReadListNames(db);
    return true;
}

std::optional<MailingRequest> PrepareMailing(Database& db, ListEditor& editor, Operator& op,
                                             const ListPicker& picker) {
    editor.catalogue = ReadListNames(db);
    const bool stored = !TrimBlanks(editor.currentName).empty() &&
                        FindListName(editor.catalogue, editor.currentName) != nullptr;
    // A list saved here is not checked again, as SaveList has done so. A stored list that passes
    // the check and is unchanged falls through all branches, with no write and no lock test.
    if (!stored) {
        // Nothing stored to mail yet: the usual Save (check, name, lock) comes first, then the start.
        if (!SaveList(db, editor, op, picker))
            return std::nullopt;
    } else if (!editor.CheckList(op)) {
        return std::nullopt;
    } else if (IsListChanged(db, editor)) {
        const Answer answer =
            op.Ask({"Данные в списке были изменены. Сохранить\rизменения в БД и запустить рассылку?",
                    kCaptionQuestion, QuestionButtons::YesNo, Answer::No});
        // Anything but Yes calls the mailing off; the older stored version is not mailed instead.
        if (answer != Answer::Yes)
            return std::nullopt;
        Transaction transaction(db);
        if (ListActiveByName(db, editor.currentName)) {
            ShowLockMessage(op, editor.currentName);
            return std::nullopt;
        }
        SaveCurrentList(db, editor);
        transaction.Commit();
    }
    // The stored list now holds what the editor shows.
    editor.MarkUnmodified();
    // SaveList may have changed the current name and added a list, so the entry is looked up
    // afresh.
    editor.catalogue = ReadListNames(db);
    const TListName* entry = FindListName(editor.catalogue, editor.currentName);
    // Without a catalogue entry there is no ID to mail by, so no request is given.
    if (entry == nullptr) {
        op.ShowMessage(kSaveFirst, kCaptionError, MessageIcon::Error);
        return std::nullopt;
    }
    // ID and name come from the catalogue, the text from the editor.
    return MailingRequest{entry->ID, entry->Name, editor.text};
}

} // namespace vexlor
