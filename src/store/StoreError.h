#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexlor {

// A value bound to a named parameter of a statement, in the form a log line shows it.
struct BoundValue {
    std::string name; // without its colon
    std::string value;
};

// A failed database operation. The text is the engine's own message (SQLite's, or the PostgreSQL
// server's, never with a password), with the statement when there is one: it is for the traffic log and
// the exception log. What the user is shown is StoreErrorText().
class StoreError : public std::runtime_error {
public:
    // The connection to the database server is lost or cannot be made (a code SQLite never gives).
    static constexpr int kServerUnavailable = 240;
    // The database holds tables of the program's names that another program made (see SchemaCheck.h).
    static constexpr int kForeignTables = 241;

    // `code` is SQLite's (extended) result code, a server's failure given the nearest SQLite code (see
    // PostgresEngine.h) or kServerUnavailable; SQLITE_ERROR when the store's own check failed.
    explicit StoreError(const std::string& message, int code = kGenericCode)
        : std::runtime_error(message), m_code(code) {}
    // The failure of a statement: the text is the message, " in: " and the statement's SQL.
    StoreError(const std::string& message, int code, std::string sql, std::vector<BoundValue> values);

    int Code() const { return m_code; }
    // The primary result code (SQLITE_FULL, SQLITE_BUSY ...), without the extended part.
    int PrimaryCode() const { return m_code & 0xFF; }

    // SQLite's message without the statement.
    std::string Message() const;
    // The SQL of the statement that failed; empty when the failure was not a statement's.
    const std::string& Sql() const;
    // The values bound to the statement by then, in the order they were first bound.
    const std::vector<BoundValue>& Values() const;

private:
    struct StatementDetail {
        std::string message;
        std::string sql;
        std::vector<BoundValue> values;
    };

    static constexpr int kGenericCode = 1;
    int m_code;
    // Shared, so that copying the exception cannot throw.
    std::shared_ptr<const StatementDetail> m_statement;
};

// Why the operation failed, in the user's words: "на диске нет места", "база данных занята другой
// программой" ... (lower case, no full stop), judged by the result code alone.
std::string StoreErrorReason(const StoreError& error);

// The one line shown to the user: "Ошибка базы данных: " + the reason + ".".
std::string StoreErrorText(const StoreError& error);

} // namespace vexlor
