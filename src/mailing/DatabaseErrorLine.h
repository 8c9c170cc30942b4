#pragma once

#include "base/DateTime.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vexlor {

class StoreError;

// One bound value of a failed statement, as the program line shows it.
struct SqlParameter {
    std::string name;
    std::string value;
};

SqlParameter IntParameter(const char* name, std::int64_t value);
SqlParameter TextParameter(const char* name, const std::string& value);
SqlParameter BoolParameter(const char* name, bool value);
SqlParameter DateTimeParameter(const char* name, TDateTime value);

// A statement of the mailing with the values it was given.
struct SqlNote {
    std::string statement;
    std::vector<SqlParameter> parameters;
};

// The program line of a failed database statement: the error message, CR, the statement text, then per
// parameter CR, its name, " - " and its value. The store's error names the statement it ran; that text
// is preferred to the note's.
std::string DatabaseErrorLine(const StoreError& error, const SqlNote& note);

} // namespace vexlor
