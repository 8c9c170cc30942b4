/*
 * Binds values by name, runs the prepared SQL and reads columns in the program's types, on top of
 * whichever engine the connection supplies. Binding records a readable form of the value beside
 * the parameter's index; when a bind or a step fails, the StoreError is thrown again with the SQL
 * and these recorded values. Columns are read from the row the last successful Step reached. To
 * run a statement again, call Reset first and then bind the values that change.
 */
#include "store/Statement.h"

#include "store/Engine.h"
#include "store/StoreError.h"

#include <cctype>
#include <sqlite3.h>
#include <utility>

namespace vexlor {
namespace {

// Works byte by byte, so it suits column names and words such as "true"; text in other alphabets
// needs the UTF-8 folding of UpperCase.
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

} // namespace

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

// A leading colon is dropped, so ":prmInt" and "prmInt" are both shown as "prmInt". NULL is shown
// as empty text, just like an empty string.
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

std::vector<BoundValue> Shown(std::initializer_list<Binding> values) {
    std::vector<BoundValue> shown;
    for (const Binding& value : values)
        shown.push_back(value.Shown());
    return shown;
}

} // namespace

Statement::Statement(engine::ConnectionEngine& connection, std::string_view sql,
                     std::initializer_list<Binding> values) {
    try {
        m_engine = connection.Prepare(sql);
    } catch (const StoreError& error) {
        // No engine statement exists yet, so Fail cannot be used: it asks m_engine for the SQL.
        // The SQL and the values come from the arguments instead.
        throw StoreError(error.Message(), error.Code(), std::string(sql), Shown(values));
    }
    // A name given twice uses the same slot, so the later value wins.
    for (const Binding& value : values)
        Bind(value);
}

Statement::~Statement() = default;
Statement::Statement(Statement&& other) noexcept = default;
Statement& Statement::operator=(Statement&& other) noexcept = default;

// Always throws, which is why callers may end without a return value after it. The values are
// listed in the order in which their names were first bound.
void Statement::Fail(const std::string& message, int code) const {
    std::vector<BoundValue> values;
    values.reserve(m_parameters.size());
    for (const Parameter& parameter : m_parameters)
        values.push_back({parameter.name, parameter.shown});
    throw StoreError(message, code, m_engine->Sql(), std::move(values));
}

void Statement::Fail(const StoreError& error) const {
    Fail(error.Message(), error.Code());
}

// Finds the entry of a parameter, or makes it on first use. The name may come with or without its
// colon and is stored without it. An unknown name throws before anything is stored.
Statement::Parameter& Statement::Slot(std::string_view name) {
    if (!name.empty() && name[0] == ':')
        name.remove_prefix(1);
    // Statements run again and again bind the same few names: look them up once.
    for (Parameter& known : m_parameters)
        if (known.name == name)
            return known;
    const int index = m_engine->ParameterIndex(name);
    if (index == 0)
        Fail("no parameter :" + std::string(name), SQLITE_RANGE);
    return m_parameters.emplace_back(Parameter{std::string(name), index, {}});
}

Statement& Statement::BindInt(std::string_view name, std::int64_t value) {
    Parameter& parameter = Slot(name);
    // Recorded before the engine is called, so that a failing bind reports the very value that was
    // refused. The other Bind methods keep the same order.
    parameter.shown = std::to_string(value);
    try {
        m_engine->BindInt(parameter.index, value);
    } catch (const StoreError& error) {
        Fail(error);
    }
    return *this;
}

Statement& Statement::BindText(std::string_view name, std::string_view value) {
    Parameter& parameter = Slot(name);
    parameter.shown = value;
    try {
        m_engine->BindText(parameter.index, value);
    } catch (const StoreError& error) {
        Fail(error);
    }
    return *this;
}

// The engine gets 1 or 0, while an error shows "True" or "False".
Statement& Statement::BindBool(std::string_view name, bool value) {
    Parameter& parameter = Slot(name);
    parameter.shown = ShownBool(value);
    try {
        m_engine->BindInt(parameter.index, value ? 1 : 0);
    } catch (const StoreError& error) {
        Fail(error);
    }
    return *this;
}

