#pragma once

#include "base/DateTime.h"
#include "store/StoreError.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vexlor {

namespace engine {
class ConnectionEngine;
class StatementEngine;
} // namespace engine

// A value for a named parameter, given with the SQL to Database::Prepare: a statement that cannot be
// prepared still names the values it was given in its error.
class Binding {
public:
    static Binding Int(std::string_view name, std::int64_t value);
    static Binding Text(std::string_view name, std::string_view value);
    static Binding Bool(std::string_view name, bool value);
    static Binding DateTime(std::string_view name, TDateTime value);
    static Binding Null(std::string_view name);

    // The value as an error shows it.
    BoundValue Shown() const;

private:
    friend class Statement;
    enum class Kind { Int, Text, Bool, DateTime, Null };
    Binding(std::string_view name, Kind kind) : m_name(name), m_kind(kind) {}

    std::string m_name;
    Kind m_kind;
    std::int64_t m_int = 0;
    TDateTime m_dateTime = 0;
    std::string m_text;
};

// One prepared SQL statement (RAII: finalized when destroyed; movable, not copyable).
//
// Parameters are named in the SQL text with a colon and the program's "prm" names that tell their type:
// ":prmInt", ":prmInt2" ... integers, ":prmStr", ":prmStr2" ... text, ":prmDT", ":prmDT2" date-times,
// ":prmBool" booleans. The Bind functions take the name with or without its leading colon ("prmInt" and
// ":prmInt" are the same parameter); binding a name the statement does not have raises StoreError, so a
// misspelt name never goes unnoticed. Values from outside the program reach SQL only this way.
//
// Storage forms, the same with either engine: booleans are 0 or 1, date-times ISO text
// "YYYY-MM-DD HH:MM:SS.zzz". Reading accepts
// what other writers may have left: a boolean also as the words 'true' / 'false', a blank (null)
// boolean reads as false, a null date-time as 0.
//
// Columns of the current row are read by name, without regard to letter case, as the column names of
// the result give them ("select b.* ..." gives "ID", "NumberID", "Val"). An unknown name raises StoreError.
//
// Every StoreError of a statement carries its SQL and the values bound to it by then (a boolean shown as
// True or False, a date-time as the program shows it), so that the traffic log can name what failed.
class Statement {
public:
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& BindInt(std::string_view name, std::int64_t value);
    Statement& BindText(std::string_view name, std::string_view value);
    Statement& BindBool(std::string_view name, bool value);
    Statement& BindDateTime(std::string_view name, TDateTime value);
    Statement& BindNull(std::string_view name);
    Statement& Bind(const Binding& value);

    // Moves to the next row of the result; false when the end is reached (or the statement wrote
    // instead of reading).
    bool Step();
    // Runs the statement to its end, ignoring any rows; gives the count of rows it changed.
    int Execute();
    // Puts the statement back before its first row, keeping the bound values, for another run.
    void Reset();

    int ColumnCount() const;
    std::string ColumnName(int index) const;
    // Index of a result column by name, without regard to letter case; StoreError when there is none.
    int ColumnIndex(std::string_view name) const;

    bool IsNull(std::string_view column) const { return IsNullAt(ColumnIndex(column)); }
    std::string Text(std::string_view column) const { return TextAt(ColumnIndex(column)); }
    std::int64_t Int(std::string_view column) const { return IntAt(ColumnIndex(column)); }
    bool Bool(std::string_view column) const { return BoolAt(ColumnIndex(column)); }
    TDateTime DateTime(std::string_view column) const { return DateTimeAt(ColumnIndex(column)); }

    bool IsNullAt(int index) const;
    std::string TextAt(int index) const;
    // The column's text without a copy; valid until the next Step.
    std::string_view TextViewAt(int index) const;
    std::int64_t IntAt(int index) const;
    bool BoolAt(int index) const;
    TDateTime DateTimeAt(int index) const;

private:
    friend class Database;
    // Prepares the SQL and binds the values given with it.
    Statement(engine::ConnectionEngine& connection, std::string_view sql,
              std::initializer_list<Binding> values);

    struct Parameter {
        std::string name; // without its colon
        int index = 0;
        std::string shown; // the value bound last, as an error shows it
    };

    // The parameter of that name, looked up in the statement the first time it is bound.
    Parameter& Slot(std::string_view name);
    // Raises the engine's failure again with the statement and its values.
    [[noreturn]] void Fail(const StoreError& error) const;
    [[noreturn]] void Fail(const std::string& message, int code) const;

    std::unique_ptr<engine::StatementEngine> m_engine;
    mutable std::vector<std::string> m_upperNames;
    std::vector<Parameter> m_parameters; // in the order they were first bound
};

} // namespace vexlor
