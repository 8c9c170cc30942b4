#pragma once

#include "store/Engine.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace vexlor::engine {

// How long a statement waits for a lost connection to be made again before it fails with
// StoreError::kServerUnavailable.
inline constexpr std::chrono::seconds kReconnectWait{30};

// The server engine on libpq. Statements are prepared on the server once per connection and text
// (see PostgresDialect.h), results read whole, so that several statements may be open at once as with
// SQLite.
//
// Faults: a session the server ended while the connection was idle (a restart) is noticed before the
// next statement, which then waits up to kReconnectWait for a new connection and runs on it. A
// statement whose connection breaks while it runs fails (its outcome unknown), except that a query
// that only reads runs once more on a new connection. A transaction the loss cut off fails as a whole:
// every statement fails until the program rolls it back; nothing of it continues outside a transaction.
std::unique_ptr<ConnectionEngine> ConnectPostgres(const std::string& address);

// The address as it may be shown: any password in it replaced by "***".
std::string ShownAddress(std::string_view address);

// The result code in SQLite's numbering for a server's SQLSTATE (see StoreError.h).
int CodeForSqlState(std::string_view state);

} // namespace vexlor::engine
