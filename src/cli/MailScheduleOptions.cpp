// The options of `mail` that say when a mailing sends and which mailing's failed numbers it sends again.
#include "cli/MailScheduleOptions.h"

#include "cli/CliCommon.h"
#include "mailing/ResendFailed.h"

namespace vexlor::cli {

// "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS", local time.
std::optional<TDateTime> ParseStartAt(const std::string& text) {
    // Digits exactly where the form has them: no signs, blanks or short fields.
    const std::string form = text.size() == 16 ? "9999-99-99 99:99" : "9999-99-99 99:99:99";
    if (text.size() != form.size())
        return std::nullopt;
    for (std::size_t i = 0; i < form.size(); ++i)
        if (form[i] == '9' ? (text[i] < '0' || text[i] > '9') : text[i] != form[i])
            return std::nullopt;
    const auto number = [&text](std::size_t at, std::size_t length) {
        return std::stoi(text.substr(at, length));
    };
    DateTimeParts parts{number(0, 4),
                        number(5, 2),
                        number(8, 2),
                        number(11, 2),
                        number(14, 2),
                        text.size() == 19 ? number(17, 2) : 0,
                        0};
    if (!IsValidDateTime(parts))
        return std::nullopt;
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
