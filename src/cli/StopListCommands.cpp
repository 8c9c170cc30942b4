// smsvexlor-cli stoplist ...: the stop list without windows.
#include "base/DateTime.h"
#include "cli/CliCommon.h"
#include "lists/ListFile.h"
#include "lists/StopList.h"
#include "settings/SettingsStore.h"

#include <iostream>
#include <memory>
#include <string>

namespace vexlor::cli {
namespace {

// Add and Remove both pass their number through here, so a number is looked up in the same form in
// which it was stored, however the user typed it.
std::string NormalOrRefuse(const std::string& text) {
    const std::optional<std::string> number = NormalisedStopListNumber(text);
    if (!number)
        throw CliFailure("\"" + text + "\" не является номером телефона.");
    return *number;
}

// A number already listed is not an error: the message differs but the status is 0, so a script
// can repeat the command.
int Add(const std::string& text, const std::string& note) {
    Database db = OpenCliStore(false);
    StopListEntry entry;
    entry.number = NormalOrRefuse(text);
    entry.added = NowLocal();
    entry.source = StopListSource::Manual;
    entry.note = note;
    if (AddToStopList(db, entry))
        std::cout << "Номер " << entry.number << " добавлен в стоп-лист." << std::endl;
    else
        std::cout << "Номер " << entry.number << " уже в стоп-листе." << std::endl;
    return 0;
}

// Unlike adding twice, removing a number that is not listed is a failure, and main turns the
// CliFailure into status 1.
int Remove(const std::string& text) {
    Database db = OpenCliStore(false);
    const std::string number = NormalOrRefuse(text);
    if (!RemoveFromStopList(db, number))
        throw CliFailure("Номера " + number + " нет в стоп-листе.");
    std::cout << "Номер " << number << " удален из стоп-листа." << std::endl;
    return 0;
}

// One line a number: number, when added, how, the reply's message key, note; tab-separated.
int List(const std::string& filter) {
    // Without --search the filter is an empty string.
    Database db = OpenCliStore(false);
    for (const StopListEntry& entry : ReadStopList(db, filter)) {
        // An entry without a reply key prints an empty field, so the note stays in the fifth
        // column.
        std::cout << entry.number << '\t' << FormatDisplayDateTime(entry.added) << '\t'
                  << StopListSourceText(entry.source) << '\t'
                  << (entry.receivedHash ? std::to_string(*entry.receivedHash) : std::string()) << '\t'
                  << entry.note << '\n';
    }
    std::cout.flush();
    return 0;
}

// Rejected lines do not fail the command: they are counted, then printed one by one, and the
// status is still 0.
int Import(const std::string& file) {
    Database db = OpenCliStore(false);
    StopListImportResult result;
    // Only trouble with the list file is reworded here; a store error passes through to main,
    // which logs it and prints its own text.
    try {
        result = ImportStopList(db, file, NowLocal());
    } catch (const ListFileError& error) {
        throw CliFailure(error.what());
    }
    std::cout << "Добавлено в стоп-лист: " << result.added
              << "; уже были в стоп-листе: " << result.alreadyListed
              << "; не номера: " << result.rejected.size() << std::endl;
    for (const std::string& rejected : result.rejected)
        std::cout << "Не номер: " << rejected << '\n';
    std::cout.flush();
    return 0;
}

// ExportStopList gives false for an empty list, which is reported as a failure with status 1, so a
// script can tell it from a written file.
int Export(const std::string& file) {
    Database db = OpenCliStore(false);
    if (!ExportStopList(db, file))
        throw CliFailure("Стоп-лист пуст: файл не записан.");
    std::cout << "Стоп-лист записан в файл " << file << std::endl;
    return 0;
}

// Reads the whole settings, changes one field and writes them all back. The comparison would take
// any word but "on" as off; the check on STATE lets only "on" and "off" get this far.
int Auto(const std::string& state) {
    AppSettings settings = ReadSettings();
    settings.Notify.StopListByReplies = state == "on";
    if (!WriteSettings(settings))
        throw CliFailure("Не удалось записать настройки в файл " + SettingsFileName() + ".");
    std::cout << (settings.Notify.StopListByReplies ? "Стоп-лист по ответам включен."
                                                    : "Стоп-лист по ответам выключен.")
              << std::endl;
    return 0;
}

void AddStopListCommands(CLI::App& app) {
    CLI::App* stoplist =
        app.add_subcommand("stoplist", "Стоп-лист: номера, которым рассылка никогда не отправляет");
    // A bare "stoplist" is a parse error, so main prints the message and returns 2.
    stoplist->require_subcommand(1);

    // Each subcommand with arguments has its own shared value. The options are bound to it by
    // reference and filled during parsing, after this function returns; the copy held by the
    // action's lambda keeps it alive.
    auto addArgs = std::make_shared<std::pair<std::string, std::string>>();
    CLI::App* add = stoplist->add_subcommand("add", "Внести номер в стоп-лист");
    add->add_option("NUMBER", addArgs->first, "Номер телефона (как в списке)")->required();
    add->add_option("--note", addArgs->second, "Примечание к номеру");
    SetAction(add, [addArgs] { return Add(addArgs->first, addArgs->second); });

    auto removeNumber = std::make_shared<std::string>();
    CLI::App* remove = stoplist->add_subcommand("rm", "Удалить номер из стоп-листа");
    remove->add_option("NUMBER", *removeNumber, "Номер телефона")->required();
    SetAction(remove, [removeNumber] { return Remove(*removeNumber); });

    auto filter = std::make_shared<std::string>();
    CLI::App* ls = stoplist->add_subcommand(
        "ls", "Стоп-лист через табуляцию: номер, когда внесен, как, ключ СМС-ответа, примечание");
    ls->add_option("--search", *filter, "Только номера или примечания с этим текстом");
    SetAction(ls, [filter] { return List(*filter); });

    auto importFile = std::make_shared<std::string>();
    CLI::App* import = stoplist->add_subcommand(
        "import", "Внести номера из файла списка (поле 1 номер, поле 2 примечание, если есть)");
    import->add_option("FILE", *importFile, "Файл списка (Windows-1251 или UTF-8)")->required();
    SetAction(import, [importFile] { return Import(*importFile); });

    auto exportFile = std::make_shared<std::string>();
    CLI::App* exportCommand = stoplist->add_subcommand(
        "export", "Записать стоп-лист в файл списка (Windows-1251: номер;примечание;)");
    exportCommand->add_option("FILE", *exportFile, "Файл для записи")->required();
    SetAction(exportCommand, [exportFile] { return Export(*exportFile); });

    auto state = std::make_shared<std::string>();
    // IsMember compares case exactly, so "ON" is refused during parsing and the settings are not
    // touched.
    CLI::App* automatic = stoplist->add_subcommand(
        "auto", "Стоп-лист по ответам: слово отписки вносит отправителя, слово подписки удаляет его");
    automatic->add_option("STATE", *state, "on (включить) или off (выключить)")
        ->required()
        ->check(CLI::IsMember({"on", "off"}));
    SetAction(automatic, [state] { return Auto(*state); });
}

// Registers the group during static initialisation; main then adds its subcommands before parsing.
const CommandGroup group(&AddStopListCommands);

} // namespace
} // namespace vexlor::cli
