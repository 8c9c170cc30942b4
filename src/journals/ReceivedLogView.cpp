#include "journals/ReceivedLogView.h"

#include "base/AtomicFile.h"
#include "journals/CsvWriter.h"
#include "journals/JournalQuery.h"
#include "journals/JournalText.h"
#include "store/Transaction.h"

namespace vexlor {
namespace {

constexpr const char* kColumns =
    "select Hash, Number, SCA, ReceiveTimeSC, ReceiveTimeClient, StartTime, IMEI, "
    "TextSMS, SMSCount\nfrom receivedsms\n";
constexpr const char* kWhole = "FullSMS=1";
// Arrival order; the key makes rows that arrived in the same millisecond keep one order.
constexpr const char* kOrder = "\norder by ReceiveTimeClient, Hash";

constexpr const char* kShortHeader = "Номер;Время получения;Текст СМС";
constexpr const char* kFullHeader =
    "Номер;Время получения;Текст СМС;Время получения СЦ;Время старта приема;Номер СЦ;IMEI шлюза";

ReceivedLogRow ReadRow(const Statement& row) {
    ReceivedLogRow r;
    r.Hash = row.IntAt(0);
    r.Number = row.TextAt(1);
    r.SCA = row.TextAt(2);
    r.ReceiveTimeSC = OptionalTimeAt(row, 3);
    r.ReceiveTimeClient = OptionalTimeAt(row, 4);
    r.StartTime = row.TextAt(5);
    r.IMEI = row.TextAt(6);
    r.TextSMS = row.TextAt(7);
    r.SMSCount = static_cast<int>(row.IntAt(8));
    return r;
}

} // namespace

ReceivedLogView::ReceivedLogView(Database& db, const ReceivedLogFilter& filter)
    : m_db(db), m_where(BuildReceivedWhere(filter)), m_textCondition(!IsBlank(filter.TextSMS)) {}

std::string ReceivedLogView::QueryText() const {
    return kColumns + WhereClause(m_where, kWhole) + kOrder;
}

std::int64_t ReceivedLogView::Count() const {
    return CountView(m_db, "receivedsms", m_where, kWhole);
}

std::vector<ReceivedLogRow> ReceivedLogView::Rows(std::optional<std::int64_t> afterHash, int limit) const {
    std::string after;
    std::optional<std::string> afterTime;
    if (afterHash) {
        // The page goes on behind the given row in the view's order (arrival time, then key), so that it
        // costs the same anywhere in the journal.
        Statement anchor = m_db.Prepare("select ReceiveTimeClient from receivedsms where Hash=:prmKey");
        anchor.BindInt("prmKey", *afterHash);
        if (!anchor.Step())
            return {}; // the row is gone: the window starts again from the first page
        if (anchor.IsNullAt(0)) {
            after = "((ReceiveTimeClient is null and Hash > :prmKey) or ReceiveTimeClient is not null)";
        } else {
            afterTime = anchor.TextAt(0);
            after = "(ReceiveTimeClient, Hash) > (:prmKeyTime, :prmKey)";
        }
    }
    std::string condition = kWhole;
    if (!after.empty())
        condition += " and " + after;
    Statement query =
        PrepareView(m_db, kColumns + WhereClause(m_where, condition) + kOrder + "\nlimit :prmInt2", m_where);
    if (afterHash)
        query.BindInt("prmKey", *afterHash);
    if (afterTime)
        query.BindText("prmKeyTime", *afterTime);
    query.BindInt("prmInt2", limit);
    return ReadRows<ReceivedLogRow>(query, ReadRow);
}

std::optional<std::int64_t> ReceivedLogView::KeyAt(std::int64_t position, std::int64_t count) const {
    if (position < 0 || position >= count)
        return std::nullopt;
    const bool fromEnd = position >= count / 2;
    Statement query = PrepareView(m_db,
                                  "select Hash\nfrom receivedsms\n" + WhereClause(m_where, kWhole) +
                                      (fromEnd ? "\norder by ReceiveTimeClient desc, Hash desc" : kOrder) +
                                      "\nlimit 1 offset :prmOffset",
                                  m_where);
    query.BindInt("prmOffset", fromEnd ? count - 1 - position : position);
    if (!query.Step())
        return std::nullopt;
    return query.IntAt(0);
}

void ReceivedLogView::ForEach(const std::function<void(const ReceivedLogRow&)>& visit) const {
    Statement query = PrepareView(m_db, QueryText(), m_where);
    while (query.Step())
        visit(ReadRow(query));
}

int ReceivedLogView::Delete() {
    Transaction transaction(m_db);
    int deleted = 0;
    if (m_textCondition) {
        // Parts of a concatenated message do not carry its whole text: the matching single messages go
        // directly, the concatenated ones through their joined row.
        Statement singles =
            PrepareView(m_db, "delete from receivedsms\n" + WhereClause(m_where, "SMSCount=1"), m_where);
        deleted += singles.Execute();

        std::vector<std::int64_t> joined;
        Statement wholes =
            PrepareView(m_db, "select Hash\nfrom receivedsms\n" + WhereClause(m_where, kWhole), m_where);
        joined = ReadRows<std::int64_t>(wholes, [](const Statement& row) { return row.IntAt(0); });

        Statement parts = m_db.Prepare("delete from receivedsms where MainHash=:prmInt");
        for (const std::int64_t hash : joined) {
            parts.Reset();
            parts.BindInt("prmInt", hash);
            deleted += parts.Execute();
        }
    } else {
        Statement remove = PrepareView(m_db, "delete from receivedsms\n" + WhereClause(m_where), m_where);
        deleted = remove.Execute();
    }
    transaction.Commit();
    return deleted;
}

void ReceivedLogView::WriteCsv(std::ostream& out, ReceivedViewMode mode) const {
    const bool full = mode == ReceivedViewMode::Full;
    Statement query = PrepareView(m_db, QueryText(), m_where);
    // Columns of the query: Hash, Number, SCA, ReceiveTimeSC, ReceiveTimeClient, StartTime, IMEI, TextSMS.
    WriteViewCsv(out, full ? kFullHeader : kShortHeader, query,
                 [full](const Statement& row, CsvWriter& writer) {
                     writer.WriteField(row.TextViewAt(1));
                     writer.WriteField(DisplayTimeAt(row, 4, false));
                     writer.WriteField(row.TextViewAt(7));
                     if (full) {
                         writer.WriteField(DisplayTimeAt(row, 3, false));
                         writer.WriteField(row.TextViewAt(5));
                         writer.WriteField(row.TextViewAt(2));
                         writer.WriteField(row.TextViewAt(6));
                     }
                 });
}

void ReceivedLogView::ExportCsv(const std::filesystem::path& file, ReceivedViewMode mode) const {
    WriteFileAtomically(file, [this, mode](std::ostream& out) { WriteCsv(out, mode); });
}

ReceivedFilterValues ReadReceivedFilterValues(Database& db) {
    ReceivedFilterValues values;
    values.StartTimes = KeepNonBlank(
        ReadTextColumn(db, "select StartTime from receivedsms group by StartTime order by StartTime desc"));
    values.IMEIs = KeepImeis(ReadTextColumn(db, "select IMEI from receivedsms group by IMEI order by IMEI"));
    return values;
}

} // namespace vexlor
