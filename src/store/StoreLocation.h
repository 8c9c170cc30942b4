#pragma once

#include "store/Database.h"

#include <filesystem>
#include <string>

namespace vexlor {

// The database file: "Local Tables/vexlor.sqlite3" in the data directory (see app/DataDirectory.h).
std::filesystem::path DatabaseFile();

// The database in use: the variable SMSVEXLOR_DATABASE when it is set (a PostgreSQL address such as
// "postgresql://user@host:5432/dbname", or the path of an SQLite file), else DatabaseFile().
std::string DatabaseLocation();

// Opens the program's database at DatabaseLocation(), creating the folder "Local Tables" and the
// missing tables at first start. Every operation of the program opens its connection this way. A file the
// program may only read (no write permission on it or on its folder) is opened for reading: lists and
// journals can be viewed, and every write fails with SQLITE_READONLY (see Database::ReadOnly).
Database OpenStore();

// The same for a database file of the caller's choice (tests, tools).
Database OpenStore(const std::filesystem::path& file);

// The same for a PostgreSQL server: the tables are created in an empty database; a database that holds
// tables of the same names without their columns is refused (StoreError naming the table and column).
Database OpenServerStore(const std::string& address);

// The location as it may be shown to the user: a server address without its password.
std::string ShownLocation(const std::string& location);

// Opens an existing database file for reading only, taking no lock files where SQLite cannot make them
// (see Database::Access); raises StoreError when it cannot be read at all.
Database OpenStoreForReading(const std::filesystem::path& file);

} // namespace vexlor
