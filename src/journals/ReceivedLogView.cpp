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
    "TextSMS, SMSCount, FullSMS, RefNum, PDU\nfrom receivedsms\n";
constexpr int kTextColumn = 7;
constexpr int kSMSCountColumn = 8;
constexpr int kFullSMSColumn = 9;
constexpr int kRefNumColumn = 10;
constexpr int kPduColumn = 11;
constexpr const char* kWhole = "FullSMS=1";
// A part of a concatenated message still waiting for the others of its message.
constexpr const char* kWaiting = "FullSMS=0 and MainHash=0";
// An incomplete message is shown as its earliest waiting part in the view's order (arrival time, then
// key; a part without a time first): the message takes that part's time and pages by its key.
constexpr const char* kFirstOfItsMessage =
    "not exists (select 1 from receivedsms p where p.Number=receivedsms.Number and "
    "p.SMSCount=receivedsms.SMSCount and p.RefNum=receivedsms.RefNum and p.FullSMS=0 and p.MainHash=0 and "
    "(p.ReceiveTimeClient is null and (receivedsms.ReceiveTimeClient is not null or p.Hash<receivedsms.Hash) "
    "or (p.ReceiveTimeClient, p.Hash) < (receivedsms.ReceiveTimeClient, receivedsms.Hash)))";
const std::string kFirstWaitingPart = std::string(kWaiting) + " and " + kFirstOfItsMessage;
constexpr const char* kTextParameter = "prmTextSMS";
constexpr const char* kSeriesParameter = "prmSeries";
// Arrival order; the key makes rows that arrived in the same millisecond keep one order.
constexpr const char* kOrder = "\norder by ReceiveTimeClient, Hash";

constexpr const char* kShortHeader = "Номер;Время получения;Текст СМС";
constexpr const char* kFullHeader =
    "Номер;Время получения;Текст СМС;Время получения СЦ;Время старта приема;Номер СЦ;IMEI шлюза";

// The texts of incomplete messages, put together from their waiting parts; one statement serves a
// whole page or export.
class MessageParts {
public:
    explicit MessageParts(Database& db) : m_db(db) {}

    std::string Text(std::string_view number, std::int64_t count, std::int64_t refNum) {
        if (!m_parts)
            m_parts.emplace(m_db.Prepare("select SMSNo, TextSMS from receivedsms\n"
                                         "where Number=:prmStr and SMSCount=:prmInt and RefNum=:prmInt2 and "
                                         "FullSMS=0 and MainHash=0\norder by ReceiveTimeClient, Hash"));
        m_parts->Reset();
        m_parts->BindText("prmStr", number).BindInt("prmInt", count).BindInt("prmInt2", refNum);
        std::vector<WaitingPart> parts;
        while (m_parts->Step())
            parts.push_back({m_parts->IntAt(0), m_parts->TextAt(1)});
        return JoinWaitingParts(count, std::move(parts));
    }

    // The text of a row of the view's query.
    std::string RowText(const Statement& row) {
        if (row.IntAt(kFullSMSColumn) == 1)
            return row.TextAt(kTextColumn);
        return Text(row.TextViewAt(1), row.IntAt(kSMSCountColumn), row.IntAt(kRefNumColumn));
    }

private:
    Database& m_db;
    std::optional<Statement> m_parts;
};

ReceivedLogRow ReadRow(const Statement& row, MessageParts& parts) {
    ReceivedLogRow r;
    r.Hash = row.IntAt(0);
    r.Number = row.TextAt(1);
    r.SCA = row.TextAt(2);
    r.ReceiveTimeSC = OptionalTimeAt(row, 3);
    r.ReceiveTimeClient = OptionalTimeAt(row, 4);
    r.StartTime = row.TextAt(5);
    r.IMEI = row.TextAt(6);
    r.TextSMS = parts.RowText(row);
    r.SMSCount = static_cast<int>(row.IntAt(kSMSCountColumn));
    r.PDU = row.TextAt(kPduColumn);
    return r;
}

} // namespace

