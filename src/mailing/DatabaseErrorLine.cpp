#include "mailing/DatabaseErrorLine.h"

#include "store/StoreError.h"

namespace vexlor {

namespace {
// The store appends " in: <statement>" to SQLite's message.
constexpr std::string_view kStatementMark = " in: ";
} // namespace

SqlParameter IntParameter(const char* name, std::int64_t value) {
    return {name, std::to_string(value)};
}

SqlParameter TextParameter(const char* name, const std::string& value) {
    return {name, value};
}

SqlParameter BoolParameter(const char* name, bool value) {
    return {name, value ? "True" : "False"};
}

SqlParameter DateTimeParameter(const char* name, TDateTime value) {
    return {name, FormatDisplayDateTime(value)};
}

std::string DatabaseErrorLine(const StoreError& error, const SqlNote& note) {
    const std::string what = error.what();
    std::string message = what;
    std::string statement = note.statement;
    if (const auto mark = what.find(kStatementMark); mark != std::string::npos) {
        message = what.substr(0, mark);
        statement = what.substr(mark + kStatementMark.size());
    }
    std::string line = message + '\r' + statement;
    for (const auto& parameter : note.parameters)
        line += '\r' + parameter.name + " - " + parameter.value;
    return line;
}

} // namespace vexlor
