#include "store/Database.h"

#include "store/StoreError.h"
#include "store/TextCase.h"

#include <chrono>
#include <cstdlib>
#include <limits>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <utility>

namespace vexlor {
namespace {

void UpperFunction(sqlite3_context* context, int, sqlite3_value** args) {
    if (sqlite3_value_type(args[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
    const std::string upper =
        UpperCase(std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(args[0]))));
    sqlite3_result_text64(context, upper.data(), upper.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// "file:" and the path with every byte outside the plain letters and digits escaped, so that "?", "#"
// and "%" in a folder name stay part of the path.
std::string FileUri(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            c == '/' || c == '.' || c == '-' || c == '_') {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0x0F];
        }
    }
    return uri;
}

std::chrono::milliseconds BusyTimeoutFromEnvironment() {
    const char* value = std::getenv("SMSVEXLOR_BUSY_TIMEOUT_MS");
    if (value == nullptr || *value == '\0')
        return Database::kBusyTimeout;
    char* end = nullptr;
    const long long ms = std::strtoll(value, &end, 10);
    if (*end != '\0' || ms <= 0 || ms > std::numeric_limits<int>::max())
        return Database::kBusyTimeout;
    return std::chrono::milliseconds(ms);
}

} // namespace

std::chrono::milliseconds Database::BusyTimeout() {
    return BusyTimeoutFromEnvironment();
}

Database::Database(const std::filesystem::path& file, Access access) {
    const std::string name = file.string();
    std::string target = name;
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (access) {
    case Access::ReadWrite:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    case Access::ReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case Access::ReadOnlyWithoutLocks:
        flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        target = FileUri(name) + "?immutable=1";
        break;
    }
    const int rc = sqlite3_open_v2(target.c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = m_db != nullptr ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        const int code = m_db != nullptr ? sqlite3_extended_errcode(m_db) : rc;
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw StoreError(message + ": " + name, code);
    }
    try {
        Configure(name == ":memory:", access);
    } catch (...) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw;
    }
}

Database::~Database() {
    sqlite3_close_v2(m_db);
}

Database::Database(Database&& other) noexcept : m_db(std::exchange(other.m_db, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        sqlite3_close_v2(m_db);
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

void Database::Configure(bool inMemory, Access access) {
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, static_cast<int>(BusyTimeout().count()));
    if (sqlite3_create_function_v2(m_db, "upper", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   &UpperFunction, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw StoreError(std::string("upper(): ") + sqlite3_errmsg(m_db), sqlite3_extended_errcode(m_db));
    Execute("PRAGMA case_sensitive_like=ON");
    // A list of 100,000 numbers is 400,000 rows: a page cache that holds a whole save or load (taken only
    // as far as used) keeps the transaction from spilling pages early and the sorts in memory.
    Execute("PRAGMA cache_size=-65536");
    Execute("PRAGMA temp_store=MEMORY");
    if (inMemory || access != Access::ReadWrite)
        return;
    // Switching a new file to WAL needs a moment of exclusive access, which the busy handler does not
    // always wait for; copies starting together retry until one of them has switched it.
    const auto deadline = std::chrono::steady_clock::now() + BusyTimeout();
    for (;;) {
        try {
            auto mode = Prepare("PRAGMA journal_mode=WAL");
            mode.Step();
            break;
        } catch (const StoreError&) {
            const int code = sqlite3_errcode(m_db) & 0xFF;
            if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) || std::chrono::steady_clock::now() > deadline)
                throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // In WAL mode NORMAL keeps the file consistent; only the last commits may be lost on a power cut.
    Execute("PRAGMA synchronous=NORMAL");
}

Statement Database::Prepare(std::string_view sql, std::initializer_list<Binding> values) {
    return Statement(m_db, sql, values);
}

int Database::Execute(std::string_view sql) {
    return Prepare(sql).Execute();
}

std::int64_t Database::LastInsertId() const {
    return sqlite3_last_insert_rowid(m_db);
}

bool Database::InTransaction() const {
    return sqlite3_get_autocommit(m_db) == 0;
}

bool Database::ReadOnly() const {
    return sqlite3_db_readonly(m_db, "main") == 1;
}

} // namespace vexlor
