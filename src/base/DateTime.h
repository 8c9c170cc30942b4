#pragma once

#include <string>

namespace vexlor {

// Date-time values throughout the program: days since 30 December 1899 as a double, the fraction
// giving the time of day. 0 stands for a time stamp that did not parse.
using TDateTime = double;

struct DateTimeParts {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// False when the parts do not form a valid date and time (month 13, 30 February, hour 24 ...).
bool IsValidDateTime(const DateTimeParts& parts);
// The caller checks the parts with IsValidDateTime first.
TDateTime EncodeDateTime(const DateTimeParts& parts);
// Rounds to the nearest millisecond.
DateTimeParts DecodeDateTime(TDateTime value);

// "YYYY-MM-DD HH:MM:SS.zzz", the form the database keeps.
std::string FormatIsoDateTime(TDateTime value);
// Reads the form above (the milliseconds may be missing); false when the text is not such a time.
bool ParseIsoDateTime(const std::string& text, TDateTime& value);
// "dd.mm.yyyy hh:nn:ss", the form shown to the operator and written to CSV files.
std::string FormatDisplayDateTime(TDateTime value);
// "yyyy.mm.dd hh:nn:ss", the start time of a run as the journals keep it.
std::string FormatStartTime(TDateTime value);

// The local clock with milliseconds.
TDateTime NowLocal();

// The year of the local clock (what a two-digit year of a message time stamp is read against).
int CurrentLocalYear();

// The computer's own zone in quarter hours east of UTC: the standard bias (daylight saving not
// applied) in minutes divided by 15, truncated; 12 when the system cannot tell.
int LocalTimeZoneQuarters();

// Adds whole minutes to a date-time value.
TDateTime AddMinutes(TDateTime value, double minutes);

} // namespace vexlor
