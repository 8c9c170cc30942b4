/*
 * Converts between civil dates and day counts, with a day number from 1970 as the common ground.
 * EncodeDateTime and DecodeDateTime shift that number to the 1899 epoch and pack the time of day
 * into the fraction; the formatters, the parser and AddMinutes all go through them. Parts must
 * pass IsValidDateTime before they are encoded, as the parser makes sure. The clock functions read
 * the system's local time and zone.
 */
#include "base/DateTime.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace vexlor {
namespace {

constexpr double kMillisecondsPerDay = 86400000.0;

constexpr bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian calendar).
constexpr long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // Years are counted from March, so that a leap day falls at the end of the year: January and
    // February belong to the year before.
    y -= m <= 2;
    // An era is 400 years, or 146097 days, after which the calendar repeats. Subtracting 399 makes
    // the division round down for negative years.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year. The expression (153 * n + 2) / 5 gives the days before month n,
    // with March as 0: April (1) gives 31, May (2) gives 61.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The inverse of DaysFromCivil, using the same March-based year; the final steps turn months 10
// and 11 back into January and February of the next year.
void CivilFromDays(long long z, int& year, int& month, int& day) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

// This is -25569, so 1970-01-01 encodes as 25569.
constexpr long long kEpochOffsetDays = DaysFromCivil(1899, 12, 30);

} // namespace

bool IsValidDateTime(const DateTimeParts& p) {
    if (p.year < 1 || p.year > 9999 || p.month < 1 || p.month > 12)
        return false;
    // Depends on the month check above, since DaysInMonth does not check its argument.
    if (p.day < 1 || p.day > DaysInMonth(p.year, p.month))
        return false;
    return p.hour >= 0 && p.hour < 24 && p.minute >= 0 && p.minute < 60 && p.second >= 0 && p.second < 60 &&
           p.millisecond >= 0 && p.millisecond < 1000;
}

TDateTime EncodeDateTime(const DateTimeParts& p) {
    const long long days =
        DaysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day)) -
        kEpochOffsetDays;
    const double ms = ((p.hour * 60.0 + p.minute) * 60.0 + p.second) * 1000.0 + p.millisecond;
    // Before the epoch the fraction still counts forward from midnight, as the day count goes back.
    return days >= 0 ? days + ms / kMillisecondsPerDay : days - ms / kMillisecondsPerDay;
}

DateTimeParts DecodeDateTime(TDateTime value) {
    long long days = static_cast<long long>(std::trunc(value));
    // The absolute value undoes the sign that EncodeDateTime gives the fraction before the epoch:
    // -1.25 splits into day -1 and 0.25, which is 06:00.
    long long ms = std::llround(std::fabs(value - static_cast<double>(days)) * kMillisecondsPerDay);
    // Rounding can reach a full day: 1.9999999999 gives 86400000 ms, which becomes midnight of day
    // 2. Before the epoch the carry goes to the earlier day, away from zero.
    if (ms >= static_cast<long long>(kMillisecondsPerDay)) {
        ms -= static_cast<long long>(kMillisecondsPerDay);
        days += value >= 0 ? 1 : -1;
    }
    DateTimeParts p;
    CivilFromDays(days + kEpochOffsetDays, p.year, p.month, p.day);
    p.millisecond = static_cast<int>(ms % 1000);
    ms /= 1000;
    p.second = static_cast<int>(ms % 60);
    ms /= 60;
    p.minute = static_cast<int>(ms % 60);
    p.hour = static_cast<int>(ms / 60);
    return p;
}

std::string FormatIsoDateTime(TDateTime value) {
    const DateTimeParts p = DecodeDateTime(value);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.year, p.month, p.day, p.hour,
                  p.minute, p.second, p.millisecond);
    return buf;
}

