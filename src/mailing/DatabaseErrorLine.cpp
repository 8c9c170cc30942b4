/*
 * Flattens a StoreError into one string; the SQL and the values add a CR only when they are
 * present.
 */
#include "mailing/DatabaseErrorLine.h"

#include "store/StoreError.h"

namespace vexlor {

std::string DatabaseErrorLine(const StoreError& error) {
    std::string line = error.Message();
    if (!error.Sql().empty())
        line += '\r' + error.Sql();
    for (const BoundValue& value : error.Values())
        line += '\r' + value.name + " - " + value.value;
    return line;
}

} // namespace vexlor
