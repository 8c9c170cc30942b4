// smsvexlor-cli journal sent | received: the two journals with their filters, CSV export and deletion.
#include "base/OutsideText.h"
#include "cli/CliCommon.h"
#include "cli/CsvOutput.h"
#include "cli/JournalSummaryCommand.h"
#include "cli/JsonOutput.h"
#include "journals/CsvWriter.h"
#include "journals/DeliveryStatus.h"
#include "journals/JournalText.h"
#include "journals/ReceivedLogView.h"
#include "journals/SendLogView.h"
#include "pdu/PhoneNumber.h"
#include "settings/SettingsStore.h"

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexlor::cli {
namespace {

// What the journal commands share: where to export, whether to delete, and the held instance slot.
struct Output {
    // Empty means no CSV was asked for; ShowSent and ShowReceived test just that before they turn
    // to JSON or the table.
    std::string csvFile;
    std::optional<CsvEncoding> encoding; // none: the encoding of the settings
    // Tested before the other forms of output, so a run that deletes prints no rows.
    bool remove = false;
    // Read by Delete alone; given without --delete it changes nothing.
    bool yes = false;
    bool json = false;
};

// Reads "dd.mm.yyyy[ hh:nn[:ss]]" (the form the journals show) or "yyyy-mm-dd[ hh:mm[:ss]]".
TDateTime ParseTimeOption(const std::string& text) {
    // The time is optional: a date alone leaves the hour, minute and second as a fresh
    // DateTimeParts holds them.
    DateTimeParts p;
    int consumed = 0;
    const char* s = text.c_str();
    // %n stores how many characters were read and is not counted in the result, so a full date
    // gives 3. A failed first try may leave a wrong field behind: "2024-05-06" puts 20 into day
    // and stops at the missing dot, but the second format then sets all three fields again.
    const bool display = std::sscanf(s, "%2d.%2d.%4d%n", &p.day, &p.month, &p.year, &consumed) == 3;
    if (!display && std::sscanf(s, "%4d-%2d-%2d%n", &p.year, &p.month, &p.day, &consumed) != 3)
        throw CliFailure("not a date and time: " + text);
    // Each part moves consumed on only when it was read whole. For "06.05.2024 12:30:45" it goes
    // 10, 16, 19, the length of the text. With "06.05.2024 12" the time format gives 1 instead of
    // 2, consumed stays at the blank, and the end check below refuses the text.
    int more = 0;
    if (s[consumed] == ' ' && std::sscanf(s + consumed, " %2d:%2d%n", &p.hour, &p.minute, &more) == 2) {
        consumed += more;
        if (s[consumed] == ':' && std::sscanf(s + consumed, ":%2d%n", &p.second, &more) == 1)
            consumed += more;
    }
    // Two separate checks: the first refuses anything left over after the last part read, the
    // second refuses numbers that fit the format but make no valid date or time.
    if (s[consumed] != '\0' || !IsValidDateTime(p))
        throw CliFailure("not a date and time: " + text);
    return EncodeDateTime(p);
}

// The option keeps a reference to target and writes it during parsing, after this function has
// returned, so target must live as long as the command. The callers pass fields of a filter held
// by a shared_ptr that the command's action holds too.
void AddTimeOption(CLI::App* command, const std::string& name, TDateTime& target, const std::string& help) {
    command->add_option_function<std::string>(
        name,
        [&target, name](const std::string& text) {
            try {
                // Assigned only when the whole text was accepted; a refused text leaves the
                // filter's bound as it was.
                target = ParseTimeOption(text);
            } catch (const CliFailure& failure) {
                throw CLI::ValidationError(name, failure.what()); // wrong usage, exit 2
            }
        },
        help + " (\"дд.мм.гггг чч:мм:сс\" или \"гггг-мм-дд чч:мм:сс\")");
}

// Adds the options that choose between table, CSV, JSON and deletion. They write into output by
// reference during parsing, so the caller must keep it alive until the action has run. The
// exclusions set here leave at most one of --csv, --delete and --json on a command line, which
// lets the Show functions test them one after another.
void AddOutputOptions(CLI::App* command, Output& output) {
    auto* csv = command->add_option("--csv", output.csvFile,
                                    "Записать выборку в этот CSV-файл (\"-\": на стандартный вывод)");
    command
        ->add_option_function<std::string>(
            "--encoding",
            [&output](const std::string& name) {
                // The check below admits just the two names, so whatever is not cp1251 is utf-8.
                // Leaving the option out keeps encoding empty, which EncodingOf tells apart from a
                // chosen UTF-8.
                output.encoding = name == "cp1251" ? CsvEncoding::Windows1251 : CsvEncoding::Utf8;
            },
            "Кодировка CSV-файла: utf-8 (с меткой порядка байтов) или cp1251; по умолчанию последняя "
            "выбранная в окне сохранения программы (настройка JournalCsvEncoding), сначала UTF-8")
        ->check(CLI::IsMember({"utf-8", "cp1251"}))
        ->needs(csv);
    // --yes is a flag of its own and not a condition of parsing: --delete without it is accepted
    // here and refused in Delete, where the number of records can be told.
    auto* remove = command->add_flag("--delete", output.remove, "Удалить ровно записи выборки");
    command->add_flag("--yes", output.yes, "Подтвердить удаление");
    csv->excludes(remove);
    AddJsonFlag(command, output.json)->excludes(csv)->excludes(remove);
}

// The command line goes before the setting, and the settings are read only when --encoding was
// left out.
CsvEncoding EncodingOf(const Output& output) {
    return output.encoding ? *output.encoding : ReadSettings().JournalCsvEncoding;
}

// A Windows-1251 file keeps the place of a character it cannot hold with "?"; the operator is told.
void ReportReplaced(std::size_t replaced) {
    // Goes to standard error, so the note cannot end up inside a CSV written to standard output.
    if (replaced != 0)
        std::cerr << ReplacedCharactersMessage(replaced) << '\n';
}

// Every command that opens the database first claims an instance slot, as every copy of the program does.
Database OpenJournalStore() {
    return OpenCliStore(false);
}

// One line per row: tabs and line breaks inside a text would break the table, and a stranger's escape
// sequences must not reach the terminal.
std::string Cell(const std::string& text) {
    return OutsideTextForTerminal(text);
}

// Header and data rows both pass through here, so a cell cannot add a column or a line of its own.
// The tab goes before every cell but the first, which leaves none at the end of the row.
void PrintRow(const std::vector<std::string>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i)
        std::cout << (i ? "\t" : "") << Cell(cells[i]);
    std::cout << '\n';
}

// Serves both journals, needing only Count() and Delete() of the view, which was built with the
// filter of the command. Without --yes it deletes nothing and fails with the number of records the
// selection holds.
template <typename View> int Delete(View& view, const Output& output) {
    const std::int64_t count = view.Count();
    if (!output.yes)
        throw CliFailure("Будет удалено записей: " + std::to_string(count) +
                         ". Подтвердите удаление флагом --yes");
    // The number printed is the one the deletion gives back, not the count taken above.
    const int deleted = view.Delete();
    std::cout << "Удалено записей: " << deleted << '\n';
    return 0;
}

// Prints, exports or deletes the sent records that pass the filter. Each form of output returns on
// its own, and the table is what remains when no other was asked for.
int ShowSent(const SendLogFilter& filter, const Output& output) {
    Database db = OpenJournalStore();
    // The view is built on db, so db is declared first: locals are destroyed in reverse order, and
    // the store outlives the view.
    SendLogView view(db, filter);
    if (output.remove)
        return Delete(view, output);
    if (!output.csvFile.empty()) {
        // Set from inside the writing callback and reported once the output is done. It stays 0 if
        // nothing was replaced, and then no note is printed.
        std::size_t replaced = 0;
        WriteCsvOutput(output.csvFile,
                       [&](std::ostream& out) { replaced = view.WriteCsv(out, EncodingOf(output)); });
        ReportReplaced(replaced);
        return 0;
    }
    // Returns before the header and the total line, which would not be JSON.
    if (output.json) {
        view.ForEach([](const SendLogRow& row) { PrintJson(SentRecordJson(row)); });
        return 0;
    }
    // The ten captions stand in the order of the ten cells built for each row below; a column
    // added or moved in one place must change in the other.
    PrintRow({"ИД номера", "Номер", "Время отправки", "Результат отправки", "Время доставки",
              "Результат доставки", "Текст СМС", "Имя списка", "Время старта рассылки", "IMEI"});
    // Counted as the rows are printed, with no second query, so the total always agrees with the
    // lines above it.
    std::int64_t count = 0;
    view.ForEach([&](const SendLogRow& row) {
        PrintRow({std::to_string(row.NumID), PrettyNumber(row.Number), JournalTimeText(row.SendTime),
                  SendResultText(row.SendResultOK, row.MR), JournalTimeText(row.ReceiveTimeClient),
                  StatusDisplayText(row.StatusSC), row.TextSMS, row.Name, StartTimeForDisplay(row.StartTime),
                  row.IMEI});
        ++count;
    });
    std::cout << "Всего записей: " << count << '\n';
    return 0;
}

// The counterpart of ShowSent for received messages, with the same order of tests. `full` chooses
// the columns of the table and of the CSV; JSON records are built from the whole row and do not
// depend on it.
int ShowReceived(const ReceivedLogFilter& filter, bool full, const Output& output) {
    Database db = OpenJournalStore();
    ReceivedLogView view(db, filter);
    if (output.remove)
        return Delete(view, output);
    // The CSV writer takes the view as a mode, while the table below tests `full` itself; both
    // come from the one flag.
    const ReceivedViewMode mode = full ? ReceivedViewMode::Full : ReceivedViewMode::Short;
    if (!output.csvFile.empty()) {
        std::size_t replaced = 0;
        WriteCsvOutput(output.csvFile,
                       [&](std::ostream& out) { replaced = view.WriteCsv(out, mode, EncodingOf(output)); });
        ReportReplaced(replaced);
        return 0;
    }
    if (output.json) {
        view.ForEach([](const ReceivedLogRow& row) { PrintJson(ReceivedRecordJson(row)); });
        return 0;
    }
    // Seven columns in the full view, three in the short one. The branch inside ForEach must give
    // its cells in the same number and order.
    if (full)
        PrintRow({"Номер", "Время получения", "Время получения СЦ", "Время старта приема", "Номер СЦ", "IMEI",
                  "Текст СМС"});
    else
        PrintRow({"Номер", "Время получения", "Текст СМС"});
    std::int64_t count = 0;
    view.ForEach([&](const ReceivedLogRow& row) {
        if (full)
            PrintRow({PrettyNumber(row.Number), JournalTimeText(row.ReceiveTimeClient),
                      JournalTimeText(row.ReceiveTimeSC), StartTimeForDisplay(row.StartTime),
                      PrettyNumber(row.SCA), row.IMEI, row.TextSMS});
        else
            PrintRow({PrettyNumber(row.Number), JournalTimeText(row.ReceiveTimeClient), row.TextSMS});
        ++count;
    });
    std::cout << "Всего записей: " << count << '\n';
    return 0;
}

// Declares "journal sent". Parsing fills the filter and the output options, and the action at the
// end passes both to ShowSent.
void AddSentCommand(CLI::App& journal) {
    CLI::App* sent =
        journal.add_subcommand("sent", "Журнал отправленных СМС: вывод, выгрузка в CSV или удаление выборки");
    // Shared ownership, because the options store references into these objects and the action
    // reads them after this function has returned.
    auto filter = std::make_shared<SendLogFilter>();
    auto output = std::make_shared<Output>();
    sent->add_option("--number", filter->Number, "Номер; с \"%\" и \"_\" это шаблон LIKE");
    sent->add_option("--text", filter->TextSMS, "Текст СМС; с \"%\" и \"_\" это шаблон LIKE");
    sent->add_option("--name", filter->Names, "Имя списка (можно повторять)");
    sent->add_option("--start-time", filter->StartTimes,
                     "Время старта рассылки, как в базе: гггг.мм.дд чч:мм:сс (можно повторять)");
    sent->add_option("--imei", filter->IMEIs, "IMEI модема (можно повторять)");
    AddTimeOption(sent, "--send-from", filter->SendFrom, "Отправлено не раньше");
    AddTimeOption(sent, "--send-to", filter->SendTo, "Отправлено не позже (вся секунда)");
    AddTimeOption(sent, "--delivery-from", filter->DeliveryFrom, "Доставлено не раньше");
    AddTimeOption(sent, "--delivery-to", filter->DeliveryTo, "Доставлено не позже (вся секунда)");
    // Static, so the lambda below can use it without a capture once this function is left. The
    // keys must match the names in IsMember: a name admitted there but missing here would make
    // at() throw.
    static const std::map<std::string, int> kStatuses = {{"delivered", kStatusDelivered},
                                                         {"failed", kStatusFailed},
                                                         {"temporary", kStatusTemporary},
                                                         {"no-report", kStatusNoReport}};
    sent->add_option_function<std::vector<std::string>>(
            "--status",
            [filter](const std::vector<std::string>& values) {
                // Each value adds its bit to the set, so "--status delivered --status failed"
                // selects both and a repeated value changes nothing. Without the option the set
                // keeps its initial value.
                for (const auto& value : values)
                    filter->StatusSet |= kStatuses.at(value);
            },
            "Результат доставки (можно повторять): delivered (доставлено), failed (не доставлено), temporary "
            "(временный), no-report (нет отчета)")
        ->check(CLI::IsMember({"delivered", "failed", "temporary", "no-report"}));
    sent->add_option_function<std::vector<std::string>>(
            "--result",
            [filter](const std::vector<std::string>& values) {
                // Gathered like the statuses; the check leaves only "success" and "error", so the
                // second branch means error.
                for (const auto& value : values)
                    filter->SendResultSet |= value == "success" ? kSendSuccess : kSendError;
            },
            "Результат отправки (можно повторять): success (успешно), error (ошибка)")
        ->check(CLI::IsMember({"success", "error"}));
    AddOutputOptions(sent, *output);
    // The lambda copies the shared pointers, which keeps the filter and the output alive as long
    // as the action itself.
    SetAction(sent, [filter, output] { return ShowSent(*filter, *output); });
}

// Declares "journal received" in the same way as "sent", with its own filter type and one more
// flag for the full view.
void AddReceivedCommand(CLI::App& journal) {
    CLI::App* received =
        journal.add_subcommand("received", "Журнал принятых СМС: вывод, выгрузка в CSV или удаление выборки");
    auto filter = std::make_shared<ReceivedLogFilter>();
    auto output = std::make_shared<Output>();
    // Neither the filter nor Output has a place for this flag, so it gets a shared object of its
    // own with the same lifetime.
    auto full = std::make_shared<bool>(false);
    received->add_option("--number", filter->Number, "Отправитель; с \"%\" и \"_\" это шаблон LIKE");
    received->add_option("--sca", filter->SCA, "Сервисный центр; с \"%\" и \"_\" это шаблон LIKE");
    received->add_option("--text", filter->TextSMS, "Шаблон LIKE всего текста СМС");
    received->add_option("--start-time", filter->StartTimes,
                         "Время старта приема, как в базе (можно повторять)");
    received->add_option("--imei", filter->IMEIs, "IMEI модема (можно повторять)");
    AddTimeOption(received, "--received-from", filter->ReceivedFrom, "Получено не раньше");
    AddTimeOption(received, "--received-to", filter->ReceivedTo, "Получено не позже (вся секунда)");
    AddTimeOption(received, "--sc-from", filter->SCFrom, "Время СЦ не раньше");
    AddTimeOption(received, "--sc-to", filter->SCTo, "Время СЦ не позже (вся секунда)");
    received->add_flag("--full", *full, "Полный вид (сервисный центр, время старта, IMEI)");
    AddOutputOptions(received, *output);
    SetAction(received, [filter, output, full] { return ShowReceived(*filter, *full, *output); });
}

void AddJournalCommands(CLI::App& app) {
    CLI::App* journal = app.add_subcommand("journal", "Журналы отправленных и принятых СМС");
    // Exactly one subcommand must follow; "journal" alone is wrong usage.
    journal->require_subcommand(1);
    AddSentCommand(*journal);
    AddReceivedCommand(*journal);
    AddJournalSummaryCommand(*journal);
}

// Built during static initialisation, before main. This object is the only place here that hands
// AddJournalCommands on, so without it the journal commands would not be declared.
const CommandGroup group(&AddJournalCommands);

} // namespace
} // namespace vexlor::cli