bool ParseIsoDateTime(const std::string& text, TDateTime& value) {
    DateTimeParts p;
    int consumed = 0;
    // The %n records where the seconds ended and does not count as a field, hence the 6.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &p.year, &p.month, &p.day, &p.hour, &p.minute,
                    &p.second, &consumed) != 6)
        return false;
    const char* rest = text.c_str() + consumed;
    if (*rest == '.') {
        int ms = 0;
        int digits = 0;
        // At most three digits are read and shorter fractions are scaled up: ".5" gives 500, while
        // ".1239" gives 123, cut rather than rounded.
        for (++rest; *rest >= '0' && *rest <= '9' && digits < 3; ++rest, ++digits)
            ms = ms * 10 + (*rest - '0');
        while (digits++ < 3)
            ms *= 10;
        p.millisecond = ms;
    }
    if (!IsValidDateTime(p))
        return false;
    // The caller's value is written only on success.
    value = EncodeDateTime(p);
    return true;
}

std::string FormatDisplayDateTime(TDateTime value) {
    const DateTimeParts p = DecodeDateTime(value);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d", p.day, p.month, p.year, p.hour, p.minute,
                  p.second);
    return buf;
}

std::string FormatStartTime(TDateTime value) {
    const DateTimeParts p = DecodeDateTime(value);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d.%02d.%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                  p.second);
    return buf;
}

TDateTime NowLocal() {
    // Seconds and milliseconds come from one clock reading, so they cannot fall on different sides
    // of a second boundary.
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    DateTimeParts p{
        local.tm_year + 1900, local.tm_mon + 1,           local.tm_mday, local.tm_hour, local.tm_min,
        local.tm_sec,         static_cast<int>(ms % 1000)};
    return EncodeDateTime(p);
}

int LocalTimeZoneQuarters() {
    tzset();
    // timezone: seconds west of UTC, standard time.
    const long biasMinutes = timezone / 60;
    // With timezone at -10800 (three hours east) the bias is -180 minutes and the result 12.
    // Results outside -48 to 56, that is UTC-12 to UTC+14, are replaced by 12.
    const long quarters = -biasMinutes / 15;
    if (quarters < -48 || quarters > 56)
        return 12;
    return static_cast<int>(quarters);
}

TDateTime AddMinutes(TDateTime value, double minutes) {
    const DateTimeParts p = DecodeDateTime(value);
    // Work in absolute milliseconds so that values before the epoch move the right way.
    const long long days =
        DaysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day));
    long long ms =
        days * 86400000LL + ((p.hour * 60LL + p.minute) * 60LL + p.second) * 1000LL + p.millisecond;
    ms += std::llround(minutes * 60000.0);
    // Rounds down for negative values too, which keeps the rest between 0 and 86399999: -1 ms
    // gives day -1 and a rest of 86399999, the last millisecond of that day.
    long long newDays = ms >= 0 ? ms / 86400000LL : -((-ms + 86399999LL) / 86400000LL);
    long long rest = ms - newDays * 86400000LL;
    DateTimeParts q;
    CivilFromDays(newDays, q.year, q.month, q.day);
    q.millisecond = static_cast<int>(rest % 1000);
    rest /= 1000;
    q.second = static_cast<int>(rest % 60);
    rest /= 60;
    q.minute = static_cast<int>(rest % 60);
    q.hour = static_cast<int>(rest / 60);
    return EncodeDateTime(q);
}

int CurrentLocalYear() {
    // localtime_r is slow next to a parse, so the year is kept for the hour it was read in.
    static std::atomic<long long> cached{-1};
    const std::time_t now = std::time(nullptr);
    const long long hour = static_cast<long long>(now) / 3600;
    const long long entry = cached.load(std::memory_order_relaxed);
    if (entry >= 0 && entry >> 16 == hour)
        return static_cast<int>(entry & 0xFFFF);
    std::tm local{};
    localtime_r(&now, &local);
    const int year = local.tm_year + 1900;
    cached.store(hour << 16 | year, std::memory_order_relaxed);
    return year;
}

} // namespace vexlor
