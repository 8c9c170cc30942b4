/*
 * Gives the rest of the program one connection type over two engines. The constructor opens an
 * SQLite file and Connect reaches a PostgreSQL server; afterwards the calls go to the engine
 * object the connection owns, and statements are prepared against it.
 */
#include "store/Database.h"

#include "store/Engine.h"
#include "store/PostgresEngine.h"
#include "store/SqliteEngine.h"
#include "store/StoreError.h"

#include <cstdlib>
#include <limits>
#include <utility>

namespace vexlor {
namespace {

std::chrono::milliseconds BusyTimeoutFromEnvironment() {
    const char* value = std::getenv("SMSVEXLOR_BUSY_TIMEOUT_MS");
    if (value == nullptr || *value == '\0')
        return Database::kBusyTimeout;
    char* end = nullptr;
    const long long ms = std::strtoll(value, &end, 10);
    // Text after the digits, as in "250ms", stops strtoll early and gives the default, as do zero
    // and negative numbers. A number too large for strtoll comes back as its maximum, which the
    // upper bound refuses.
    if (*end != '\0' || ms <= 0 || ms > std::numeric_limits<int>::max())
        return Database::kBusyTimeout;
    return std::chrono::milliseconds(ms);
}

} // namespace

std::chrono::milliseconds Database::BusyTimeout() {
    return BusyTimeoutFromEnvironment();
}

Database::Database(const std::filesystem::path& file, Access access)
    : m_connection(engine::OpenSqlite(file, access)), m_kind(Engine::Sqlite) {}

Database::Database(std::unique_ptr<engine::ConnectionEngine> connection, Engine kind)
    : m_connection(std::move(connection)), m_kind(kind) {}

Database Database::Connect(const std::string& address) {
    return Database(engine::ConnectPostgres(address), Engine::Postgres);
}

bool Database::IsServerAddress(std::string_view location) {
    return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

// Defined here because destroying the engine object needs its full type, which the header merely
// declares.
Database::~Database() = default;
Database::Database(Database&& other) noexcept = default;
Database& Database::operator=(Database&& other) noexcept = default;

Statement Database::Prepare(std::string_view sql, std::initializer_list<Binding> values) {
    return Statement(*m_connection, sql, values);
}

int Database::Execute(std::string_view sql) {
    return Prepare(sql).Execute();
}

std::int64_t Database::LastInsertId() const {
    return m_connection->LastInsertId();
}

bool Database::InTransaction() const {
    return m_connection->InTransaction();
}

bool Database::ReadOnly() const {
    return m_connection->ReadOnly();
}

sqlite3* Database::Handle() const {
    // A connection that has been moved from holds no engine and gives null here.
    return m_connection ? m_connection->SqliteHandle() : nullptr;
}

void Database::BeginWriting() {
    m_connection->BeginWriting();
}

} // namespace vexlor
