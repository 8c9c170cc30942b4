#pragma once

#include "base/DateTime.h"
#include "pdu/StatusReportParser.h"
#include "store/Database.h"

#include <cstdint>
#include <string>

namespace vexlor {

// Message reference of a send the modem did not accept.
inline constexpr int kFailedSendMR = 256;
// Message reference of a send whose result is unknown: its message went to the modem and the run ended
// (a crash, a lost device, a refused database write) or the modem fell silent before the answer was
// recorded. Such a record has SendResultOK false, so it belongs to the "Ошибка" class of the filter.
inline constexpr int kUnknownResultMR = 257;
// Message reference of a number the run skipped because it is on the stop list: nothing was sent. Such a
// record has SendResultOK false too ("Ошибка" class of the filter); the journal shows "В стоп-листе".
inline constexpr int kStopListedMR = 258;

// One send-journal record as the mailing writes it: one per SMS, one per part of a concatenated text.
struct SendRecord {
    std::string Number;  // normalised recipient
    std::string TextSMS; // the text of this SMS or part
    int MR = 0;          // reference from "+CMGS:", 256 for a failed send
    TDateTime SendTime = 0;
    std::string Name;        // the list's name
    TDateTime StartTime = 0; // start of the run, kept as "yyyy.mm.dd hh:nn:ss"
    bool SendResultOK = false;
    std::int64_t NumID = 0;
    std::int64_t ListID = 0;
    std::string IMEI;
};

// Writes the record; gives its ID.
std::int64_t InsertSendRecord(Database& db, const SendRecord& record);
// The same with the start time given as its stored text (a record for a run that ended earlier).
std::int64_t InsertSendRecordWithStart(Database& db, const SendRecord& record, const std::string& startTime);

// The highest journal ID written by the modem with this IMEI; 0 when it wrote none.
std::int64_t GetLastID(Database& db, const std::string& imei);

// What a delivery report is matched against: the run's modem, its local zone and the present moment.
struct ReportMatching {
    std::string IMEI;
    int LocalZone = 0; // quarter hours east of UTC
    TDateTime Now = 0;
};

// Completes the pending record of this modem that the report is about: same number and reference, sent
// within the last 8 days, the send time nearest to the report's service-centre time (the lower ID on a
// tie). Gives the ID of the updated record, 0 when the report matched none and was dropped.
std::int64_t ApplyStatusReport(Database& db, const TSMSStatus& report, const std::string& pduLine,
                               const ReportMatching& matching);

// True when no record of this modem with an ID from first to last still waits for its report.
bool SMSAllReportsReceived(Database& db, std::int64_t firstID, std::int64_t lastID, const std::string& imei);

// Numbers (distinct NumID) with a record still waiting for its report among what this modem wrote from
// firstID on; -1 when firstID is not above 0.
int SMSWithoutReport(Database& db, std::int64_t firstID, const std::string& imei);

} // namespace vexlor
