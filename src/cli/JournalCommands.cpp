// smsvexlor-cli journal sent | received: the two journals with their filters, CSV export and deletion.
#include "base/OutsideText.h"
#include "cli/CliCommon.h"
#include "cli/JournalSummaryCommand.h"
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
    std::string csvFile;
    std::optional<CsvEncoding> encoding; // none: the encoding of the settings
    bool remove = false;
    bool yes = false;
};

// Reads "dd.mm.yyyy[ hh:nn[:ss]]" (the form the journals show) or "yyyy-mm-dd[ hh:mm[:ss]]".
TDateTime ParseTimeOption(const std::string& text) {
    DateTimeParts p;
    int consumed = 0;
    const char* s = text.c_str();
    const bool display = std::sscanf(s, "%2d.%2d.%4d%n", &p.day, &p.month, &p.year, &consumed) == 3;
    if (!display && std::sscanf(s, "%4d-%2d-%2d%n", &p.year, &p.month, &p.day, &consumed) != 3)
        throw CliFailure("not a date and time: " + text);
    int more = 0;
    if (s[consumed] == ' ' && std::sscanf(s + consumed, " %2d:%2d%n", &p.hour, &p.minute, &more) == 2) {
        consumed += more;
        if (s[consumed] == ':' && std::sscanf(s + consumed, ":%2d%n", &p.second, &more) == 1)
            consumed += more;
    }
    if (s[consumed] != '\0' || !IsValidDateTime(p))
        throw CliFailure("not a date and time: " + text);
    return EncodeDateTime(p);
}

void AddTimeOption(CLI::App* command, const std::string& name, TDateTime& target, const std::string& help) {
    command->add_option_function<std::string>(
        name,
        [&target, name](const std::string& text) {
            try {
                target = ParseTimeOption(text);
            } catch (const CliFailure& failure) {
                throw CLI::ValidationError(name, failure.what()); // wrong usage, exit 2
            }
        },
        help + " (\"dd.mm.yyyy hh:nn:ss\" or \"yyyy-mm-dd hh:mm:ss\")");
}

void AddOutputOptions(CLI::App* command, Output& output) {
    auto* csv = command->add_option("--csv", output.csvFile, "Write the view to this CSV file");
    command
        ->add_option_function<std::string>(
            "--encoding",
            [&output](const std::string& name) {
                output.encoding = name == "cp1251" ? CsvEncoding::Windows1251 : CsvEncoding::Utf8;
            },
            "Encoding of the CSV file: utf-8 (with a byte-order mark) or cp1251; by default the one the "
            "desktop's save dialog chose last (setting JournalCsvEncoding), UTF-8 at first")
        ->check(CLI::IsMember({"utf-8", "cp1251"}))
        ->needs(csv);
    auto* remove = command->add_flag("--delete", output.remove, "Delete exactly the records of the view");
    command->add_flag("--yes", output.yes, "Confirm the deletion");
    csv->excludes(remove);
}

CsvEncoding EncodingOf(const Output& output) {
    return output.encoding ? *output.encoding : ReadSettings().JournalCsvEncoding;
}

// A Windows-1251 file keeps the place of a character it cannot hold with "?"; the operator is told.
void ReportReplaced(std::size_t replaced) {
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

void PrintRow(const std::vector<std::string>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i)
        std::cout << (i ? "\t" : "") << Cell(cells[i]);
    std::cout << '\n';
}

template <typename View> int Delete(View& view, const Output& output) {
    const std::int64_t count = view.Count();
    if (!output.yes)
        throw CliFailure("Будет удалено записей: " + std::to_string(count) +
                         ". Подтвердите удаление флагом --yes");
    const int deleted = view.Delete();
    std::cout << "Удалено записей: " << deleted << '\n';
    return 0;
}

