#pragma once

#include "base/DateTime.h"
#include "store/Database.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vexlor {

// The statements a mailing runs on its list (tables List and NumberList).
namespace mailing_sql {
inline constexpr const char* kSetActive = "update List set Active=:prmBool where ID=:prmInt";
inline constexpr const char* kCountNumbers = "select count(*) as cnt from NumberList where ListID=:prmInt";
inline constexpr const char* kCountByState =
    "select count(*) as cnt from numberlist where Processed<>0 and listid=:prmInt union all "
    "select count(*) as cnt from numberlist where Processed=0 and listid=:prmInt union all "
    "select count(*) as cnt from numberlist where listid=:prmInt";
// Processed numbers whose latest journal record is a send with an unknown result (:prmInt2).
inline constexpr const char* kCountInDoubt =
    "select count(*) as cnt from numberlist n where Processed<>0 and listid=:prmInt and "
    "(select MR from NumberLog l where l.NumID=n.ID order by l.ID desc limit 1)=:prmInt2";
inline constexpr const char* kResetProcessed = "update numberlist set Processed=0 where listid=:prmInt";
inline constexpr const char* kUnprocessed =
    "select ID, Number from numberlist where Processed=0 and listid=:prmInt order by ID";
inline constexpr const char* kMarkProcessed = "update numberlist set Processed=1 where ID=:prmInt";
// The mark of a send in flight, and its end: with the processed flag, or alone.
inline constexpr const char* kSetSendingMark = "update numberlist set SendingMark=:prmStr where ID=:prmInt";
inline constexpr const char* kFinishNumber =
    "update numberlist set Processed=1, SendingMark=null where ID=:prmInt";
inline constexpr const char* kClearSendingMark = "update numberlist set SendingMark=null where ID=:prmInt";
inline constexpr const char* kMarkedNumbers = "select ID, Number, SendingMark from numberlist "
                                              "where SendingMark is not null and listid=:prmInt order by ID";
} // namespace mailing_sql

// Processed, unprocessed and all numbers of a list; of the processed, those whose send the journal
// records with an unknown result.
struct ListCounts {
    int processed = 0;
    int unprocessed = 0;
    int total = 0;
    int inDoubt = 0;
};

// A number still to be mailed.
struct PendingNumber {
    std::int64_t id = 0;
    std::string number; // as entered in the list
};

void SetListActive(Database& db, std::int64_t listId, bool active);
// Sets the Active flag unless another run set it since it was last read; the test and the update are
// one write transaction, so two copies starting at the same moment cannot both mail the list.
bool ClaimListActive(Database& db, std::int64_t listId);
int CountNumbers(Database& db, std::int64_t listId);
ListCounts CountByState(Database& db, std::int64_t listId);
void ResetProcessed(Database& db, std::int64_t listId);
// The unprocessed numbers in ID order, read at once, so the run's own updates never meet an open cursor.
std::vector<PendingNumber> ReadUnprocessed(Database& db, std::int64_t listId);
void MarkProcessed(Database& db, std::int64_t numberId);

// Marks the number as being sent: written before its message goes to the modem. The mark holds the
// sending run's start time and modem IMEI (see SendingMarkText).
void SetSendingMark(Database& db, std::int64_t numberId, const std::string& mark);
// The mark of a send in flight: the sending run's start time ("yyyy.mm.dd hh:nn:ss") and its modem's IMEI.
std::string SendingMarkText(TDateTime startTime, const std::string& imei);
// Processed, and the mark cleared.
void FinishNumber(Database& db, std::int64_t numberId);
void ClearSendingMark(Database& db, std::int64_t numberId);

// A number whose mark a run left behind: its message went to the modem and no answer was recorded.
struct MarkedNumber {
    std::int64_t id = 0;
    std::string number; // as entered in the list
    std::string mark;
};
std::vector<MarkedNumber> ReadMarkedNumbers(Database& db, std::int64_t listId);

} // namespace vexlor
