#pragma once

#include "store/Statement.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;

namespace vexlor {

namespace engine {
class ConnectionEngine;
}

// One connection to the program's database (RAII: closed when destroyed; movable, not copyable): an
// SQLite file, the embedded default, or a PostgreSQL server given by its address (see Connect).
//
// Opening an SQLite file sets up what every part of the program relies on: the journal in WAL mode and a busy
// time-out, so that up to 20 processes read and write the same file at once; upper() folding Latin and
// Cyrillic letters (see TextCase.h); LIKE that respects letter case. ":memory:" opens a private in-memory
// database. A connection belongs to one thread at a time (each worker opens its own), so it takes no locks of
// its own.
class Database {
public:
    // Waiting for another process's write lock before giving up with "database is locked". A list save
    // of 100,000 numbers holds it for about a second, so 20 copies saving at once must still fit.
    static constexpr std::chrono::milliseconds kBusyTimeout{120000};
    // The wait in force: kBusyTimeout, or the milliseconds of the variable SMSVEXLOR_BUSY_TIMEOUT_MS when
    // it holds a positive number (a script that would rather fail at once than wait two minutes).
    static std::chrono::milliseconds BusyTimeout();

    enum class Access {
        ReadWrite,           // created when missing; the journal switched to WAL
        ReadOnly,            // an existing file, never written
        ReadOnlyWithoutLocks // an existing file read as it stands, for a folder where SQLite cannot make
                             // its lock and journal files; only right while nobody writes the file
    };

    enum class Engine { Sqlite, Postgres };

    explicit Database(const std::filesystem::path& file, Access access = Access::ReadWrite);
    // Connects to a PostgreSQL server: "postgresql://user@host:port/dbname" or any libpq connection
    // string. The password comes from libpq's password file or service file, never from the program.
    // StoreError carries the server's message (without any password the address held).
    static Database Connect(const std::string& address);
    // Whether a database location names a server rather than a file.
    static bool IsServerAddress(std::string_view location);
    ~Database();
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // One SQL statement per string; a string with several statements raises StoreError. The values given
    // with it are bound at once, and named by the error when the SQL cannot be prepared.
    Statement Prepare(std::string_view sql, std::initializer_list<Binding> values = {});
    // Prepares and runs one statement without parameters; gives the count of rows it changed.
    int Execute(std::string_view sql);

    // The ID the store gave the row inserted last through this connection.
    std::int64_t LastInsertId() const;
    bool InTransaction() const;
    // Whether writes are refused: opened for reading, or SQLite could open the file only for reading.
    bool ReadOnly() const;
    Engine Kind() const { return m_kind; }
    // The SQLite connection; null on a server.
    sqlite3* Handle() const;

private:
    friend class Transaction;
    Database(std::unique_ptr<engine::ConnectionEngine> connection, Engine kind);
    void BeginWriting();

    std::unique_ptr<engine::ConnectionEngine> m_connection;
    Engine m_kind = Engine::Sqlite;
};

} // namespace vexlor