ReceivedLogView::ReceivedLogView(Database& db, const ReceivedLogFilter& filter)
    : m_db(db), m_wholeCondition(kWhole), m_seriesCondition(kFirstWaitingPart) {
    ReceivedLogFilter others = filter;
    others.TextSMS.clear();
    m_others = BuildReceivedWhere(others);
    if (!IsBlank(filter.TextSMS)) {
        // Always a LIKE, as in the filter: without "%" or "_" it matches the whole text only.
        m_text = filter.TextSMS;
        m_wholeCondition += std::string(" and TextSMS like :") + kTextParameter;
        // The incomplete messages that match are found beforehand by their first parts, under the other
        // conditions too (MatchingSeries).
        m_seriesCondition =
            std::string(kWaiting) + " and Hash in (select value from json_each(:" + kSeriesParameter + "))";
    }
}

std::string ReceivedLogView::Where(const std::string& extra) const {
    const std::string shown = "((" + m_wholeCondition + ") or (" + m_seriesCondition + "))";
    return WhereClause(m_others, extra.empty() ? shown : shown + " and " + extra);
}

Statement ReceivedLogView::Prepare(const std::string& sql, bool whole, bool series) const {
    Statement statement = PrepareView(m_db, sql, m_others);
    if (!m_text.empty()) {
        if (whole)
            statement.BindText(kTextParameter, m_text);
        if (series)
            statement.BindText(kSeriesParameter, MatchingSeries());
    }
    return statement;
}

const std::string& ReceivedLogView::MatchingSeries() const {
    if (m_matchingSeries)
        return *m_matchingSeries;
    // The text condition is on the text as shown, markers included, which only exists here; the other
    // conditions are on the message's earliest part. One pass over the waiting parts, message by message
    // and each message's parts in the view's order, rather than one search per message: a journal with
    // thousands of them would feel it.
    Statement waiting = PrepareView(m_db,
                                    "select Hash, Number, SMSCount, RefNum, SMSNo, TextSMS, " +
                                        (m_others.empty() ? std::string("1") : "(" + m_others.text + ")") +
                                        "\nfrom receivedsms\nwhere " + kWaiting +
                                        "\norder by Number, SMSCount, RefNum, ReceiveTimeClient, Hash",
                                    m_others);
    // The store's own LIKE, so that a message matches as a whole one with the same text would.
    Statement like = m_db.Prepare("select :prmStr like :prmStr2");
    like.BindText("prmStr2", m_text);
    struct Message {
        std::int64_t key = 0; // of its first part, which stands for it
        bool chosen = false;  // by the other conditions
        std::string number;
        std::int64_t count = 0;
        std::int64_t refNum = 0;
        std::vector<WaitingPart> parts;
    };
    std::optional<Message> message;
    std::string keys;
    const auto decide = [&] {
        if (!message || !message->chosen)
            return;
        like.Reset();
        like.BindText("prmStr", JoinWaitingParts(message->count, std::move(message->parts)));
        if (like.Step() && like.IntAt(0) == 1) {
            if (!keys.empty())
                keys += ',';
            keys += std::to_string(message->key);
        }
    };
    while (waiting.Step()) {
        const std::string_view number = waiting.TextViewAt(1);
        const std::int64_t count = waiting.IntAt(2);
        const std::int64_t refNum = waiting.IntAt(3);
        if (!message || message->number != number || message->count != count || message->refNum != refNum) {
            decide();
            message =
                Message{waiting.IntAt(0), waiting.IntAt(6) == 1, std::string(number), count, refNum, {}};
        }
        message->parts.push_back({waiting.IntAt(4), waiting.TextAt(5)});
    }
    decide();
    m_matchingSeries = "[" + keys + "]";
    return *m_matchingSeries;
}

std::string ReceivedLogView::QueryText() const {
    return kColumns + Where() + kOrder;
}

std::int64_t ReceivedLogView::Count() const {
    Statement query = Prepare("select count(*) from receivedsms\n" + Where());
    return query.Step() ? query.IntAt(0) : 0;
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
    Statement query = Prepare(kColumns + Where(after) + kOrder + "\nlimit :prmInt2");
    if (afterHash)
        query.BindInt("prmKey", *afterHash);
    if (afterTime)
        query.BindText("prmKeyTime", *afterTime);
    query.BindInt("prmInt2", limit);
    MessageParts parts(m_db);
    return ReadRows<ReceivedLogRow>(query, [&parts](const Statement& row) { return ReadRow(row, parts); });
}

