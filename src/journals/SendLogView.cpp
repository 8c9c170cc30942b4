#include "journals/SendLogView.h"

#include "journals/CsvWriter.h"
#include "journals/DeliveryStatus.h"
#include "journals/JournalQuery.h"
#include "journals/JournalText.h"
#include "store/Transaction.h"

namespace vexlor {
namespace {

constexpr const char* kColumns = "select\n"
                                 "ID, NUMID, Number, SendResultOK, SendTime,\n"
                                 "ReceiveTimeClient, StatusSC, TextSMS, Name, StartTime, IMEI, MR\n"
                                 "from numberlog\n";

constexpr const char* kCsvHeader =
    "Номер;Время отправки;Результат отправки;Время доставки;Результат доставки;"
    "Текст СМС;ИД номера;Имя списка;Время старта рассылки;IMEI шлюза";

std::optional<TDateTime> OptionalTime(const Statement& row, int column) {
    if (row.IsNullAt(column))
        return std::nullopt;
    return row.DateTimeAt(column);
}

SendLogRow ReadRow(const Statement& row) {
    SendLogRow r;
    r.ID = row.IntAt(0);
    r.NumID = row.IntAt(1);
    r.Number = row.TextAt(2);
    r.SendResultOK = row.BoolAt(3);
    r.SendTime = OptionalTime(row, 4);
    r.ReceiveTimeClient = OptionalTime(row, 5);
    if (!row.IsNullAt(6))
        r.StatusSC = static_cast<int>(row.IntAt(6));
    r.TextSMS = row.TextAt(7);
    r.Name = row.TextAt(8);
    r.StartTime = row.TextAt(9);
    r.IMEI = row.TextAt(10);
    r.MR = row.IsNullAt(11) ? 0 : static_cast<int>(row.IntAt(11));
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

SendLogView::SendLogView(Database& db, const SendLogFilter& filter)
    : m_db(db), m_where(BuildSendWhere(filter)) {}

std::string SendLogView::QueryText() const {
    return kColumns + (m_where.empty() ? std::string() : "where " + m_where.text + "\n") + "order by ID";
}

std::int64_t SendLogView::Count() const {
    Statement query = m_db.Prepare("select count(*) from numberlog\n" + WhereClause(m_where));
    BindWhere(query, m_where);
    return query.Step() ? query.IntAt(0) : 0;
}

std::vector<SendLogRow> SendLogView::Rows(std::int64_t afterID, int limit) const {
    Statement query =
        m_db.Prepare(kColumns + WhereClause(m_where, "ID > :prmInt") + "\norder by ID\nlimit :prmInt2");
    BindWhere(query, m_where);
    query.BindInt("prmInt", afterID).BindInt("prmInt2", limit);
    std::vector<SendLogRow> rows;
    while (query.Step())
        rows.push_back(ReadRow(query));
    return rows;
}

void SendLogView::ForEach(const std::function<void(const SendLogRow&)>& visit) const {
    Statement query = m_db.Prepare(QueryText());
    BindWhere(query, m_where);
    while (query.Step())
        visit(ReadRow(query));
}

int SendLogView::Delete() {
    Transaction transaction(m_db);
    Statement remove = m_db.Prepare("delete from numberlog\n" + WhereClause(m_where));
    BindWhere(remove, m_where);
    const int deleted = remove.Execute();
    transaction.Commit();
    return deleted;
}

void SendLogView::WriteCsv(std::ostream& out) const {
    CsvWriter writer(out);
    writer.WriteRawLine(kCsvHeader);
    Statement query = m_db.Prepare(QueryText());
    BindWhere(query, m_where);
    // Columns of the query: ID, NUMID, Number, SendResultOK, SendTime, ReceiveTimeClient, StatusSC, TextSMS,
    // Name, StartTime, IMEI, MR. The texts go from the query to the file without copies of their own.
    while (query.Step()) {
        writer.WriteField(query.TextViewAt(2));
        writer.WriteField(DisplayTimeAt(query, 4, false));
        writer.WriteField(
            SendResultText(query.BoolAt(3), query.IsNullAt(11) ? 0 : static_cast<int>(query.IntAt(11))));
        writer.WriteField(DisplayTimeAt(query, 5, true));
        writer.WriteField(StatusCsvText(
            query.IsNullAt(6) ? std::nullopt : std::optional<int>(static_cast<int>(query.IntAt(6)))));
        writer.WriteField(query.TextViewAt(7));
        writer.WriteField(query.TextViewAt(1));
        writer.WriteField(query.TextViewAt(8));
        writer.WriteField(query.TextViewAt(9));
        writer.WriteField(query.TextViewAt(10));
        writer.EndLine();
    }
    writer.Finish();
}

void SendLogView::ExportCsv(const std::filesystem::path& file) const {
    WriteFileAtomically(file, [this](std::ostream& out) { WriteCsv(out); });
}

SendFilterValues ReadSendFilterValues(Database& db) {
    SendFilterValues values;
    values.Names = KeepNonBlank(ReadColumn(db, "select Name from NumberLog group by Name order by Name"));
    values.StartTimes = KeepNonBlank(
        ReadColumn(db, "select StartTime from NumberLog group by StartTime order by StartTime desc"));
    values.IMEIs = KeepImeis(ReadColumn(db, "select IMEI from NumberLog group by IMEI order by IMEI"));
    return values;
}

} // namespace vexlor
