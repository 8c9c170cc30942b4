// smsvexlor-cli list ...: the stored number lists without windows.
#include "lists/ListCommands.h"

#include "base/InstanceSlots.h"
#include "base/Operator.h"
#include "base/TrafficLog.h"
#include "cli/CliCommon.h"
#include "cli/JsonOutput.h"
#include "lists/ListEditor.h"
#include "lists/ListFile.h"
#include "lists/ListManagement.h"
#include "lists/ListStorage.h"
#include "lists/ListText.h"
#include "settings/SettingsStore.h"
#include "store/StoreError.h"

#include <iostream>
#include <new>
#include <optional>
#include <string>

namespace vexlor::cli {
namespace {

// Shows results on standard output; the first error or refusal becomes the command's one-line reason.
class CliOperator : public Operator {
public:
    // Only the first refusal is kept, as later messages are often just its consequences and the
    // command has one line for the reason. Any icon other than Information counts as a refusal.
    // The caption is dropped.
    void ShowMessage(const std::string& text, const std::string&, MessageIcon icon) override {
        if (icon == MessageIcon::Information)
            std::cout << text << '\n';
        else if (!m_refusal)
            m_refusal = text;
    }
    // Nobody is there to answer, so every question is declined and nothing that waits for a Yes
    // goes ahead.
    Answer Ask(const Question&) override { return Answer::No; }

