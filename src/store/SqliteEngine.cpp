/*
 * Carries out the store's connection and statement interfaces with the SQLite C library. Opening
 * gives a connection that is fully configured before the caller gets it, and the statements it
 * prepares borrow its raw handle. Failures to open, prepare, bind or step become StoreError with
 * SQLite's message and code. The handle is opened without SQLite's own mutex, so a connection and
 * its statements must not be used by two threads at once. A statement is bound, stepped until it
 * gives false, and reset before it is bound again.
 */
#include "store/SqliteEngine.h"

#include "store/StoreError.h"
#include "store/TextCase.h"

#include <cctype>
#include <chrono>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <utility>

namespace vexlor::engine {
namespace {

// Replaces SQLite's built-in upper(), which by default changes ASCII letters only, so that SQL and
// the C++ code fold case by the same rule. NULL stays NULL.
void UpperFunction(sqlite3_context* context, int, sqlite3_value** args) {
    if (sqlite3_value_type(args[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // The text is fetched before its byte count: fetching may convert the value to UTF-8, and the
    // count must be that of the converted text.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
    const std::string upper =
        UpperCase(std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(args[0]))));
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the string ends with
    // this function.
    sqlite3_result_text64(context, upper.data(), upper.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// "file:" and the path with every byte outside the plain letters and digits escaped, so that "?", "#"
// and "%" in a folder name stay part of the path.
std::string FileUri(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char c : path) {
        // Without the unsigned type a byte above 0x7F could be negative and index outside kHex. A
        // space (0x20) becomes "%20", and the two UTF-8 bytes C3 A9 become "%C3%A9".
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

// Decides whether the text after the first statement may be ignored. A trailing SQL comment is
// neither blank nor semicolon and gives false.
bool OnlyBlanksAndSemicolons(const char* text) {
    for (; *text != '\0'; ++text)
        if (!std::isspace(static_cast<unsigned char>(*text)) && *text != ';')
            return false;
    return true;
}

// Owns the prepared statement and finalizes it; the connection handle is only borrowed.
class SqliteStatement final : public StatementEngine {
public:
    SqliteStatement(sqlite3* db, std::string_view sql) : m_db(db) {
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_stmt, &tail);
        if (rc != SQLITE_OK)
            throw StoreError(sqlite3_errmsg(db), rc);
        // SQLite reports success with a null statement when the text is empty or holds only
        // comments.
        if (m_stmt == nullptr)
            throw StoreError("no SQL statement", SQLITE_MISUSE);
        // The tail points into the caller's text, just behind the first statement. "SELECT 1; "
        // leaves a blank and passes; "SELECT 1; SELECT 2" leaves " SELECT 2" and is refused, as
        // the second statement would otherwise be dropped silently.
        const std::string rest(tail, sql.data() + sql.size() - tail);
        if (!OnlyBlanksAndSemicolons(rest.c_str())) {
            // The destructor does not run for an object whose constructor throws, so the statement
            // is finalized here.
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            throw StoreError("several SQL statements in one string", SQLITE_MISUSE);
        }
    }
    ~SqliteStatement() override { sqlite3_finalize(m_stmt); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Takes the name without its colon and gives SQLite's index, which starts at 1; 0 means that
    // the SQL has no such parameter.
    int ParameterIndex(std::string_view name) override {
        std::string full(1, ':');
        full.append(name);
        return sqlite3_bind_parameter_index(m_stmt, full.c_str());
    }
    void BindInt(int index, std::int64_t value) override { Check(sqlite3_bind_int64(m_stmt, index, value)); }
    // SQLite takes its own copy, so the caller's text may end before the statement is stepped.
    void BindText(int index, std::string_view value) override {
        Check(sqlite3_bind_text64(m_stmt, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    }
    void BindNull(int index) override { Check(sqlite3_bind_null(m_stmt, index)); }

    bool Step() override {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        // The message is copied before the reset, which may change the connection's error state.
        // The reset ends the failed run, so that the statement can be bound and run again.
        const std::string message = sqlite3_errmsg(m_db);
        sqlite3_reset(m_stmt);
        throw StoreError(message, rc);
    }
    // Bound values survive a reset; only the run starts over.
    void Reset() override { sqlite3_reset(m_stmt); }
    // SQLite counts the rows of the connection's latest INSERT, UPDATE or DELETE. After another
    // kind of statement this is still the older count.
    int Changes() const override { return sqlite3_changes(m_db); }

    int ColumnCount() const override { return sqlite3_column_count(m_stmt); }
    std::string ColumnName(int index) const override {
        const char* name = sqlite3_column_name(m_stmt, index);
        return name != nullptr ? name : "";
    }
    // Ask for the kind before reading the value in another type: once SQLite has converted a
    // column, its reported type is undefined. Blobs are given as Text.
    ValueKind Kind(int index) const override {
        switch (sqlite3_column_type(m_stmt, index)) {
        case SQLITE_NULL:
            return ValueKind::Null;
        case SQLITE_INTEGER:
            return ValueKind::Integer;
        case SQLITE_FLOAT:
            return ValueKind::Float;
        default:
            return ValueKind::Text;
        }
    }
    // The view points into SQLite's memory and ends with the next Step, Reset or finalize, or when
    // the column is converted to another type. As in UpperFunction, the text comes before the byte
    // count.
    std::string_view TextAt(int index) const override {
        const auto* text = sqlite3_column_text(m_stmt, index);
        if (text == nullptr)
            return {};
        return std::string_view(reinterpret_cast<const char*>(text),
                                static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, index)));
    }
    std::int64_t IntAt(int index) const override { return sqlite3_column_int64(m_stmt, index); }
    double FloatAt(int index) const override { return sqlite3_column_double(m_stmt, index); }
    std::string Sql() const override {
        const char* sql = sqlite3_sql(m_stmt);
        return sql != nullptr ? sql : "";
    }

private:
    // Among the failures caught here is a bind on a statement that has been stepped and not reset.
    void Check(int rc) const {
        if (rc != SQLITE_OK)
            throw StoreError(std::string("bind: ") + sqlite3_errmsg(m_db), rc);
    }

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// Owns the database handle. It is closed with sqlite3_close_v2, which tolerates statements that
// outlive this object.
class SqliteConnection final : public ConnectionEngine {
public:
    SqliteConnection(const std::filesystem::path& file, Database::Access access) {
        const std::string name = file.string();
        std::string target = name;
        int flags = SQLITE_OPEN_NOMUTEX;
        switch (access) {
        case Database::Access::ReadWrite:
            flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
            break;
        case Database::Access::ReadOnly:
            flags |= SQLITE_OPEN_READONLY;
            break;
        // "immutable=1" tells SQLite that the file cannot change, so it takes no locks and does
        // not look for changes. If the file is written meanwhile, reads may give wrong results or
        // errors. The option exists only in URI form, hence the escaped path.
        case Database::Access::ReadOnlyWithoutLocks:
            flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
            target = FileUri(name) + "?immutable=1";
            break;
        }
        const int rc = sqlite3_open_v2(target.c_str(), &m_db, flags, nullptr);
        // A failed open usually still gives a handle, which holds the message and must be closed;
        // it is null only when memory ran out. Message and code are therefore read before the
        // close.
        if (rc != SQLITE_OK) {
            const std::string message = m_db != nullptr ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
            const int code = m_db != nullptr ? sqlite3_extended_errcode(m_db) : rc;
            sqlite3_close_v2(m_db);
            m_db = nullptr;
            throw StoreError(message + ": " + name, code);
        }
        // Configure may throw with the handle already open, and the destructor would not run then.
        try {
            Configure(name == ":memory:", access);
        } catch (...) {
            sqlite3_close_v2(m_db);
            m_db = nullptr;
            throw;
        }
    }
    // Statements still open keep the connection until they are finalized.
    ~SqliteConnection() override { sqlite3_close_v2(m_db); }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    std::unique_ptr<StatementEngine> Prepare(std::string_view sql) override {
        return std::make_unique<SqliteStatement>(m_db, sql);
    }
    std::int64_t LastInsertId() override { return sqlite3_last_insert_rowid(m_db); }
    bool InTransaction() const override { return sqlite3_get_autocommit(m_db) == 0; }
    bool ReadOnly() const override { return sqlite3_db_readonly(m_db, "main") == 1; }
    // IMMEDIATE takes the write lock at once, waiting for it within the busy time-out.
    void BeginWriting() override { Run("BEGIN IMMEDIATE"); }
    sqlite3* SqliteHandle() const override { return m_db; }

private:
    void Run(const char* sql) {
        SqliteStatement statement(m_db, sql);
        while (statement.Step()) {
        }
    }

    // The busy time-out is set before the first statement that may meet a lock. Connections that
    // are read-only or in memory leave before the WAL switch, which would have to write to the
    // file.
    void Configure(bool inMemory, Database::Access access) {
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_busy_timeout(m_db, static_cast<int>(Database::BusyTimeout().count()));
        if (sqlite3_create_function_v2(m_db, "upper", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                       &UpperFunction, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw StoreError(std::string("upper(): ") + sqlite3_errmsg(m_db), sqlite3_extended_errcode(m_db));
        // LIKE now tells upper from lower case, so a search that ignores case has to apply upper()
        // to both sides.
        Run("PRAGMA case_sensitive_like=ON");
        // A list of 100,000 numbers is 400,000 rows: a page cache that holds a whole save or load (taken
        // only as far as used) keeps the transaction from spilling pages early and the sorts in memory.
        Run("PRAGMA cache_size=-65536");
        Run("PRAGMA temp_store=MEMORY");
        if (inMemory || access != Database::Access::ReadWrite)
            return;
        // Switching a new file to WAL needs a moment of exclusive access, which the busy handler does not
        // always wait for; copies starting together retry until one of them has switched it.
        const auto deadline = std::chrono::steady_clock::now() + Database::BusyTimeout();
        // The deadline is looked at only after a failure, so the switch is tried at least once.
        for (;;) {
            try {
                SqliteStatement mode(m_db, "PRAGMA journal_mode=WAL");
                mode.Step();
                break;
            } catch (const StoreError&) {
                // Extended codes are on, so the low byte is taken to get the primary code:
                // SQLITE_BUSY_SNAPSHOT is 517 = 2 * 256 + 5, which gives 5, SQLITE_BUSY.
                const int code = sqlite3_errcode(m_db) & 0xFF;
                if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) ||
                    std::chrono::steady_clock::now() > deadline)
                    throw;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        // In WAL mode NORMAL keeps the file consistent; only the last commits may be lost on a power cut.
        Run("PRAGMA synchronous=NORMAL");
    }

    sqlite3* m_db = nullptr;
};

} // namespace

std::unique_ptr<ConnectionEngine> OpenSqlite(const std::filesystem::path& file, Database::Access access) {
    return std::make_unique<SqliteConnection>(file, access);
}

} // namespace vexlor::engine
