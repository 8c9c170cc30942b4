#pragma once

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

// One whole received message of the journal view.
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
};

// The short view shows number, time and text; the full view adds the service-centre details.
enum class ReceivedViewMode { Short, Full };

// The values the filter dialog offers: start times (newest first) and IMEIs in use.
struct ReceivedFilterValues {
    std::vector<std::string> StartTimes;
    std::vector<std::string> IMEIs;
};

// The whole messages of ReceivedSMS (single messages and the joined row of a concatenated message) as
// the filter selects them, in order of arrival.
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

    // Deletes the messages of the view in one transaction; gives the count of rows removed. With a text
    // condition it goes through the joined rows, so all parts of a matching concatenated message go;
    // otherwise the condition applies to every row, parts of incomplete messages included.
    int Delete();

    void WriteCsv(std::ostream& out, ReceivedViewMode mode) const;
    void ExportCsv(const std::filesystem::path& file, ReceivedViewMode mode) const;

private:
    Database& m_db;
    SqlWhere m_where;
    bool m_textCondition;
};

ReceivedFilterValues ReadReceivedFilterValues(Database& db);

} // namespace vexlor
