// The stop list in a mailing run: a number on it is recorded as skipped instead of being sent.
#include "base/FillIn.h"
#include "journals/SendJournal.h"
#include "lists/StopList.h"
#include "mailing/MailingListQueries.h"
#include "mailing/MailingRun.h"
#include "store/Transaction.h"

namespace vexlor {
namespace {

constexpr const char* kStopListedLine = "В стоп-листе, не отправлено: %s";

// Processed numbers of the list whose latest journal record is a skip for the stop list.
constexpr const char* kCountStopListed =
    "select count(*) as cnt from numberlist n where Processed<>0 and listid=:prmInt and "
    "(select MR from NumberLog l where l.NumID=n.ID order by l.ID desc limit 1)=:prmInt2";

} // namespace

bool MailingRun::SkipStopListed(const std::string& text) {
    const std::optional<std::string> number = NormalisedStopListNumber(m_current.number);
    if (!number || !Db([&] { return IsOnStopList(m_db, *number); }))
        return false;
    LogLine(FillIn(kStopListedLine, {m_current.number}));
    // The record and the processed flag in one transaction: a skipped number is never offered again
    // without its record, nor recorded twice.
    Transaction transaction(m_db);
    RecordSend(text, kStopListedMR, false);
    Db([&] { FinishNumber(m_db, m_current.id); });
    transaction.Commit();
    ++m_stats.processed;
    ++m_stats.stopListed;
    ++m_counts.stopListed;
    return true;
}

void MailingRun::CountEarlierSkips() {
    // Numbers an earlier run of the list skipped count as processed, not as sent.
    const std::int64_t listId = m_setup.listId;
    m_stats.stopListed = Db([&] {
        Statement query = m_db.Prepare(
            kCountStopListed, {Binding::Int("prmInt", listId), Binding::Int("prmInt2", kStopListedMR)});
        return query.Step() ? static_cast<int>(query.Int("cnt")) : 0;
    });
    m_stats.sent -= m_stats.stopListed;
}

} // namespace vexlor
