#include "journals/ReceivedLogView.h"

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

std::optional<TDateTime> OptionalTime(const Statement& row, int column) {
    if (row.IsNullAt(column))
        return std::nullopt;
    return row.DateTimeAt(column);
}

ReceivedLogRow ReadRow(const Statement& row) {
    ReceivedLogRow r;
    r.Hash = row.IntAt(0);
    r.Number = row.TextAt(1);
    r.SCA = row.TextAt(2);
    r.ReceiveTimeSC = OptionalTime(row, 3);
    r.ReceiveTimeClient = OptionalTime(row, 4);
    r.StartTime = row.TextAt(5);
    r.IMEI = row.TextAt(6);
    r.TextSMS = row.TextAt(7);
    r.SMSCount = static_cast<int>(row.IntAt(8));
    return r;
}

std::vector<std::string> ReadColumn(Database& db, const char* sql) {
    std::vector<std::string> values;
    Statement query = db.Prepare(sql);
    while (query.Step())
        values.push_back(query.TextAt(0));
    return values;
}

} // namespace

ReceivedLogView::ReceivedLogView(Database& db, const ReceivedLogFilter& filter)
    : m_db(db), m_where(BuildReceivedWhere(filter)), m_textCondition(!IsBlank(filter.TextSMS)) {}

std::string ReceivedLogView::QueryText() const {
    return kColumns + WhereClause(m_where, kWhole) + kOrder;
}

std::int64_t ReceivedLogView::Count() const {
    Statement query = m_db.Prepare("select count(*) from receivedsms\n" + WhereClause(m_where, kWhole));
    BindWhere(query, m_where);
    return query.Step() ? query.IntAt(0) : 0;
}

std::vector<ReceivedLogRow> ReceivedLogView::Rows(std::int64_t offset, int limit) const {
    Statement query = m_db.Prepare(QueryText() + "\nlimit :prmInt2 offset :prmInt");
    BindWhere(query, m_where);
    query.BindInt("prmInt", offset).BindInt("prmInt2", limit);
    std::vector<ReceivedLogRow> rows;
    while (query.Step())
        rows.push_back(ReadRow(query));
    return rows;
}

void ReceivedLogView::ForEach(const std::function<void(const ReceivedLogRow&)>& visit) const {
    Statement query = m_db.Prepare(QueryText());
    BindWhere(query, m_where);
    while (query.Step())
        visit(ReadRow(query));
}

int ReceivedLogView::Delete() {
    Transaction transaction(m_db);
    int deleted = 0;
    if (m_textCondition) {
        // Parts of a concatenated message do not carry its whole text: the matching single messages go
        // directly, the concatenated ones through their joined row.
        Statement singles = m_db.Prepare("delete from receivedsms\n" + WhereClause(m_where, "SMSCount=1"));
        BindWhere(singles, m_where);
        deleted += singles.Execute();

        std::vector<std::int64_t> joined;
        Statement wholes = m_db.Prepare("select Hash\nfrom receivedsms\n" + WhereClause(m_where, kWhole));
        BindWhere(wholes, m_where);
        while (wholes.Step())
            joined.push_back(wholes.IntAt(0));

        Statement parts = m_db.Prepare("delete from receivedsms where MainHash=:prmInt");
        for (const std::int64_t hash : joined) {
            parts.Reset();
            parts.BindInt("prmInt", hash);
            deleted += parts.Execute();
        }
    } else {
        Statement remove = m_db.Prepare("delete from receivedsms\n" + WhereClause(m_where));
        BindWhere(remove, m_where);
        deleted = remove.Execute();
    }
    transaction.Commit();
    return deleted;
}

void ReceivedLogView::WriteCsv(std::ostream& out, ReceivedViewMode mode) const {
    CsvWriter writer(out);
    const bool full = mode == ReceivedViewMode::Full;
    writer.WriteRawLine(full ? kFullHeader : kShortHeader);
    Statement query = m_db.Prepare(QueryText());
    BindWhere(query, m_where);
    std::vector<std::string> fields(full ? 7 : 3);
    // Columns of the query: Hash, Number, SCA, ReceiveTimeSC, ReceiveTimeClient, StartTime, IMEI, TextSMS.
    while (query.Step()) {
        fields[0] = query.TextAt(1);
        fields[1] = DisplayTimeAt(query, 4, false);
        fields[2] = query.TextAt(7);
        if (full) {
            fields[3] = DisplayTimeAt(query, 3, false);
            fields[4] = query.TextAt(5);
            fields[5] = query.TextAt(2);
            fields[6] = query.TextAt(6);
        }
        writer.WriteFields(fields);
    }
    writer.Finish();
}

void ReceivedLogView::ExportCsv(const std::filesystem::path& file, ReceivedViewMode mode) const {
    WriteFileAtomically(file, [this, mode](std::ostream& out) { WriteCsv(out, mode); });
}

ReceivedFilterValues ReadReceivedFilterValues(Database& db) {
    ReceivedFilterValues values;
    values.StartTimes = KeepNonBlank(
        ReadColumn(db, "select StartTime from receivedsms group by StartTime order by StartTime desc"));
    values.IMEIs = KeepImeis(ReadColumn(db, "select IMEI from receivedsms group by IMEI order by IMEI"));
    return values;
}

} // namespace vexlor
