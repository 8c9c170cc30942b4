#include "store/StoreLocation.h"

#include "base/DataDirectory.h"
#include "base/PrivateFiles.h"
#include "store/PostgresEngine.h"
#include "store/Schema.h"
#include "store/SchemaCheck.h"
#include "store/StoreError.h"

#include <cstdlib>
#include <optional>
#include <sqlite3.h>
#include <system_error>
#include <utility>

namespace vexlor {
namespace {

// SQLite could not write the file or make its journal beside it.
bool WriteRefused(const StoreError& error) {
    const int code = error.PrimaryCode();
    return code == SQLITE_READONLY || code == SQLITE_PERM || code == SQLITE_CANTOPEN;
}

// Opening is lazy: the first read tells whether the file can be read this way.
Database ReadableOrThrow(Database db) {
    db.Execute("SELECT count(*) FROM sqlite_master");
    return db;
}

// Whether the write-ahead log beside the file holds anything a reader without locks would miss.
bool LogHoldsData(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file.string() + "-wal", error);
    return !error && size > 0;
}

} // namespace

std::filesystem::path DatabaseFile() {
    return DatabaseDirectory() / "vexlor.sqlite3";
}

std::string DatabaseLocation() {
    const char* variable = std::getenv("SMSVEXLOR_DATABASE");
    if (variable != nullptr && *variable != '\0')
        return variable;
    return DatabaseFile().string();
}

Database OpenStore() {
    const std::string location = DatabaseLocation();
    if (Database::IsServerAddress(location))
        return OpenServerStore(location);
    return OpenStore(std::filesystem::path(location));
}

Database OpenServerStore(const std::string& address) {
    Database db = Database::Connect(address);
    RefuseForeignTables(db);
    CreateMissingTables(db);
    return db;
}

std::string ShownLocation(const std::string& location) {
    return Database::IsServerAddress(location) ? engine::ShownAddress(location) : location;
}

Database OpenStoreForReading(const std::filesystem::path& file) {
    try {
        return ReadableOrThrow(Database(file, Database::Access::ReadOnly));
    } catch (const StoreError& error) {
        if (!WriteRefused(error) || LogHoldsData(file))
            throw;
    }
    return ReadableOrThrow(Database(file, Database::Access::ReadOnlyWithoutLocks));
}

Database OpenStore(const std::filesystem::path& file) {
    if (file != ":memory:" && file.has_parent_path())
        CreatePrivateFile(file); // with its folders; SQLite's -wal and -shm files take the file's mode
    std::optional<Database> db;
    try {
        db.emplace(file);
    } catch (const StoreError& error) {
        std::error_code missing;
        if (!WriteRefused(error) || !std::filesystem::exists(file, missing))
            throw;
        try {
            db.emplace(OpenStoreForReading(file));
        } catch (const StoreError&) {
            throw error; // the reason the file could not be opened for writing tells more
        }
    }
    CreateMissingTables(*db);
    return std::move(*db);
}

} // namespace vexlor
