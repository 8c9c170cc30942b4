/*
 * Runs the journals' queries: a condition's text goes into the SQL, its values are bound by name,
 * and the rows are then stepped through into counts, lists or CSV lines. The column helpers read
 * the statement's current row, so they belong between one Step and the next.
 */
#include "journals/JournalQuery.h"

#include "journals/JournalText.h"

#include <type_traits>

namespace vexlor {

void BindWhere(Statement& statement, const SqlWhere& where) {
    for (const SqlParam& param : where.params) {
        std::visit(
            [&](const auto& value) {
                // The decay strips const and the reference; without it no value would compare
                // equal to std::string and texts would go to BindDateTime.
                if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>)
                    statement.BindText(param.name, value);
                else
                    statement.BindDateTime(param.name, value);
            },
            param.value);
    }
}

Statement PrepareView(Database& db, const std::string& sql, const SqlWhere& where) {
    Statement statement = db.Prepare(sql);
    BindWhere(statement, where);
    return statement;
}

std::int64_t CountView(Database& db, const std::string& table, const SqlWhere& where,
                       const std::string& extra) {
    // Only the values of `where` are bound; `extra` adds text alone, so it should carry no
    // parameters of its own.
    Statement query =
        PrepareView(db, "select count(*) from " + table + "\n" + WhereClause(where, extra), where);
    return query.Step() ? query.IntAt(0) : 0;
}

std::vector<std::string> ReadTextColumn(Database& db, const char* sql) {
    Statement query = db.Prepare(sql);
    return ReadRows<std::string>(query, [](const Statement& row) { return row.TextAt(0); });
}

std::optional<TDateTime> OptionalTimeAt(const Statement& row, int column) {
    if (row.IsNullAt(column))
        return std::nullopt;
    return row.DateTimeAt(column);
}

std::string DisplayTimeAt(const Statement& row, int column, bool zeroAsEmpty) {
    if (row.IsNullAt(column))
        return {};
    static const std::string kZero = FormatIsoDateTime(0);
    const std::string stored = row.TextAt(column);
    std::string shown;
    // "2024-03-05 14:07:09.250" becomes "05.03.2024 14:07:09", the fraction cut off. Text of
    // another form goes through the number below.
    if (StoredTimeToDisplay(stored, shown))
        return zeroAsEmpty && stored == kZero ? std::string() : shown;
    const TDateTime value = row.DateTimeAt(column);
    return zeroAsEmpty && value == 0 ? std::string() : FormatDisplayDateTime(value);
}

std::size_t WriteViewCsv(std::ostream& out, CsvEncoding encoding, const std::string& header, Statement& query,
                         const std::function<void(const Statement&, CsvWriter&)>& writeRow) {
    CsvWriter writer(out, encoding);
    writer.WriteRawLine(header);
    while (query.Step()) {
        writeRow(query, writer);
        writer.EndLine();
    }
    // Flushes before returning, so that the caller can check the stream for a failed write.
    writer.Finish();
    return writer.ReplacedCharacters();
}

} // namespace vexlor
