#pragma once

#include "base/DateTime.h"
#include "base/TickClock.h"
#include "store/Database.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vexlor {

// When a mailing may send: the quiet hours, the daily limit of each modem and the scheduled start. All
// are off by default, and then a run sends as soon as it can.
struct SendingRules {
    bool quietHours = false;
    int quietFromMinutes = 21 * 60;   // minutes after local midnight; nothing is sent from here ...
    int quietToMinutes = 9 * 60;      // ... up to here (a span over midnight when it is the smaller)
    int dailyLimit = 0;               // SMS parts a modem sends in a calendar day; 0: no limit
    std::optional<TDateTime> startAt; // the scheduled start, local time
};

// Why the run does not send now.
enum class GateReason {
    None,           // send now
    ScheduledStart, // the start time has not come
    QuietHours,     // inside the quiet hours
    DailyLimit,     // the modem has sent its day's parts; in a mailing of several modems it drops out
    CopiesAwaited, // before the start: the server has just restarted, and copies mailing the list may be back
};

struct GateDecision {
    GateReason reason = GateReason::None;
    TDateTime resumeAt = 0; // when sending may go on (local time)
    std::string stageText;  // what the run shows while it waits
    bool SendNow() const { return reason == GateReason::None; }
};

// The decision for a message of `nextParts` parts when the modem has sent `partsToday` since midnight.
// The first message of a day always may go, so that a message longer than the whole limit is not held
// for ever. When the limit holds the run until midnight and midnight falls in the quiet hours, the wait
// lasts to their end.
GateDecision DecideSending(const SendingRules& rules, TDateTime now, int partsToday, int nextParts);

// The quiet hours in force at `now`: their end, or nothing when sending is allowed.
std::optional<TDateTime> QuietHoursEnd(const SendingRules& rules, TDateTime now);

// Reads "H:MM" or "HH:MM" into minutes after midnight; false when it is not a time of day.
bool ParseMinutesText(const std::string& text, int& minutes);

// A scheduled start given at the moment `now`: a time within the current minute or later is taken (the
// minute typed is the one it is now); an earlier one is refused, so that a wrong date never starts a
// mailing at once. Gives the refusal text, or an empty text when the time is fine.
std::string ScheduledStartRefusal(TDateTime startAt, TDateTime now);

// The SMS parts the send journal holds from the modem with this IMEI for the calendar day of `day`:
// accepted sends and sends whose result is unknown (they may have gone out); refused sends do not count.
int PartsSentOnDay(Database& db, const std::string& imei, TDateTime day);

// The rules over the journal for one run: asked before every number whether to send it now. The day's
// count of a modem is read from the journal once and then only the records added since, so that a restart
// of the program goes on counting where the journal stands.
class SendingGate {
public:
    SendingGate(Database& db, Clock& clock, SendingRules rules);

    // For the modem with this IMEI and a message of `nextParts` parts.
    GateDecision Check(const std::string& imei, int nextParts);
    const SendingRules& Rules() const { return m_rules; }
    // Whether the next message's parts matter (a daily limit is set).
    bool CountsParts() const { return m_rules.dailyLimit > 0; }

private:
    int PartsToday(const std::string& imei, TDateTime now);

    Database& m_db;
    Clock& m_clock;
    SendingRules m_rules;
    // The count of one modem's day: the day, the modem, the parts counted and the last record seen.
    std::string m_imei;
    double m_day = -1;
    int m_parts = 0;
    std::int64_t m_lastId = 0;
};

} // namespace vexlor
