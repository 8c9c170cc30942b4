#include "journals/JournalQuery.h"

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

} // namespace vexlor
