#include "journals/SendLogView.h"

#include "base/AtomicFile.h"
#include "journals/CsvWriter.h"
#include "journals/DeliveryStatus.h"
#include "journals/JournalQuery.h"
#include "journals/JournalText.h"
#include "store/Transaction.h"

namespace vexlor {
namespace {

// The order matters: ReadRow and WriteCsv use these positions as numbers, so a column added in the
// middle shifts the ones after it in both.
constexpr const char* kColumns = "select\n"
                                 "ID, NUMID, Number, SendResultOK, SendTime,\n"
                                 "ReceiveTimeClient, StatusSC, TextSMS, Name, StartTime, IMEI, MR\n"
                                 "from numberlog\n";

// These ten titles have to stay in the order in which WriteCsv writes its fields.
constexpr const char* kCsvHeader =
    "Номер;Время отправки;Результат отправки;Время доставки;Результат доставки;"
    "Текст СМС;ИД номера;Имя списка;Время старта рассылки;IMEI шлюза";

SendLogRow ReadRow(const Statement& row) {
    SendLogRow r;
    r.ID = row.IntAt(0);
    r.NumID = row.IntAt(1);
    r.Number = row.TextAt(2);
    r.SendResultOK = row.BoolAt(3);
    r.SendTime = OptionalTimeAt(row, 4);
    r.ReceiveTimeClient = OptionalTimeAt(row, 5);
    // A null leaves StatusSC unset, which keeps "no report yet" apart from the status value 0.
    if (!row.IsNullAt(6))
        r.StatusSC = static_cast<int>(row.IntAt(6));
    r.TextSMS = row.TextAt(7);
    r.Name = row.TextAt(8);
    r.StartTime = row.TextAt(9);
    r.IMEI = row.TextAt(10);
    r.MR = row.IsNullAt(11) ? 0 : static_cast<int>(row.IntAt(11));
    return r;
}

} // namespace

// Later changes to the filter object do not reach this view; a new filter needs a new view.
SendLogView::SendLogView(Database& db, const SendLogFilter& filter)
    : m_db(db), m_where(BuildSendWhere(filter)) {}

std::string SendLogView::QueryText() const {
    return kColumns + (m_where.empty() ? std::string() : "where " + m_where.text + "\n") + "order by ID";
}

std::int64_t SendLogView::Count() const {
    return CountView(m_db, "numberlog", m_where);
}

// Pages by key instead of by offset: pass the last ID shown, say 120, and the next rows start
// above it, even if record 120 has been deleted meanwhile. Passing 0 starts at the first record.
std::vector<SendLogRow> SendLogView::Rows(std::int64_t afterID, int limit) const {
    Statement query = PrepareView(
        m_db, kColumns + WhereClause(m_where, "ID > :prmInt") + "\norder by ID\nlimit :prmInt2", m_where);
    query.BindInt("prmInt", afterID).BindInt("prmInt2", limit);
    return ReadRows<SendLogRow>(query, ReadRow);
}

std::optional<SendLogRow> ReadSendLogRow(Database& db, std::int64_t id) {
    Statement query = db.Prepare(std::string(kColumns) + "where ID=:prmKey");
    query.BindInt("prmKey", id);
    if (!query.Step())
        return std::nullopt;
    return ReadRow(query);
}

// Reads and hands over one row at a time, so a long journal is not held in memory as a list.
void SendLogView::ForEach(const std::function<void(const SendLogRow&)>& visit) const {
    Statement query = PrepareView(m_db, QueryText(), m_where);
    while (query.Step())
        visit(ReadRow(query));
}

// The condition is the same one that Count and Rows use, so what is removed is what the view
// selects.
int SendLogView::Delete() {
    Transaction transaction(m_db);
    Statement remove = PrepareView(m_db, "delete from numberlog\n" + WhereClause(m_where), m_where);
    const int deleted = remove.Execute();
    transaction.Commit();
    return deleted;
}

std::size_t SendLogView::WriteCsv(std::ostream& out, CsvEncoding encoding) const {
    Statement query = PrepareView(m_db, QueryText(), m_where);
    // Columns of the query: ID, NUMID, Number, SendResultOK, SendTime, ReceiveTimeClient, StatusSC, TextSMS,
    // Name, StartTime, IMEI, MR. The texts go from the query to the file without copies of their own.
    return WriteViewCsv(out, encoding, kCsvHeader, query, [](const Statement& row, CsvWriter& writer) {
        writer.WriteTextNumber(row.TextViewAt(2));
        writer.WriteField(DisplayTimeAt(row, 4, false));
        writer.WriteField(
            SendResultText(row.BoolAt(3), row.IsNullAt(11) ? 0 : static_cast<int>(row.IntAt(11))));
        writer.WriteField(DisplayTimeAt(row, 5, true));
        // A null status is passed on as an empty optional, so that StatusCsvText can tell a
        // missing report from status 0.
        writer.WriteField(StatusCsvText(
            row.IsNullAt(6) ? std::nullopt : std::optional<int>(static_cast<int>(row.IntAt(6)))));
        writer.WriteField(row.TextViewAt(7));
        writer.WriteField(row.TextViewAt(1));
        writer.WriteField(row.TextViewAt(8));
        writer.WriteField(StartTimeForDisplay(row.TextAt(9)));
        writer.WriteTextNumber(row.TextViewAt(10));
    });
}

std::size_t SendLogView::ExportCsv(const std::filesystem::path& file, CsvEncoding encoding) const {
    // The callback has no result of its own, so the count from WriteCsv is carried out through
    // this variable.
    std::size_t replaced = 0;
    WriteFileAtomically(file, [&](std::ostream& out) { replaced = WriteCsv(out, encoding); });
    return replaced;
}

SendFilterValues ReadSendFilterValues(Database& db) {
    SendFilterValues values;
    values.Names = KeepNonBlank(ReadTextColumn(db, "select Name from NumberLog group by Name order by Name"));
    // Start times are text in the form "yyyy.mm.dd hh:nn:ss", so sorting the text in descending
    // order puts the newest run first. Grouping gives each run once, however many records it has.
    values.StartTimes = KeepNonBlank(
        ReadTextColumn(db, "select StartTime from NumberLog group by StartTime order by StartTime desc"));
    values.IMEIs = KeepImeis(ReadTextColumn(db, "select IMEI from NumberLog group by IMEI order by IMEI"));
    return values;
}

} // namespace vexlor
