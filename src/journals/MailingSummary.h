#pragma once

#include "base/DateTime.h"
#include "base/Settings.h"
#include "store/Database.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vexlor {

// "Итоги рассылки": the figures of one mailing (a list and a start time) from the send journal.
//
// Every figure but the hourly one counts numbers: the records of one number (its parts, keyed by NumID)
// make one result. A number was sent when the modem accepted every part; it failed to send when a part
// was refused (MR 256); its result is unknown when its message went to the modem and no answer was
// recorded (MR 257); it was skipped for the stop list (MR 258). Of the sent numbers, by the worst report
// of their parts: not delivered (a status 64-127, or an unknown code above 127), temporary error (32-63),
// no report (a part without one), delivered (every part 0-31).
struct MailingSummary {
    std::string listName;
    std::string startTime; // as stored, "yyyy.mm.dd hh:nn:ss"
    int numbers = 0;
    int sent = 0;
    int sendErrors = 0;
    int delivered = 0;
    int notDelivered = 0;
    int temporaryErrors = 0;
    int noReport = 0;
    int resultUnknown = 0;
    int stopListed = 0;
    // Messages (SMS parts) the modem accepted, per hour of their send time, from the first hour to the
    // last one with none left out.
    struct Hour {
        TDateTime start = 0; // the whole hour
        int messages = 0;
        bool operator==(const Hour&) const = default;
    };
    std::vector<Hour> perHour;
    bool operator==(const MailingSummary&) const = default;
};

// The latest start time of a mailing of the list (by name, as the journal keeps it); none when the
// journal holds no record of it.
std::optional<std::string> LatestMailingStart(Database& db, const std::string& listName);

// The figures of the mailing; all zero when the journal holds none of its records.
MailingSummary SummariseMailing(Database& db, const std::string& listName, const std::string& startTime);

// The figures with their Russian captions, in the order the window, the CSV and the command line show.
struct SummaryFigure {
    const char* key;     // for JSON: "numbers", "sent", ...
    const char* caption; // "Номеров", "Отправлено", ...
    int value = 0;
};
std::vector<SummaryFigure> SummaryFigures(const MailingSummary& summary);

// The figures as CSV (see CsvWriter): a line "Показатель;Значение", one line per figure, then a line
// "Час;Отправлено СМС" and one line per hour ("dd.mm.yyyy hh:00").
void WriteSummaryCsv(const MailingSummary& summary, std::ostream& out, CsvEncoding encoding);

// "dd.mm.yyyy hh:00" of an hour of the hourly figures.
std::string HourText(TDateTime hour);

} // namespace vexlor
