#pragma once

#include "store/Database.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vexlor {

// What a copy did.
struct StoreCopyResult {
    std::vector<std::string> tables;  // copied, in order
    std::vector<std::string> skipped; // tables of the source the target does not have
    std::int64_t rows = 0;
};

// Rows copied so far of all, and the table being copied.
using StoreCopyProgress =
    std::function<void(std::int64_t done, std::int64_t total, const std::string& table)>;

// The target holds rows already: a copy goes only into an empty database.
class StoreCopyTargetNotEmpty : public std::runtime_error {
public:
    StoreCopyTargetNotEmpty(std::string table, std::int64_t rows)
        : std::runtime_error(table + " holds " + std::to_string(rows) + " rows"), table(std::move(table)),
          rows(rows) {}
    std::string table;
    std::int64_t rows;
};

// Copies every table of the SQLite database `from` that the server database `to` has too (the lists, the
// journals, the stop list ...), each row with its identifiers, in one transaction of the target, and sets
// the target's ID counters past the source's (so that IDs are never reused there either). Only the
// columns both tables have are copied. The source is read in one read transaction, so copies still
// running beside it do not tear the picture. Raises StoreCopyTargetNotEmpty before writing anything when
// a target table holds rows, StoreError for a failure of either database (the target then unchanged).
StoreCopyResult CopyStore(Database& from, Database& to, const StoreCopyProgress& progress = {});

} // namespace vexlor
