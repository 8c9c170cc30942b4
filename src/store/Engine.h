#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;

namespace vexlor::engine {

// What the store needs of a database engine, behind Database and Statement. Failures are raised as
// StoreError with the engine's message and a result code in SQLite's numbering (see StoreError.h), so
// that callers judge them alike whichever engine runs.

enum class ValueKind { Null, Integer, Float, Text };

class StatementEngine {
public:
    virtual ~StatementEngine() = default;

    // The 1-based index of the parameter ":name" (name given without its colon); 0 when there is none.
    virtual int ParameterIndex(std::string_view name) = 0;
    virtual void BindInt(int index, std::int64_t value) = 0;
    virtual void BindText(int index, std::string_view value) = 0;
    virtual void BindNull(int index) = 0;

    // Next row: true for a row, false at the end. A statement run to its end runs again on the next Step.
    virtual bool Step() = 0;
    virtual void Reset() = 0;
    // Rows changed by the last run.
    virtual int Changes() const = 0;

    virtual int ColumnCount() const = 0;
    virtual std::string ColumnName(int index) const = 0;
    virtual ValueKind Kind(int index) const = 0;
    virtual std::string_view TextAt(int index) const = 0;
    virtual std::int64_t IntAt(int index) const = 0;
    virtual double FloatAt(int index) const = 0;

    // The statement as the program wrote it.
    virtual std::string Sql() const = 0;
};

class ConnectionEngine {
public:
    virtual ~ConnectionEngine() = default;

    virtual std::unique_ptr<StatementEngine> Prepare(std::string_view sql) = 0;
    virtual std::int64_t LastInsertId() = 0;
    virtual bool InTransaction() const = 0;
    virtual bool ReadOnly() const = 0;
    // Starts an outermost transaction that holds the database's write lock from its first statement on.
    virtual void BeginWriting() = 0;
    virtual sqlite3* SqliteHandle() const { return nullptr; }
};

} // namespace vexlor::engine