    // Ends the command with the refusal, if there was one.
    void ThrowIfRefused() const {
        // Called after the list operation has returned. ShowMessage only records the text, so the
        // operation is never cut short by an exception from its own message.
        if (m_refusal)
            throw CliFailure(*m_refusal);
    }

private:
    // Optional and not a plain string, so that "no refusal" is told apart from a refusal with an
    // empty text.
    std::optional<std::string> m_refusal;
};

// Every command that opens the database first claims an instance slot, as every copy of the program does.
Database OpenListStore() {
    return OpenCliStore(true);
}

// Turns a name from the command line into the stored entry or ends the command. The entry is
// returned by value, because the catalogue it was found in is gone when this function returns.
TListName FindStoredList(Database& db, const std::string& name) {
    const auto catalogue = ReadListNames(db);
    const TListName* entry = FindListName(catalogue, name);
    if (entry == nullptr)
        throw CliFailure("Список \"" + name + "\" не найден.");
    return *entry;
}

// The arguments of "list import". `text` stays empty without --text, and the list is then saved
// with an empty message text.
struct ImportOptions {
    std::string file;
    std::string name;
    std::string text;
};

// Loads a file into an editor and saves the editor as a stored list, the two steps a user would
// take in the window. Gives 1 when SaveList did not save and no refusal was shown; with a refusal
// the command fails with its text.
int Import(const ImportOptions& options) {
    // The name is judged before the file is read, and the file before anything is stored.
    if (const std::string refusal = ListNameRefusal(TrimBlanks(options.name)); !refusal.empty())
        throw CliFailure(refusal);
    Database db = OpenListStore();
    ListEditor editor;
    // Set before the import, which receives the editor together with its number options.
    editor.numberOptions.trunkEightIsRussian = ReadSettings().TrunkEightIsRussian;
    // The messages are printed only after the import has returned, so a file refused by an
    // exception prints none. Other exceptions are left to Guarded.
    try {
        for (const std::string& message : ImportListFile(options.file, editor).messages)
            std::cout << message << '\n';
    } catch (const ListFileError& refused) {
        throw CliFailure(refused.what());
    }
    // Assigned after the import, so the text that is saved is the one from the command line.
    editor.text = options.text;
    CliOperator op;
    // Answers the request for a name with the one from --name, whatever mode, names or suggestion
    // it is given.
    const ListPicker picker = [&](PickerMode, const std::vector<std::string>&,
                                  const std::string&) -> std::optional<std::string> { return options.name; };
    const bool saved = SaveList(db, editor, op, picker);
    // Before the status is returned, so that a refusal reaches the user as its reason and not as a
    // bare 1.
    op.ThrowIfRefused();
    return saved ? 0 : 1;
}

// Loads the stored list into an editor grid and writes the grid to the file. The list is looked up
// first, so an unknown name fails before the file is touched.
int Export(const std::string& name, const std::string& file) {
    Database db = OpenListStore();
    const TListName list = FindStoredList(db, name);
    ListEditor editor;
    ShowList(db, list.ID, editor);
    // A false result is reported as a list without numbers, and the command fails, whereas Show
    // treats an empty list as a success with no output.
    if (!ExportListFile(editor.grid, file))
        throw CliFailure("Список \"" + list.Name + "\" не содержит номеров.");
    return 0;
}

// Prints the numbers of a stored list with their values, one row a line or one JSON object a row,
// in the order of the grid.
int Show(const std::string& name, bool json) {
    Database db = OpenListStore();
    const TListName list = FindStoredList(db, name);
    ListEditor editor;
    ShowList(db, list.ID, editor);
    // An empty list prints nothing in either form and ends with success, so a script reads it as
    // zero records.
    if (editor.grid.IsBlank())
        return 0;
    if (json) {
        // Data rows count from 1 up to and including DataRowCount(). The number has a field of its
        // own, so the values start one column after it.
        for (int row = 1; row <= editor.grid.DataRowCount(); ++row) {
            // Made an array explicitly: a default JSON value is null, and a list with no further
            // columns must still give [] here.
            JsonObject values = JsonObject::array();
            for (int col = NumberGrid::kNumberColumn + 1; col < editor.grid.ColCount(); ++col)
                values.push_back(editor.grid.Cell(col, row));
            PrintJson({{"type", "number"},
                       {"number", editor.grid.Cell(NumberGrid::kNumberColumn, row)},
                       {"values", values}});
        }
        return 0;
    }
    // The same rows as plain text, this time starting at the number column itself; the tab goes
    // before every cell but the first.
    for (int row = 1; row <= editor.grid.DataRowCount(); ++row) {
        for (int col = NumberGrid::kNumberColumn; col < editor.grid.ColCount(); ++col)
            std::cout << (col > NumberGrid::kNumberColumn ? "\t" : "") << editor.grid.Cell(col, row);
        std::cout << '\n';
    }
    return 0;
}

// Prints name, total and processed for each list; the JSON objects carry the id as well. With no
// lists it prints nothing and succeeds.
int List(bool json) {
    Database db = OpenListStore();
    for (const ListSummary& list : RefreshLists(db))
        if (json)
            PrintJson({{"type", "list"},
                       {"id", list.id},
                       {"name", list.name},
                       {"total", list.total},
                       {"processed", list.processed}});
        else
            std::cout << list.name << '\t' << list.total << '\t' << list.processed << '\n';
    return 0;
}

int Rename(const std::string& oldName, const std::string& newName) {
    Database db = OpenListStore();
    // An unknown old name ends the command here. Below, the name as it is stored is passed on, not
    // the one typed.
    const TListName list = FindStoredList(db, oldName);
    CliOperator op;
    RenameList(db, list.Name, newName, op);
    op.ThrowIfRefused();
    return 0;
}

int Remove(const std::string& name) {
    Database db = OpenListStore();
    const TListName list = FindStoredList(db, name);
    CliOperator op;
    // Required by DeleteList as a place for its answer and not read afterwards.
    bool deletedCurrent = false;
    DeleteList(db, list.Name, "", deletedCurrent, op);
    op.ThrowIfRefused();
    return 0;
}

// A database failure (a full disk, a read-only database, a pattern SQLite finds too complex) ends the
// command with one line on standard error, in the user's words; SQLite's message and the statement it
// ran go to the traffic log of the slot.
Action Guarded(std::function<int()> command) {
    // The wrapper owns the command, so what the command captured lives as long as the action. A
    // CliFailure raised inside already has its text and passes through unchanged.
    return [command = std::move(command)] {
        try {
            return command();
        } catch (const StoreError& error) {
            // The command's locals, its Database among them, are already destroyed when this block
            // runs. The logs are opened just for this entry.
            const std::string text = error.what();
            // A negative number means that no slot was claimed, for instance when the failure came
            // before that; the entry then goes to the log of slot 0.
            StartLogs(InstanceNumber() < 0 ? 0 : InstanceNumber());
            AddLog(text + "\r", LogKind::PR_S);
            // Flushed and closed before the throw, so the entry is written out by the time the
            // user sees the short message.
            FlushLogs();
            StopLogs();
            throw CliFailure(StoreErrorText(error));
        } catch (const std::bad_alloc&) {
            throw CliFailure("Недостаточно памяти для выполнения команды.");
        }
    };
}

// Declares the "list" commands. Each keeps its arguments in a shared object, as the parser writes
// them and the action reads them after this function has returned. Every action goes through
// Guarded; a new one needs it too, or a database failure would leave without the short message and
// the log entry.
void AddListCommands(CLI::App& app) {
    CLI::App* list = app.add_subcommand("list", "Сохраненные списки номеров");
    list->require_subcommand(1);

    auto import = std::make_shared<ImportOptions>();
    CLI::App* importCommand =
        list->add_subcommand("import", "Загрузить файл списка и сохранить его под именем");
    importCommand
        ->add_option(
            "FILE", import->file,
            "Файл списка (Windows-1251 или UTF-8; между полями \";\", \",\" или табуляция; поля в кавычках; "
            "строка заголовков столбцов пропускается)")
        ->required();
    importCommand->add_option("--name", import->name, "Имя, под которым сохранить список")->required();
    importCommand->add_option("--text", import->text, "Текст СМС списка");
    SetAction(importCommand, Guarded([import] { return Import(*import); }));

    // first is the name of the list and second the file, in the order of the positional arguments.
    auto exportArgs = std::make_shared<std::pair<std::string, std::string>>();
    CLI::App* exportCommand =
        list->add_subcommand("export", "Записать сохраненный список в файл (Windows-1251)");
    exportCommand->add_option("NAME", exportArgs->first, "Имя списка")->required();
    exportCommand->add_option("FILE", exportArgs->second, "Файл для записи")->required();
    SetAction(exportCommand, Guarded([exportArgs] { return Export(exportArgs->first, exportArgs->second); }));

    CLI::App* lsCommand =
        list->add_subcommand("ls", "Имя, всего номеров и обработано номеров каждого списка");
    auto lsJson = std::make_shared<bool>(false);
    AddJsonFlag(lsCommand, *lsJson);
    SetAction(lsCommand, Guarded([lsJson] { return List(*lsJson); }));

    // first is the present name, second the new one; swapping them would look for the new name
    // among the stored lists.
    auto renameArgs = std::make_shared<std::pair<std::string, std::string>>();
    CLI::App* renameCommand = list->add_subcommand("rename", "Переименовать список");
    renameCommand->add_option("OLD", renameArgs->first, "Нынешнее имя")->required();
    renameCommand->add_option("NEW", renameArgs->second, "Новое имя")->required();
    SetAction(renameCommand, Guarded([renameArgs] { return Rename(renameArgs->first, renameArgs->second); }));

    auto removeName = std::make_shared<std::string>();
    CLI::App* removeCommand = list->add_subcommand("rm", "Удалить список с его номерами");
    removeCommand->add_option("NAME", *removeName, "Имя списка")->required();
    SetAction(removeCommand, Guarded([removeName] { return Remove(*removeName); }));

    auto showName = std::make_shared<std::string>();
    CLI::App* showCommand = list->add_subcommand("show", "Номера и значения списка через табуляцию");
    showCommand->add_option("NAME", *showName, "Имя списка")->required();
    auto showJson = std::make_shared<bool>(false);
    AddJsonFlag(showCommand, *showJson);
    SetAction(showCommand, Guarded([showName, showJson] { return Show(*showName, *showJson); }));
}

// Constructed before main, handing over AddListCommands, which nothing else here refers to.
const CommandGroup group(&AddListCommands);

} // namespace
} // namespace vexlor::cli
