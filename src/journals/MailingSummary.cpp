#include "journals/MailingSummary.h"

#include "journals/CsvWriter.h"
#include "journals/SendJournal.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace vexlor {
namespace {

// The outcome of one number, worst first where parts differ.
enum class NumberOutcome { StopListed, Unknown, SendError, NotDelivered, Temporary, NoReport, Delivered };

struct NumberState {
    bool refused = false;
    bool unknown = false;
    bool stopListed = false;
    bool notDelivered = false;
    bool temporary = false;
    bool noReport = false;
};

NumberOutcome OutcomeOf(const NumberState& state) {
    if (state.stopListed)
        return NumberOutcome::StopListed;
    if (state.unknown)
        return NumberOutcome::Unknown;
    if (state.refused)
        return NumberOutcome::SendError;
    if (state.notDelivered)
        return NumberOutcome::NotDelivered;
    if (state.temporary)
        return NumberOutcome::Temporary;
    if (state.noReport)
        return NumberOutcome::NoReport;
    return NumberOutcome::Delivered;
}

TDateTime WholeHour(TDateTime value) {
    // The hours of a day are 1/24 apart; a millisecond of rounding keeps 10:00:00.000 in its own hour.
    return std::floor(value * 24.0 + 1e-7) / 24.0;
}

} // namespace

std::optional<std::string> LatestMailingStart(Database& db, const std::string& listName) {
    // "yyyy.mm.dd hh:nn:ss" sorts as time does.
    Statement query = db.Prepare("select max(StartTime) as Latest from NumberLog where Name=:prmStr",
                                 {Binding::Text("prmStr", listName)});
    if (!query.Step() || query.IsNull("Latest"))
        return std::nullopt;
    return query.Text("Latest");
}

MailingSummary SummariseMailing(Database& db, const std::string& listName, const std::string& startTime) {
    MailingSummary summary;
    summary.listName = listName;
    summary.startTime = startTime;
    Statement query = db.Prepare("select NumID, Number, MR, SendResultOK, StatusSC, SendTime from NumberLog "
                                 "where Name=:prmStr and StartTime=:prmStr2 order by ID",
                                 {Binding::Text("prmStr", listName), Binding::Text("prmStr2", startTime)});
    // Keyed by the number's row, or by the number itself for a record without one.
    std::map<std::pair<std::int64_t, std::string>, NumberState> numbers;
    std::map<TDateTime, int> hours;
    while (query.Step()) {
        const std::int64_t numberId = query.Int("NumID");
        NumberState& state = numbers[{numberId, numberId != 0 ? std::string() : query.Text("Number")}];
        const int mr = query.IsNull("MR") ? 0 : static_cast<int>(query.Int("MR"));
        if (!query.Bool("SendResultOK")) {
            state.stopListed = state.stopListed || mr == kStopListedMR;
            state.unknown = state.unknown || mr == kUnknownResultMR;
            state.refused = state.refused || (mr != kStopListedMR && mr != kUnknownResultMR);
            continue;
        }
        ++hours[WholeHour(query.DateTime("SendTime"))];
        if (query.IsNull("StatusSC")) {
            state.noReport = true;
            continue;
        }
        const std::int64_t status = query.Int("StatusSC");
        if (status >= 32 && status <= 63)
            state.temporary = true;
        else if (status < 0 || status > 31)
            state.notDelivered = true;
    }
    for (const auto& [key, state] : numbers) {
        ++summary.numbers;
        switch (OutcomeOf(state)) {
        case NumberOutcome::StopListed:
            ++summary.stopListed;
            break;
        case NumberOutcome::Unknown:
            ++summary.resultUnknown;
            break;
        case NumberOutcome::SendError:
            ++summary.sendErrors;
            break;
        case NumberOutcome::NotDelivered:
            ++summary.sent;
            ++summary.notDelivered;
            break;
        case NumberOutcome::Temporary:
            ++summary.sent;
            ++summary.temporaryErrors;
            break;
        case NumberOutcome::NoReport:
            ++summary.sent;
            ++summary.noReport;
            break;
        case NumberOutcome::Delivered:
            ++summary.sent;
            ++summary.delivered;
            break;
        }
    }
    if (!hours.empty()) {
        const TDateTime first = hours.begin()->first;
        const TDateTime last = hours.rbegin()->first;
        const long long count = std::llround((last - first) * 24.0) + 1;
        for (long long i = 0; i < count; ++i) {
            const TDateTime hour = WholeHour(first + (static_cast<double>(i) + 0.5) / 24.0);
            const auto found = hours.find(hour);
            summary.perHour.push_back({hour, found != hours.end() ? found->second : 0});
        }
    }
    return summary;
}

std::vector<SummaryFigure> SummaryFigures(const MailingSummary& s) {
    return {
        {"numbers", "Номеров", s.numbers},
        {"sent", "Отправлено", s.sent},
        {"send_errors", "Ошибки отправки", s.sendErrors},
        {"delivered", "Доставлено", s.delivered},
        {"not_delivered", "Не доставлено", s.notDelivered},
        {"temporary_errors", "Временные ошибки", s.temporaryErrors},
        {"no_report", "Отчет не получен", s.noReport},
        {"result_unknown", "Результат неизвестен", s.resultUnknown},
        {"stop_listed", "Пропущено (стоп-лист)", s.stopListed},
    };
}

std::string HourText(TDateTime hour) {
    const DateTimeParts parts = DecodeDateTime(hour);
    char text[32];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:00", parts.day, parts.month, parts.year,
                  parts.hour);
    return text;
}

void WriteSummaryCsv(const MailingSummary& summary, std::ostream& out, CsvEncoding encoding) {
    CsvWriter csv(out, encoding);
    csv.WriteRawLine("Показатель;Значение");
    for (const SummaryFigure& figure : SummaryFigures(summary))
        csv.WriteFields({figure.caption, std::to_string(figure.value)});
    csv.WriteRawLine("Час;Отправлено СМС");
    for (const MailingSummary::Hour& hour : summary.perHour)
        csv.WriteFields({HourText(hour.start), std::to_string(hour.messages)});
    csv.Finish();
}

} // namespace vexlor
