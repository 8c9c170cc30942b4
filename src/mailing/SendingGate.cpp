#include "mailing/SendingGate.h"

#include "base/FillIn.h"
#include "journals/SendJournal.h"

#include <cmath>
#include <cstdio>

namespace vexlor {
namespace {

constexpr int kMinutesPerDay = 24 * 60;
constexpr double kMsPerDay = 86400000.0;

inline constexpr const char* kQuietHoursStage = "Тихие часы: отправка продолжится в %s";
inline constexpr const char* kDailyLimitStage =
    "Дневной лимит модема (%d СМС) исчерпан: отправка продолжится в %s";
inline constexpr const char* kScheduledStage = "Отложенный старт: рассылка начнется %s, осталось %s";
inline constexpr const char* kStartPassedText =
    "Время начала рассылки %s уже прошло. Укажите время в будущем.";

long long Ms(TDateTime value) {
    return std::llround(value * kMsPerDay);
}

double DayOf(TDateTime value) {
    return std::floor(static_cast<double>(Ms(value)) / kMsPerDay);
}

int MinuteOfDay(TDateTime value) {
    const DateTimeParts parts = DecodeDateTime(value);
    return parts.hour * 60 + parts.minute;
}

TDateTime AtMinute(double day, int minutes) {
    return day + minutes / static_cast<double>(kMinutesPerDay);
}

std::string TwoDigits(long long value) {
    char text[24];
    std::snprintf(text, sizeof text, "%02lld", value);
    return text;
}

// "09:00" on the day of `now`, else "05.01.2027 в 09:00".
std::string MomentText(TDateTime moment, TDateTime now) {
    const DateTimeParts parts = DecodeDateTime(moment);
    const std::string time = TwoDigits(parts.hour) + ":" + TwoDigits(parts.minute);
    if (DayOf(moment) == DayOf(now))
        return "в " + time;
    return TwoDigits(parts.day) + "." + TwoDigits(parts.month) + "." + std::to_string(parts.year) + " в " +
           time;
}

// "01:02:03"; whole seconds, rounded up so that 00:00:00 shows only at the start.
std::string CountdownText(TDateTime until, TDateTime now) {
    const long long seconds = std::max(0LL, (Ms(until) - Ms(now) + 999) / 1000);
    return TwoDigits(seconds / 3600) + ":" + TwoDigits(seconds / 60 % 60) + ":" + TwoDigits(seconds % 60);
}

std::string ClockText(TDateTime moment) {
    const DateTimeParts parts = DecodeDateTime(moment);
    return TwoDigits(parts.hour) + ":" + TwoDigits(parts.minute);
}

} // namespace

std::optional<TDateTime> QuietHoursEnd(const SendingRules& rules, TDateTime now) {
    const int from = rules.quietFromMinutes;
    const int to = rules.quietToMinutes;
    if (!rules.quietHours || from == to)
        return std::nullopt;
    const int minute = MinuteOfDay(now);
    const double today = DayOf(now);
    if (from < to) {
        if (minute >= from && minute < to)
            return AtMinute(today, to);
        return std::nullopt;
    }
    // Over midnight: the evening part ends tomorrow, the morning part today.
    if (minute >= from)
        return AtMinute(today + 1, to);
    if (minute < to)
        return AtMinute(today, to);
    return std::nullopt;
}

GateDecision DecideSending(const SendingRules& rules, TDateTime now, int partsToday, int nextParts) {
    GateDecision decision;
    if (rules.startAt && Ms(now) < Ms(*rules.startAt)) {
        decision.reason = GateReason::ScheduledStart;
        decision.resumeAt = *rules.startAt;
        decision.stageText =
            FillIn(kScheduledStage, {MomentText(*rules.startAt, now), CountdownText(*rules.startAt, now)});
        return decision;
    }
    if (rules.dailyLimit > 0 && partsToday > 0 && partsToday + nextParts > rules.dailyLimit) {
        decision.reason = GateReason::DailyLimit;
        decision.resumeAt = DayOf(now) + 1;
        // Midnight inside the quiet hours: sending goes on when they end.
        if (const auto end = QuietHoursEnd(rules, decision.resumeAt))
            decision.resumeAt = *end;
        decision.stageText = FillIn(kDailyLimitStage, {rules.dailyLimit, ClockText(decision.resumeAt)});
        return decision;
    }
    if (const auto end = QuietHoursEnd(rules, now)) {
        decision.reason = GateReason::QuietHours;
        decision.resumeAt = *end;
        decision.stageText = FillIn(kQuietHoursStage, {ClockText(*end)});
    }
    return decision;
}

bool ParseMinutesText(const std::string& text, int& minutes) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 2 || text.size() != colon + 3)
        return false;
    int hour = 0;
    for (std::size_t i = 0; i < colon; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        hour = hour * 10 + (text[i] - '0');
    }
    if (text[colon + 1] < '0' || text[colon + 1] > '5' || text[colon + 2] < '0' || text[colon + 2] > '9')
        return false;
    if (hour > 23)
        return false;
    minutes = hour * 60 + (text[colon + 1] - '0') * 10 + (text[colon + 2] - '0');
    return true;
}

