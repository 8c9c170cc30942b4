#pragma once

#include "base/DateTime.h"
#include "journals/CsvWriter.h"
#include "journals/SqlWhere.h"
#include "store/Database.h"
#include "store/Statement.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vexlor {

// Binds the values of a view's condition to a statement built around its text.
void BindWhere(Statement& statement, const SqlWhere& where);

// The statement prepared with the view's condition values bound.
Statement PrepareView(Database& db, const std::string& sql, const SqlWhere& where);

// "select count(*) from <table>" under the view's condition and the extra ones.
std::int64_t CountView(Database& db, const std::string& table, const SqlWhere& where,
                       const std::string& extra = {});

// Reads every row a statement gives through `read`.
template <typename Row, typename Read> std::vector<Row> ReadRows(Statement& query, Read read) {
    std::vector<Row> rows;
    while (query.Step())
        rows.push_back(read(query));
    return rows;
}

// The values of the first column of a query, one per row (the filter dialogs' choices).
std::vector<std::string> ReadTextColumn(Database& db, const char* sql);

// A date-time column of the current row; nothing when it is null.
std::optional<TDateTime> OptionalTimeAt(const Statement& row, int column);

// A date-time column of the current row as "dd.mm.yyyy hh:nn:ss"; empty when the column is null, and
// also when it holds 0 if zeroAsEmpty. Reads the stored text directly, which keeps big exports fast.
std::string DisplayTimeAt(const Statement& row, int column, bool zeroAsEmpty);

// The CSV export of a view: the header line, then one line per row of the query, each written by
// `writeRow` field by field (the line end is added here). Gives the count of characters written as "?"
// (Windows-1251 only).
std::size_t WriteViewCsv(std::ostream& out, CsvEncoding encoding, const std::string& header, Statement& query,
                         const std::function<void(const Statement&, CsvWriter&)>& writeRow);

} // namespace vexlor
