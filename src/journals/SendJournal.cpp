/*
 * Keeps the numberlog table: adds a record per send, matches delivery reports to the records and
 * counts those still without a final report. The kPending condition ties these together, since it
 * decides both which records a report may complete and which ones the two counting queries see.
 * The queries about reports also filter by IMEI, so several modems can share the table. Callers
 * note an ID before a run and later ask about the records from there on.
 */
#include "journals/SendJournal.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace vexlor {
namespace {

// The condition of a record that still waits for its report (see DeliveryStatus.h).
constexpr const char* kPending =
    "SendResultOK=1 and (StatusSC is null or (StatusSC >= 32 and StatusSC <= 63))";

// A report time stamp moved from its own zone into the run's local zone.
TDateTime ToLocal(TDateTime stamp, int stampZone, int localZone) {
    // For example, a stamp from zone 8 seen in local zone 12 moves forward by 4 * 15 = 60 minutes.
    return AddMinutes(stamp, (localZone - stampZone) * 15.0);
}

// Converts a difference in days to whole milliseconds, without sign, so a report stamped before or
// after the send time is weighed alike.
long long DistanceMs(TDateTime a, TDateTime b) {
    return std::llabs(std::llround((a - b) * 86400000.0));
}

std::string UpperHex(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

std::int64_t InsertSendRecord(Database& db, const SendRecord& record) {
    return InsertSendRecordWithStart(db, record, FormatStartTime(record.StartTime));
}

std::int64_t InsertSendRecordWithStart(Database& db, const SendRecord& record, const std::string& startTime) {
    db.Prepare("insert into numberlog\n"
               "(Number, TextSMS, MR, SendTime, Name, StartTime, SendResultOK, NumID, ListID, IMEI)\n"
               "values (:prmStr, :prmStr2, :prmInt, :prmDT, :prmStr3,\n"
               ":prmStr5, :prmBool, :prmInt2, :prmInt3, :prmStr4)",
               {Binding::Text("prmStr", record.Number), Binding::Text("prmStr2", record.TextSMS),
                Binding::Int("prmInt", record.MR), Binding::DateTime("prmDT", record.SendTime),
                Binding::Text("prmStr3", record.Name), Binding::Text("prmStr5", startTime),
                Binding::Bool("prmBool", record.SendResultOK), Binding::Int("prmInt2", record.NumID),
                Binding::Int("prmInt3", record.ListID), Binding::Text("prmStr4", record.IMEI)})
        .Execute();
    // Has to follow the insert directly, before another insert on this database replaces the
    // value.
    return db.LastInsertId();
}

std::int64_t GetLastID(Database& db, const std::string& imei) {
    Statement query = db.Prepare("select max(ID) as MAXID from numberlog\nwhere IMEI=:prmStr",
                                 {Binding::Text("prmStr", imei)});
    // max() over no records still gives one row, holding null, so the null check is what turns
    // "none" into 0.
    return query.Step() && !query.IsNull("MAXID") ? query.Int("MAXID") : 0;
}

// Works in two steps: picks one candidate by time, then writes the report into it. Both report
// times are first moved to the local zone, because the send times they are compared with are
// local.
std::int64_t ApplyStatusReport(Database& db, const TSMSStatus& report, const std::string& pduLine,
                               const ReportMatching& matching) {
    const TDateTime sc = ToLocal(report.SCTS, report.SCTSZone, matching.LocalZone);
    const TDateTime dt = ToLocal(report.DT, report.DTZone, matching.LocalZone);

    // The candidates: this modem's pending records of the number and reference from the last 8 days.
    Statement candidates =
        db.Prepare(std::string("select ID, SendTime from numberlog\n"
                               "where Number=:prmStr and MR=:prmInt and IMEI=:prmStr2\n"
                               "and SendTime > :prmDT and ") +
                       kPending + "\norder by ID",
                   {Binding::Text("prmStr", report.Number), Binding::Int("prmInt", report.MR),
                    Binding::Text("prmStr2", matching.IMEI),
                    Binding::DateTime("prmDT", AddMinutes(matching.Now, -8 * 24 * 60.0))});
    // Zero stands for "none chosen yet", as journal IDs start from 1.
    std::int64_t chosen = 0;
    long long chosenDistance = 0;
    while (candidates.Step()) {
        const long long distance = DistanceMs(sc, candidates.DateTime("SendTime"));
        // The strict comparison, with candidates in ID order, keeps the earlier record on a tie:
        // distances of 5000, 3000 and 3000 choose the second one.
        if (chosen == 0 || distance < chosenDistance) {
            chosen = candidates.Int("ID");
            chosenDistance = distance;
        }
    }
    if (chosen == 0)
        return 0;

    // A status from 32 to 63 leaves the record pending, so a later report can overwrite it. Any
    // other status takes it out of kPending, and further reports pass it by.
    db.Prepare("update numberlog set ReportOrig=:prmStr,\n"
               "StatusSC=:prmInt,\n"
               "ReceiveTimeSC=:prmDT, ReceiveTimeClient=:prmDT2,\n"
               "MMS=:prmBool\n"
               "where ID=:prmInt4",
               {Binding::Text("prmStr", UpperHex(pduLine)), Binding::Int("prmInt", report.Status),
                Binding::DateTime("prmDT", sc), Binding::DateTime("prmDT2", dt),
                Binding::Bool("prmBool", report.MMS != 0), Binding::Int("prmInt4", chosen)})
        .Execute();
    return chosen;
}

bool SMSAllReportsReceived(Database& db, std::int64_t firstID, std::int64_t lastID, const std::string& imei) {
    // An empty or unset range holds no records, so nothing in it can be waiting.
    if (firstID < 1 || lastID < firstID)
        return true;
    Statement query = db.Prepare(
        std::string("select count(ID) as Cnt from numberlog\n"
                    "where IMEI=:prmStr and ID >= :prmInt and ID <= :prmInt2\nand ") +
            kPending,
        {Binding::Int("prmInt", firstID), Binding::Int("prmInt2", lastID), Binding::Text("prmStr", imei)});
    return query.Step() && query.Int("Cnt") == 0;
}

// A number whose text went out in three parts has three records but one NumID, so it counts once
// however many of its parts are waiting.
int SMSWithoutReport(Database& db, std::int64_t firstID, const std::string& imei) {
    if (firstID <= 0)
        return -1;
    Statement query = db.Prepare(std::string("select count(distinct NumID) as Cnt from numberlog\n"
                                             "where IMEI=:prmStr and ID >= :prmInt\nand ") +
                                     kPending,
                                 {Binding::Int("prmInt", firstID), Binding::Text("prmStr", imei)});
    return query.Step() ? static_cast<int>(query.Int("Cnt")) : 0;
}

} // namespace vexlor
