/*
 * Wraps SQLite's prepare, bind, step and column calls so that a failure surfaces as a StoreError.
 * The constructor compiles exactly one statement and applies the bindings given with it; a caller
 * may then bind more, call Step for a row and read the columns while that row is current. Binding
 * goes through Slot, which keeps each parameter's index and display text in m_parameters, and Fail
 * copies those texts into the error. Once a statement has been stepped, Reset must come before the
 * next bind, since SQLite refuses to bind until then.
 */
#include "store/Statement.h"

#include "store/StoreError.h"

#include <cctype>
#include <sqlite3.h>
#include <utility>

namespace vexlor {
namespace {

std::string AsciiUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// How an error shows a bound boolean and a bound date-time.
const char* ShownBool(bool value) {
    return value ? "True" : "False";
}

std::string ShownDateTime(TDateTime value) {
    return FormatDisplayDateTime(value);
}

// Needs a zero-terminated text. An empty one passes, while a trailing SQL comment does not, since
// its dashes are neither blanks nor semicolons.
bool OnlyBlanksAndSemicolons(const char* text) {
    for (; *text != '\0'; ++text)
        if (!std::isspace(static_cast<unsigned char>(*text)) && *text != ';')
            return false;
    return true;
}

} // namespace

// The factories copy name and text into the Binding, so the arguments may be temporaries.
Binding Binding::Int(std::string_view name, std::int64_t value) {
    Binding binding(name, Kind::Int);
    binding.m_int = value;
    return binding;
}

Binding Binding::Text(std::string_view name, std::string_view value) {
    Binding binding(name, Kind::Text);
    binding.m_text = value;
    return binding;
}

Binding Binding::Bool(std::string_view name, bool value) {
    Binding binding(name, Kind::Bool);
    // Booleans share m_int with integers; m_kind alone tells them apart when the value is shown or
    // bound.
    binding.m_int = value ? 1 : 0;
    return binding;
}

Binding Binding::DateTime(std::string_view name, TDateTime value) {
    Binding binding(name, Kind::DateTime);
    binding.m_dateTime = value;
    return binding;
}

Binding Binding::Null(std::string_view name) {
    return Binding(name, Kind::Null);
}

// Dropping the colon makes both spellings look alike in an error: Int(":prmInt", 5) is shown as
// name "prmInt", value "5". A null is shown as an empty value, just like an empty text.
BoundValue Binding::Shown() const {
    std::string name = m_name;
    if (!name.empty() && name[0] == ':')
        name.erase(0, 1);
    switch (m_kind) {
    case Kind::Int:
        return {name, std::to_string(m_int)};
    case Kind::Text:
        return {name, m_text};
    case Kind::Bool:
        return {name, ShownBool(m_int != 0)};
    case Kind::DateTime:
        return {name, ShownDateTime(m_dateTime)};
    case Kind::Null:
        break;
    }
    return {name, {}};
}

namespace {

// Serves the errors raised before any value is bound, when m_parameters is still empty and Fail
// would have nothing to list.
std::vector<BoundValue> Shown(std::initializer_list<Binding> values) {
    std::vector<BoundValue> shown;
    for (const Binding& value : values)
        shown.push_back(value.Shown());
    return shown;
}

} // namespace

Statement::Statement(sqlite3* db, std::string_view sql, std::initializer_list<Binding> values) : m_db(db) {
    const char* tail = nullptr;
    // The length is passed because a string_view need not be zero-terminated. On failure SQLite
    // leaves m_stmt null, so throwing here leaks nothing.
    const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_stmt, &tail);
    if (rc != SQLITE_OK)
        throw StoreError(sqlite3_errmsg(db), rc, std::string(sql), Shown(values));
    // SQLite reports success with a null statement when the text holds only blanks or comments.
    if (m_stmt == nullptr)
        throw StoreError("no SQL statement", SQLITE_MISUSE, std::string(sql), Shown(values));
    // The tail starts just after the first statement, its semicolon included. "SELECT 1; " leaves
    // " " and is accepted; "SELECT 1; SELECT 2" leaves " SELECT 2" and is refused, as SQLite would
    // otherwise silently ignore the second statement.
    const std::string rest(tail, sql.data() + sql.size() - tail);
    if (!OnlyBlanksAndSemicolons(rest.c_str())) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw StoreError("several SQL statements in one string: " + std::string(sql), SQLITE_MISUSE);
    }
    try {
        for (const Binding& value : values)
            Bind(value);
    } catch (...) {
        // The destructor does not run for a constructor that throws.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw;
    }
}

