#pragma once

#include "base/Settings.h"
#include "journals/ReceivedLogFilter.h"
#include "store/Database.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vexlor {

// One received message of the journal view: a whole message, or the parts there are of an incomplete one.
struct ReceivedLogRow {
    std::int64_t Hash = 0;
    std::string Number;
    std::string SCA;
    std::optional<TDateTime> ReceiveTimeSC;
    std::optional<TDateTime> ReceiveTimeClient;
    std::string StartTime;
    std::string IMEI;
    std::string TextSMS;
    int SMSCount = 1;
    std::string PDU; // as received; of the row's own part for a concatenated message
};

// The short view shows number, time and text; the full view adds the service-centre details.
enum class ReceivedViewMode { Short, Full };

// The values the filter dialog offers: start times (newest first) and IMEIs in use.
struct ReceivedFilterValues {
    std::vector<std::string> StartTimes;
    std::vector<std::string> IMEIs;
};

// The messages of ReceivedSMS as the filter selects them, in order of arrival: the whole ones (single
// messages and the joined row of a concatenated message), and each incomplete concatenated message (the
// parts that wait for the rest: same sender, part count and reference) as one row. That row is its
// earliest part, with the text of all its parts and a marker for each missing one; the filter applies to
// it as shown. Once the missing parts arrive, the reception joins the message and its whole row takes over.
class ReceivedLogView {
public:
    ReceivedLogView(Database& db, const ReceivedLogFilter& filter);

    std::string QueryText() const;
    std::int64_t Count() const;
    // Up to `limit` rows that follow the row with the key `afterHash` in the view's order (from the first
    // row without one), so that a screen of rows costs the same anywhere. Empty when that row is gone.
    std::vector<ReceivedLogRow> Rows(std::optional<std::int64_t> afterHash, int limit) const;
    // The key of the row at `position` of the view, which holds `count` rows, counted from the nearer end
    // over the arrival index; none when there is no such row. A grid's jump far into the journal starts here.
    std::optional<std::int64_t> KeyAt(std::int64_t position, std::int64_t count) const;
    void ForEach(const std::function<void(const ReceivedLogRow&)>& visit) const;

    // Deletes the messages of the view with all their parts in one transaction; gives the count of rows
    // removed. Without a filter it empties the table.
    int Delete();

    // The CSV export of the view in the mode's columns, as SendLogView::WriteCsv writes it.
    std::size_t WriteCsv(std::ostream& out, ReceivedViewMode mode, CsvEncoding encoding) const;
    std::size_t ExportCsv(const std::filesystem::path& file, ReceivedViewMode mode,
                          CsvEncoding encoding) const;

private:
    // "where" with the view's condition and the extra ones.
    std::string Where(const std::string& extra = {}) const;
    // A statement built around the view's conditions, with their values bound: those of the whole
    // messages' condition, of the incomplete messages' one, or both.
    Statement Prepare(const std::string& sql, bool whole = true, bool series = true) const;
    // The incomplete messages whose shown text matches the text condition, as a JSON array of their keys.
    const std::string& MatchingSeries() const;

    Database& m_db;
    SqlWhere m_others; // the filter's conditions but the text, which applies to the shown text
    std::string m_text;
    std::string m_wholeCondition;
    std::string m_seriesCondition;
    mutable std::optional<std::string> m_matchingSeries;
};

ReceivedFilterValues ReadReceivedFilterValues(Database& db);

} // namespace vexlor