int ShowSent(const SendLogFilter& filter, const Output& output) {
    Database db = OpenJournalStore();
    SendLogView view(db, filter);
    if (output.remove)
        return Delete(view, output);
    if (!output.csvFile.empty()) {
        ReportReplaced(view.ExportCsv(output.csvFile, EncodingOf(output)));
        return 0;
    }
    PrintRow({"ИД номера", "Номер", "Время отправки", "Результат отправки", "Время доставки",
              "Результат доставки", "Текст СМС", "Имя списка", "Время старта рассылки", "IMEI"});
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

int ShowReceived(const ReceivedLogFilter& filter, bool full, const Output& output) {
    Database db = OpenJournalStore();
    ReceivedLogView view(db, filter);
    if (output.remove)
        return Delete(view, output);
    const ReceivedViewMode mode = full ? ReceivedViewMode::Full : ReceivedViewMode::Short;
    if (!output.csvFile.empty()) {
        ReportReplaced(view.ExportCsv(output.csvFile, mode, EncodingOf(output)));
        return 0;
    }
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

void AddSentCommand(CLI::App& journal) {
    CLI::App* sent =
        journal.add_subcommand("sent", "The send journal: print, export to CSV or delete the view");
    auto filter = std::make_shared<SendLogFilter>();
    auto output = std::make_shared<Output>();
    sent->add_option("--number", filter->Number, "Number; \"%\" and \"_\" make it a LIKE pattern");
    sent->add_option("--text", filter->TextSMS, "Message text; \"%\" and \"_\" make it a LIKE pattern");
    sent->add_option("--name", filter->Names, "List name (repeatable)");
    sent->add_option("--start-time", filter->StartTimes,
                     "Mailing start as stored, yyyy.mm.dd hh:nn:ss (repeatable)");
    sent->add_option("--imei", filter->IMEIs, "Modem IMEI (repeatable)");
    AddTimeOption(sent, "--send-from", filter->SendFrom, "Sent at or after");
    AddTimeOption(sent, "--send-to", filter->SendTo, "Sent at or before (the whole second)");
    AddTimeOption(sent, "--delivery-from", filter->DeliveryFrom, "Delivered at or after");
    AddTimeOption(sent, "--delivery-to", filter->DeliveryTo, "Delivered at or before (the whole second)");
    static const std::map<std::string, int> kStatuses = {{"delivered", kStatusDelivered},
                                                         {"failed", kStatusFailed},
                                                         {"temporary", kStatusTemporary},
                                                         {"no-report", kStatusNoReport}};
    sent->add_option_function<std::vector<std::string>>(
            "--status",
            [filter](const std::vector<std::string>& values) {
                for (const auto& value : values)
                    filter->StatusSet |= kStatuses.at(value);
            },
            "Delivery result (repeatable): delivered, failed, temporary, no-report")
        ->check(CLI::IsMember({"delivered", "failed", "temporary", "no-report"}));
    sent->add_option_function<std::vector<std::string>>(
            "--result",
            [filter](const std::vector<std::string>& values) {
                for (const auto& value : values)
                    filter->SendResultSet |= value == "success" ? kSendSuccess : kSendError;
            },
            "Send result (repeatable): success, error")
        ->check(CLI::IsMember({"success", "error"}));
    AddOutputOptions(sent, *output);
    SetAction(sent, [filter, output] { return ShowSent(*filter, *output); });
}

void AddReceivedCommand(CLI::App& journal) {
    CLI::App* received = journal.add_subcommand(
        "received", "The received-message journal: print, export to CSV or delete the view");
    auto filter = std::make_shared<ReceivedLogFilter>();
    auto output = std::make_shared<Output>();
    auto full = std::make_shared<bool>(false);
    received->add_option("--number", filter->Number, "Sender; \"%\" and \"_\" make it a LIKE pattern");
    received->add_option("--sca", filter->SCA, "Service centre; \"%\" and \"_\" make it a LIKE pattern");
    received->add_option("--text", filter->TextSMS, "LIKE pattern of the whole message text");
    received->add_option("--start-time", filter->StartTimes, "Reception start as stored (repeatable)");
    received->add_option("--imei", filter->IMEIs, "Modem IMEI (repeatable)");
    AddTimeOption(received, "--received-from", filter->ReceivedFrom, "Received at or after");
    AddTimeOption(received, "--received-to", filter->ReceivedTo, "Received at or before (the whole second)");
    AddTimeOption(received, "--sc-from", filter->SCFrom, "Service-centre time at or after");
    AddTimeOption(received, "--sc-to", filter->SCTo, "Service-centre time at or before (the whole second)");
    received->add_flag("--full", *full, "The full view (service centre, start time, IMEI)");
    AddOutputOptions(received, *output);
    SetAction(received, [filter, output, full] { return ShowReceived(*filter, *full, *output); });
}

void AddJournalCommands(CLI::App& app) {
    CLI::App* journal = app.add_subcommand("journal", "The send journal and the received-message journal");
    journal->require_subcommand(1);
    AddSentCommand(*journal);
    AddReceivedCommand(*journal);
    AddJournalSummaryCommand(*journal);
}

const CommandGroup group(&AddJournalCommands);

} // namespace
} // namespace vexlor::cli
