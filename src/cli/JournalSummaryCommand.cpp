// smsvexlor-cli journal summary: the figures of one mailing from the send journal.
#include "cli/JournalSummaryCommand.h"

#include "cli/CliCommon.h"
#include "journals/JournalText.h"
#include "journals/MailingSummary.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

namespace vexlor::cli {
namespace {

// What the parser fills in for ShowSummary. `start` is already in the stored form when ShowSummary
// reads it, as the option's callback passes it through StoredStart; empty means that the latest
// mailing of the list is wanted.
struct SummaryOptions {
    std::string list;
    std::string start;
    bool json = false;
};

// The start as the journal stores it, "yyyy.mm.dd hh:nn:ss", from that form or the one the journals show,
// "dd.mm.yyyy hh:nn:ss".
std::string StoredStart(const std::string& text) {
    // Both attempts write into the same variables. That is harmless, as a format is accepted only
    // when all six fields were read, and then none is left from the other attempt.
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0, consumed = 0;
    // consumed must equal the length, so text after the seconds is refused. The year test keeps
    // out a short year: "24.05.06 12:00:00" fits the format with year 24 and is not taken for the
    // stored form.
    if (std::sscanf(text.c_str(), "%4d.%2d.%2d %2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second,
                    &consumed) == 6 &&
        consumed == static_cast<int>(text.size()) && year > 999)
        return text;
    // The displayed form is turned round through a date value: "06.05.2024 12:30:45" becomes
    // "2024.05.06 12:30:45". An impossible date is refused before it is encoded.
    if (std::sscanf(text.c_str(), "%2d.%2d.%4d %2d:%2d:%2d%n", &day, &month, &year, &hour, &minute, &second,
                    &consumed) == 6 &&
        consumed == static_cast<int>(text.size()) &&
        IsValidDateTime({year, month, day, hour, minute, second, 0}))
        return FormatStartTime(EncodeDateTime({year, month, day, hour, minute, second, 0}));
    // Thrown while the command line is parsed, so a malformed start is reported as wrong usage and
    // the database is not opened.
    throw CLI::ValidationError("--start", "not a start time: " + text +
                                              " (\"yyyy.mm.dd hh:nn:ss\" or \"dd.mm.yyyy hh:nn:ss\")");
}

// Finds the start if none was given, gathers the figures once and prints them either as one JSON
// object or as text. Both forms draw on the same summary, so they cannot disagree.
int ShowSummary(const SummaryOptions& options) {
    Database db = OpenCliStore(false);
    std::string start = options.start;
    if (start.empty()) {
        // No value means that the list has no mailing in the journal; that ends the command, as
        // there is no start to sum up.
        const std::optional<std::string> latest = LatestMailingStart(db, options.list);
        if (!latest)
            throw CliFailure("В журнале отправки нет рассылок списка \"" + options.list + "\".");
        start = *latest;
    }
    const MailingSummary summary = SummariseMailing(db, options.list, start);
    // A start that matches nothing still gives a summary, with no numbers in it. This is taken as
    // "no such mailing" and not printed as a row of zeros.
    if (summary.numbers == 0)
        throw CliFailure("В журнале отправки нет рассылки списка \"" + options.list + "\" со стартом " +
                         StartTimeForDisplay(start) + ".");
    if (options.json) {
        // The ordered type keeps keys as they were inserted: list, start, the figures in the order
        // of SummaryFigures, then per_hour.
        nlohmann::ordered_json object{{"list", summary.listName}, {"start", summary.startTime}};
        for (const SummaryFigure& figure : SummaryFigures(summary))
            object[figure.key] = figure.value;
        nlohmann::ordered_json hours = nlohmann::ordered_json::array();
        // The first 13 characters of a start time reach to the end of the hour: "2024.05.06
        // 12:30:45" gives "2024.05.06 12", and the suffix makes it "2024.05.06 12:00".
        for (const MailingSummary::Hour& hour : summary.perHour)
            hours.push_back(
                {{"hour", FormatStartTime(hour.start).substr(0, 13) + ":00"}, {"messages", hour.messages}});
        object["per_hour"] = std::move(hours);
        std::cout << object.dump() << std::endl;
        return 0;
    }
    std::cout << "Итоги рассылки: список \"" << summary.listName << "\", старт "
              << StartTimeForDisplay(summary.startTime) << '\n';
    // The same figures as in the JSON object, under their captions instead of their keys, so a
    // figure added to SummaryFigures shows up in both.
    for (const SummaryFigure& figure : SummaryFigures(summary))
        std::cout << figure.caption << ": " << figure.value << '\n';
    std::cout << "Отправлено СМС по часам:\n";
    for (const MailingSummary::Hour& hour : summary.perHour)
        std::cout << HourText(hour.start) << '\t' << hour.messages << '\n';
    std::cout.flush();
    return 0;
}

} // namespace

// The options object is shared between the parser's references and the action, which runs after
// this function has returned.
void AddJournalSummaryCommand(CLI::App& journal) {
    auto options = std::make_shared<SummaryOptions>();
    CLI::App* summary = journal.add_subcommand(
        "summary", "Итоги одной рассылки: номера, отправлено, ошибки отправки, доставка, пропуски, по часам");
    summary->add_option("--list", options->list, "Имя списка")->required();
    // A callback and not a plain option, so that the text is checked and converted during parsing
    // and ShowSummary meets a single form.
    summary->add_option_function<std::string>(
        "--start", [options](const std::string& text) { options->start = StoredStart(text); },
        "Начало рассылки (\"гггг.мм.дд чч:мм:сс\", как хранится, или \"дд.мм.гггг чч:мм:сс\"); по умолчанию "
        "последняя");
    summary->add_flag("--json", options->json, "Один объект JSON в одной строке");
    SetAction(summary, [options] { return ShowSummary(*options); });
}

} // namespace vexlor::cli
