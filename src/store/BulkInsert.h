#pragma once

#include "store/Database.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexlor {

namespace engine {
class BulkWriter;
}

// Many rows appended to one table, as fast as the engine takes them (COPY on a server): for copying a
// whole database, not for the program's own writes. Values are text in the columns' storage form, or
// nullopt for null. Finish() ends the load; rows are part of the connection's transaction.
class BulkInsert {
public:
    BulkInsert(Database& db, const std::string& table, const std::vector<std::string>& columns);
    ~BulkInsert();
    BulkInsert(const BulkInsert&) = delete;
    BulkInsert& operator=(const BulkInsert&) = delete;

    void Add(const std::vector<std::optional<std::string>>& row);
    void Finish();

private:
    std::unique_ptr<engine::BulkWriter> m_writer;
    std::size_t m_columns;
};

} // namespace vexlor
