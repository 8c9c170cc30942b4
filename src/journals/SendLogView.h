#pragma once

#include "base/Settings.h"
#include "journals/SendLogFilter.h"
#include "store/Database.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vexlor {

// One row of the send journal view.
struct SendLogRow {
    std::int64_t ID = 0;
    std::int64_t NumID = 0;
    std::string Number;
    bool SendResultOK = false;
    std::optional<TDateTime> SendTime;
    std::optional<TDateTime> ReceiveTimeClient;
    std::optional<int> StatusSC;
    std::string TextSMS;
    std::string Name;
    std::string StartTime;
    std::string IMEI;
    int MR = 0; // the modem's reference; kFailedSendMR or kUnknownResultMR when it has none
};

// One record of the send journal by its ID; nothing when there is none.
std::optional<SendLogRow> ReadSendLogRow(Database& db, std::int64_t id);

// The values the filter dialog offers: list names, start times (newest first) and IMEIs in use.
struct SendFilterValues {
    std::vector<std::string> Names;
    std::vector<std::string> StartTimes;
    std::vector<std::string> IMEIs;
};

// The send journal (table NumberLog) as the filter selects it, in the order of sending.
class SendLogView {
public:
    SendLogView(Database& db, const SendLogFilter& filter);

    // The SQL of the view (the window shows it when the query fails).
    std::string QueryText() const;
    std::int64_t Count() const;
    // Up to `limit` rows with an ID above `afterID`, so that a screen of rows costs the same anywhere.
    std::vector<SendLogRow> Rows(std::int64_t afterID, int limit) const;
    void ForEach(const std::function<void(const SendLogRow&)>& visit) const;

    // Deletes exactly the rows of the view, in one transaction; gives their count. The window then
    // resets its filter.
    int Delete();

    // The CSV export of the view (header line, then one line per row), CR LF; every time as
    // "dd.mm.yyyy hh:nn:ss", the number and the IMEI kept as text. Gives the count of characters the
    // encoding could not hold (written as "?").
    std::size_t WriteCsv(std::ostream& out, CsvEncoding encoding) const;
    // The same into a file, written under a temporary name and renamed.
    std::size_t ExportCsv(const std::filesystem::path& file, CsvEncoding encoding) const;

private:
    Database& m_db;
    SqlWhere m_where;
};

SendFilterValues ReadSendFilterValues(Database& db);

} // namespace vexlor