std::optional<std::int64_t> ReceivedLogView::KeyAt(std::int64_t position, std::int64_t count) const {
    if (position < 0 || position >= count)
        return std::nullopt;
    const bool fromEnd = position >= count / 2;
    Statement query = Prepare("select Hash\nfrom receivedsms\n" + Where() +
                              (fromEnd ? "\norder by ReceiveTimeClient desc, Hash desc" : kOrder) +
                              "\nlimit 1 offset :prmOffset");
    query.BindInt("prmOffset", fromEnd ? count - 1 - position : position);
    if (!query.Step())
        return std::nullopt;
    return query.IntAt(0);
}

void ReceivedLogView::ForEach(const std::function<void(const ReceivedLogRow&)>& visit) const {
    Statement query = Prepare(QueryText());
    MessageParts parts(m_db);
    while (query.Step())
        visit(ReadRow(query, parts));
}

int ReceivedLogView::Delete() {
    int deleted = 0;
    {
        Transaction transaction(m_db);
        if (m_others.empty() && m_text.empty()) {
            // The view is the whole journal: rows no message shows any more go with it.
            deleted = m_db.Execute("delete from receivedsms");
        } else {
            // What goes is what the view holds inside the transaction.
            m_matchingSeries.reset();
            // A whole message goes with its parts, which point to its row; then a whole row that points
            // elsewhere. One statement with "or" would let SQLite's search of both indexes skip rows.
            const std::string wholes =
                "select Hash from receivedsms\n" + WhereClause(m_others, m_wholeCondition);
            Statement withParts = Prepare(
                "delete from receivedsms\nwhere MainHash<>0 and MainHash in (" + wholes + ")", true, false);
            deleted += withParts.Execute();
            Statement rest = Prepare("delete from receivedsms\nwhere Hash in (" + wholes + ")", true, false);
            deleted += rest.Execute();
            // An incomplete message goes with every part it has.
            Statement series = Prepare("delete from receivedsms\nwhere " + std::string(kWaiting) +
                                           " and (Number, SMSCount, RefNum) in (select Number, SMSCount, "
                                           "RefNum from receivedsms\n" +
                                           WhereClause(m_others, m_seriesCondition) + ")",
                                       false, true);
            deleted += series.Execute();
        }
        transaction.Commit();
    }
    m_matchingSeries.reset();
    return deleted;
}

std::size_t ReceivedLogView::WriteCsv(std::ostream& out, ReceivedViewMode mode, CsvEncoding encoding) const {
    const bool full = mode == ReceivedViewMode::Full;
    Statement query = Prepare(QueryText());
    MessageParts parts(m_db);
    // Columns of the query: Hash, Number, SCA, ReceiveTimeSC, ReceiveTimeClient, StartTime, IMEI, TextSMS,
    // SMSCount, FullSMS, RefNum.
    return WriteViewCsv(out, encoding, full ? kFullHeader : kShortHeader, query,
                        [full, &parts](const Statement& row, CsvWriter& writer) {
                            writer.WriteTextNumber(row.TextViewAt(1));
                            writer.WriteField(DisplayTimeAt(row, 4, false));
                            if (row.IntAt(kFullSMSColumn) == 1)
                                writer.WriteField(row.TextViewAt(kTextColumn));
                            else
                                writer.WriteField(parts.RowText(row));
                            if (full) {
                                writer.WriteField(DisplayTimeAt(row, 3, false));
                                writer.WriteField(StartTimeForDisplay(row.TextAt(5)));
                                writer.WriteTextNumber(row.TextViewAt(2));
                                writer.WriteTextNumber(row.TextViewAt(6));
                            }
                        });
}

std::size_t ReceivedLogView::ExportCsv(const std::filesystem::path& file, ReceivedViewMode mode,
                                       CsvEncoding encoding) const {
    std::size_t replaced = 0;
    WriteFileAtomically(file, [&](std::ostream& out) { replaced = WriteCsv(out, mode, encoding); });
    return replaced;
}

ReceivedFilterValues ReadReceivedFilterValues(Database& db) {
    ReceivedFilterValues values;
    values.StartTimes = KeepNonBlank(
        ReadTextColumn(db, "select StartTime from receivedsms group by StartTime order by StartTime desc"));
    values.IMEIs = KeepImeis(ReadTextColumn(db, "select IMEI from receivedsms group by IMEI order by IMEI"));
    return values;
}

} // namespace vexlor