std::string ScheduledStartRefusal(TDateTime startAt, TDateTime now) {
    DateTimeParts minuteStart = DecodeDateTime(now);
    minuteStart.second = 0;
    minuteStart.millisecond = 0;
    if (Ms(startAt) >= Ms(EncodeDateTime(minuteStart)))
        return {};
    const DateTimeParts at = DecodeDateTime(startAt);
    const std::string text = TwoDigits(at.day) + "." + TwoDigits(at.month) + "." + std::to_string(at.year) +
                             " " + TwoDigits(at.hour) + ":" + TwoDigits(at.minute);
    return FillIn(kStartPassedText, {text});
}

namespace {

// This modem's records of the day after the record `afterId`: their count and the highest ID among them.
struct DayCount {
    int parts = 0;
    std::int64_t lastId = 0;
};

DayCount CountDay(Database& db, const std::string& imei, double day, std::int64_t afterId) {
    Statement query = db.Prepare(
        "select count(ID) as cnt, max(ID) as maxid from numberlog\n"
        "where IMEI=:prmStr and ID > :prmInt and SendTime >= :prmDT and SendTime < :prmDT2\n"
        "and (SendResultOK=1 or MR=:prmInt2)",
        {Binding::Text("prmStr", imei), Binding::Int("prmInt", afterId), Binding::DateTime("prmDT", day),
         Binding::DateTime("prmDT2", day + 1), Binding::Int("prmInt2", kUnknownResultMR)});
    DayCount count;
    if (query.Step()) {
        count.parts = static_cast<int>(query.Int("cnt"));
        count.lastId = query.IsNull("maxid") ? afterId : query.Int("maxid");
    }
    return count;
}

} // namespace

int PartsSentOnDay(Database& db, const std::string& imei, TDateTime day) {
    return CountDay(db, imei, DayOf(day), 0).parts;
}

SendingGate::SendingGate(Database& db, Clock& clock, SendingRules rules)
    : m_db(db), m_clock(clock), m_rules(std::move(rules)) {}

GateDecision SendingGate::Check(const std::string& imei, int nextParts) {
    const TDateTime now = m_clock.Now();
    const int partsToday = CountsParts() ? PartsToday(imei, now) : 0;
    return DecideSending(m_rules, now, partsToday, nextParts);
}

int SendingGate::PartsToday(const std::string& imei, TDateTime now) {
    const double day = DayOf(now);
    if (imei != m_imei || day != m_day) {
        m_imei = imei;
        m_day = day;
        m_parts = 0;
        m_lastId = 0;
    }
    const DayCount added = CountDay(m_db, imei, day, m_lastId);
    m_parts += added.parts;
    m_lastId = added.lastId;
    return m_parts;
}

} // namespace vexlor
