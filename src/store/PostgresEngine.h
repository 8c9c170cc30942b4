#pragma once

#include "store/Engine.h"

#include <memory>
#include <string>
#include <string_view>

namespace vexlor::engine {

// The server engine on libpq. Statements are prepared on the server once per connection and text
// (see PostgresDialect.h), results read whole, so that several statements may be open at once as with
// SQLite. A lost connection is made again at the next statement; a transaction it cut off fails as a
// whole (every statement until its rollback), never continuing outside a transaction.
std::unique_ptr<ConnectionEngine> ConnectPostgres(const std::string& address);

// The address as it may be shown: any password in it replaced by "***".
std::string ShownAddress(std::string_view address);

// The result code in SQLite's numbering for a server's SQLSTATE (see StoreError.h).
int CodeForSqlState(std::string_view state);

} // namespace vexlor::engine
