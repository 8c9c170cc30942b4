/*
 * Passes rows on to the engine's bulk writer, first refusing a row whose width differs from the
 * columns named at construction.
 */
#include "store/BulkInsert.h"

#include "store/Engine.h"
#include "store/StoreError.h"

namespace vexlor {

BulkInsert::BulkInsert(Database& db, const std::string& table, const std::vector<std::string>& columns)
    : m_writer(db.m_connection->BulkInsert(table, columns)), m_columns(columns.size()) {}

BulkInsert::~BulkInsert() = default;

void BulkInsert::Add(const std::vector<std::optional<std::string>>& row) {
    // A null still takes its place as nullopt, so three columns need three entries.
    if (row.size() != m_columns)
        throw StoreError("a row of " + std::to_string(row.size()) + " values for " +
                         std::to_string(m_columns) + " columns");
    m_writer->Add(row);
}

void BulkInsert::Finish() {
    m_writer->Finish();
}

} // namespace vexlor
