#include "journals/JournalQuery.h"

#include "journals/JournalText.h"

#include <type_traits>

namespace vexlor {

void BindWhere(Statement& statement, const SqlWhere& where) {
    for (const SqlParam& param : where.params) {
        std::visit(
            [&](const auto& value) {
                if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>)
                    statement.BindText(param.name, value);
                else
                    statement.BindDateTime(param.name, value);
            },
            param.value);
    }
}

std::string DisplayTimeAt(const Statement& row, int column, bool zeroAsEmpty) {
    if (row.IsNullAt(column))
        return {};
    static const std::string kZero = FormatIsoDateTime(0);
    const std::string stored = row.TextAt(column);
    std::string shown;
    if (StoredTimeToDisplay(stored, shown))
        return zeroAsEmpty && stored == kZero ? std::string() : shown;
    const TDateTime value = row.DateTimeAt(column);
    return zeroAsEmpty && value == 0 ? std::string() : FormatDisplayDateTime(value);
}

} // namespace vexlor