Statement::~Statement() {
    // Finalizing a null pointer does nothing, so a moved-from object is destroyed without effect.
    sqlite3_finalize(m_stmt);
}

Statement::Statement(Statement&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_stmt(std::exchange(other.m_stmt, nullptr)),
      m_upperNames(std::move(other.m_upperNames)), m_parameters(std::move(other.m_parameters)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    // Without this test a self-assignment would finalize the very statement it is meant to keep.
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_upperNames = std::move(other.m_upperNames);
        m_parameters = std::move(other.m_parameters);
    }
    return *this;
}

// Callers pass SQLite's message in already built, so m_stmt must still be unfinalized here only
// for its SQL text. The values follow the order of first binding, each showing what was bound
// last.
void Statement::Fail(const std::string& message, int code) const {
    std::vector<BoundValue> values;
    values.reserve(m_parameters.size());
    for (const Parameter& parameter : m_parameters)
        values.push_back({parameter.name, parameter.shown});
    throw StoreError(message, code, sqlite3_sql(m_stmt), std::move(values));
}

// Fits calls whose sole success code is SQLITE_OK. Step can't use it, because there SQLITE_ROW and
// SQLITE_DONE are the good results.
void Statement::Check(int rc, const char* what) const {
    if (rc != SQLITE_OK)
        Fail(std::string(what) + ": " + sqlite3_errmsg(m_db), rc);
}

// The returned reference points into m_parameters, and adding a new name may move the vector's
// elements. Use it before the next Slot call, as the Bind functions do. Names are compared with
// regard to letter case.
Statement::Parameter& Statement::Slot(std::string_view name) {
    if (!name.empty() && name[0] == ':')
        name.remove_prefix(1);
    // Statements run again and again bind the same few names: look them up once.
    for (Parameter& known : m_parameters)
        if (known.name == name)
            return known;
    std::string full(1, ':');
    full.append(name);
    const int index = sqlite3_bind_parameter_index(m_stmt, full.c_str());
    // SQLite numbers parameters from 1, so 0 can only mean that the name is absent. Failing before
    // the entry is added keeps unknown names out of m_parameters.
    if (index == 0)
        Fail("no parameter " + full, SQLITE_RANGE);
    return m_parameters.emplace_back(Parameter{std::string(name), index, {}});
}

Statement& Statement::BindInt(std::string_view name, std::int64_t value) {
    Parameter& parameter = Slot(name);
    // Recorded before the bind call, so that an error from that very call already shows the new
    // value.
    parameter.shown = std::to_string(value);
    Check(sqlite3_bind_int64(m_stmt, parameter.index, value), "bind");
    return *this;
}

Statement& Statement::BindText(std::string_view name, std::string_view value) {
    Parameter& parameter = Slot(name);
    parameter.shown = value;
    // SQLITE_TRANSIENT makes SQLite take its own copy at once; the caller's text may vanish before
    // the statement is stepped.
    Check(sqlite3_bind_text64(m_stmt, parameter.index, value.data(), value.size(), SQLITE_TRANSIENT,
                              SQLITE_UTF8),
          "bind");
    return *this;
}

Statement& Statement::BindBool(std::string_view name, bool value) {
    Parameter& parameter = Slot(name);
    parameter.shown = ShownBool(value);
    Check(sqlite3_bind_int64(m_stmt, parameter.index, value ? 1 : 0), "bind");
    return *this;
}

Statement& Statement::BindDateTime(std::string_view name, TDateTime value) {
    Parameter& parameter = Slot(name);
    parameter.shown = ShownDateTime(value);
    // Two renderings of one value: the display form goes to errors, the ISO form to the database.
    // The latter is a local string, so SQLite has to copy it.
    const std::string stored = FormatIsoDateTime(value);
    Check(sqlite3_bind_text64(m_stmt, parameter.index, stored.data(), stored.size(), SQLITE_TRANSIENT,
                              SQLITE_UTF8),
          "bind");
    return *this;
}

Statement& Statement::BindNull(std::string_view name) {
    Parameter& parameter = Slot(name);
    parameter.shown.clear();
    Check(sqlite3_bind_null(m_stmt, parameter.index), "bind");
    return *this;
}