// The engine gets ISO text, which is what DateTimeAt parses; the display format is only for
// errors.
Statement& Statement::BindDateTime(std::string_view name, TDateTime value) {
    Parameter& parameter = Slot(name);
    parameter.shown = ShownDateTime(value);
    try {
        m_engine->BindText(parameter.index, FormatIsoDateTime(value));
    } catch (const StoreError& error) {
        Fail(error);
    }
    return *this;
}

Statement& Statement::BindNull(std::string_view name) {
    Parameter& parameter = Slot(name);
    // Clears what an earlier bind of this parameter left, which an error would otherwise still
    // show.
    parameter.shown.clear();
    try {
        m_engine->BindNull(parameter.index);
    } catch (const StoreError& error) {
        Fail(error);
    }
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
    try {
        return m_engine->Step();
    } catch (const StoreError& error) {
        Fail(error);
    }
}

// Runs the statement to its end and drops any rows. The count is meaningful after INSERT, UPDATE
// or DELETE; for other statements it depends on the engine. The statement is not reset here, so a
// caller that runs it again must do that.
int Statement::Execute() {
    while (Step()) {
    }
    return m_engine->Changes();
}

// The parameter entries stay, so later binds find their index without asking the engine.
void Statement::Reset() {
    m_engine->Reset();
}

int Statement::ColumnCount() const {
    return m_engine->ColumnCount();
}

std::string Statement::ColumnName(int index) const {
    return m_engine->ColumnName(index);
}

// The upper-case names are collected at the first call and kept for later rows. "name" finds a
// column "Name", as both become "NAME"; of two columns with the same name the leftmost is given.
// An unknown name throws.
int Statement::ColumnIndex(std::string_view name) const {
    if (m_upperNames.empty()) {
        const int count = ColumnCount();
        m_upperNames.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            m_upperNames.push_back(AsciiUpper(ColumnName(i)));
    }
    const std::string wanted = AsciiUpper(name);
    for (std::size_t i = 0; i < m_upperNames.size(); ++i)
        if (m_upperNames[i] == wanted)
            return static_cast<int>(i);
    Fail("no column " + std::string(name), SQLITE_RANGE);
}

bool Statement::IsNullAt(int index) const {
    return m_engine->Kind(index) == engine::ValueKind::Null;
}

std::string Statement::TextAt(int index) const {
    return std::string(m_engine->TextAt(index));
}

// Avoids the copy that TextAt makes, but the view is good only while the statement stays on this
// row.
std::string_view Statement::TextViewAt(int index) const {
    return m_engine->TextAt(index);
}

std::int64_t Statement::IntAt(int index) const {
    return m_engine->IntAt(index);
}

// NULL reads as false. Text is true only as "1" or "true" in any case, so "yes" and "2" are false
// as text, whereas the number 2 is true. A Float goes through IntAt, so with SQLite 0.5 is cut to
// 0 and reads as false.
bool Statement::BoolAt(int index) const {
    switch (m_engine->Kind(index)) {
    case engine::ValueKind::Null:
        return false;
    case engine::ValueKind::Text: {
        const std::string text = AsciiUpper(TextAt(index));
        return text == "TRUE" || text == "1";
    }
    default:
        return m_engine->IntAt(index) != 0;
    }
}

// A number is taken directly as the TDateTime value, other content is parsed as ISO text. NULL and
// text that does not parse both give 0, so a caller who must tell them apart has to ask IsNullAt.
TDateTime Statement::DateTimeAt(int index) const {
    switch (m_engine->Kind(index)) {
    case engine::ValueKind::Null:
        return 0;
    case engine::ValueKind::Integer:
    case engine::ValueKind::Float:
        return m_engine->FloatAt(index);
    default: {
        TDateTime value = 0;
        return ParseIsoDateTime(TextAt(index), value) ? value : 0;
    }
    }
}

} // namespace vexlor
