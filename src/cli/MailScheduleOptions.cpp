// The options of `mail` that say when a mailing sends and which mailing's failed numbers it sends again.
#include "cli/MailScheduleOptions.h"

#include "cli/CliCommon.h"
#include "mailing/ResendFailed.h"

#include <cstdio>

namespace vexlor::cli {

// "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS", local time.
std::optional<TDateTime> ParseStartAt(const std::string& text) {
    DateTimeParts parts;
    char tail = 0;
    const int read = std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &parts.year, &parts.month,
                                 &parts.day, &parts.hour, &parts.minute, &parts.second, &tail);
    const bool shape = text.size() == 16 || text.size() == 19;
    if (!shape || (read != 5 && read != 6) || (read == 5 && text.size() != 16) || !IsValidDateTime(parts))
        return std::nullopt;
    if (read == 5)
        parts.second = 0;
    return EncodeDateTime(parts);
}

// "21:00-09:00" into the rules; "off" turns the quiet hours off.
bool ParseQuietHours(const std::string& text, SendingRules& rules) {
    if (text == "off") {
        rules.quietHours = false;
        return true;
    }
    const std::size_t dash = text.find('-');
    int from = 0;
    int to = 0;
    if (dash == std::string::npos || !ParseMinutesText(text.substr(0, dash), from) ||
        !ParseMinutesText(text.substr(dash + 1), to))
        return false;
    rules.quietHours = true;
    rules.quietFromMinutes = from;
    rules.quietToMinutes = to;
    return true;
}

// The stored start time of the mailing whose failed numbers are sent again: --start, or the list's last.
std::string MailingToResend(Database& db, const std::string& start, const TListName& list) {
    if (!start.empty()) {
        std::string stored;
        if (!StoredStartTime(start, stored))
            throw CliFailure("--start: ожидается время начала рассылки вида \"дд.мм.гггг чч:мм:сс\".");
        return stored;
    }
    std::string last = LastMailingOfList(db, list.ID);
    if (last.empty())
        throw CliFailure("В журнале отправки нет рассылок по списку \"" + list.Name + "\".");
    return last;
}

} // namespace vexlor::cli