Statement& Statement::Bind(const Binding& value) {
    switch (value.m_kind) {
    case Binding::Kind::Int:
        return BindInt(value.m_name, value.m_int);
    case Binding::Kind::Text:
        return BindText(value.m_name, value.m_text);
    case Binding::Kind::Bool:
        return BindBool(value.m_name, value.m_int != 0);
    case Binding::Kind::DateTime:
        return BindDateTime(value.m_name, value.m_dateTime);
    case Binding::Kind::Null:
        break;
    }
    return BindNull(value.m_name);
}

bool Statement::Step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The message is copied first, since later calls on the connection may replace it. The reset
    // then ends the failed run, while the statement stays valid for Fail to read its SQL.
    const std::string message = sqlite3_errmsg(m_db);
    sqlite3_reset(m_stmt);
    Fail(message, rc);
}

int Statement::Execute() {
    while (Step()) {
    }
    // SQLite's count covers the latest INSERT, UPDATE or DELETE on the connection. Another kind of
    // statement, such as CREATE TABLE, leaves the earlier count standing, so use the result only
    // after one of those three.
    return sqlite3_changes(m_db);
}

void Statement::Reset() {
    // The return code is ignored because it merely repeats the error of the last step, which Step
    // has already raised. An unfinished SELECT holds its read lock until it is reset or finalized.
    sqlite3_reset(m_stmt);
}

int Statement::ColumnCount() const {
    return sqlite3_column_count(m_stmt);
}

std::string Statement::ColumnName(int index) const {
    const char* name = sqlite3_column_name(m_stmt, index);
    return name != nullptr ? name : "";
}

int Statement::ColumnIndex(std::string_view name) const {
    // The upper-case names are built at the first lookup and kept across rows and resets, so
    // reading by name in a loop does not ask SQLite for them again.
    if (m_upperNames.empty()) {
        const int count = ColumnCount();
        m_upperNames.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            m_upperNames.push_back(AsciiUpper(ColumnName(i)));
    }
    const std::string wanted = AsciiUpper(name);
    // When two result columns share a name, as in a join, the leftmost wins; reach the other by
    // its index or an alias.
    for (std::size_t i = 0; i < m_upperNames.size(); ++i)
        if (m_upperNames[i] == wanted)
            return static_cast<int>(i);
    Fail("no column " + std::string(name), SQLITE_RANGE);
}

bool Statement::IsNullAt(int index) const {
    return sqlite3_column_type(m_stmt, index) == SQLITE_NULL;
}

std::string Statement::TextAt(int index) const {
    const auto* text = sqlite3_column_text(m_stmt, index);
    if (text == nullptr)
        return {};
    // The length is asked for after the text: fetching the text may convert the value to UTF-8,
    // and the byte count must describe that form. Using the count also keeps embedded zero bytes.
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, index)));
}

std::string_view Statement::TextViewAt(int index) const {
    const auto* text = sqlite3_column_text(m_stmt, index);
    if (text == nullptr)
        return {};
    return std::string_view(reinterpret_cast<const char*>(text),
                            static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, index)));
}

std::int64_t Statement::IntAt(int index) const {
    // SQLite converts where needed: a null reads as 0 and the text "12abc" as 12. Ask IsNullAt
    // when null and 0 must differ.
    return sqlite3_column_int64(m_stmt, index);
}

bool Statement::BoolAt(int index) const {
    // The type is read before the value, because fetching a value may convert it and make a later
    // type query meaningless.
    switch (sqlite3_column_type(m_stmt, index)) {
    case SQLITE_NULL:
        return false;
    case SQLITE_TEXT: {
        const std::string text = AsciiUpper(TextAt(index));
        // Other texts, "0" and "yes" among them, read as false.
        return text == "TRUE" || text == "1";
    }
    default:
        return sqlite3_column_int64(m_stmt, index) != 0;
    }
}

TDateTime Statement::DateTimeAt(int index) const {
    switch (sqlite3_column_type(m_stmt, index)) {
    case SQLITE_NULL:
        return 0;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        // A stored number is taken directly as a TDateTime, without parsing.
        return sqlite3_column_double(m_stmt, index);
    default: {
        TDateTime value = 0;
        // Text that does not parse gives 0, the same as a null, so callers can't tell the two
        // apart from the result.
        return ParseIsoDateTime(TextAt(index), value) ? value : 0;
    }
    }
}

} // namespace vexlor
