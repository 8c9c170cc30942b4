#include "store/PostgresEngine.h"

#include "store/Database.h"
#include "store/PostgresDialect.h"
#include "store/StoreError.h"

#include <cstdlib>
#include <libpq-fe.h>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <unordered_map>
#include <vector>

namespace vexlor::engine {
namespace {

// The pair of keys of the advisory lock that every writing transaction takes, standing for SQLite's
// write lock: writers follow one another, so a read-then-write inside a transaction sees no other
// writer in between.
constexpr const char* kBeginWriting = "BEGIN; SELECT pg_advisory_xact_lock(1448627282, 0)";

// PostgreSQL's type numbers of the columns read as numbers.
constexpr Oid kBoolOid = 16;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kOidOid = 26;
constexpr Oid kFloat4Oid = 700;
constexpr Oid kFloat8Oid = 701;
constexpr Oid kNumericOid = 1700;

std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

struct Prepared {
    std::string name;
    int uses = 0;
    // The result columns, known before the first run as with SQLite.
    std::shared_ptr<PGresult> columns;
};

// The connection and what its statements share; statements hold it, so one outliving its Database
// stays safe.
struct Session {
    PGconn* conn = nullptr;
    std::string shown; // the address without its password
    std::uint64_t generation = 0;
    std::uint64_t nextName = 0;
    std::unordered_map<std::string, Prepared> prepared; // by translated text
    // The connection broke inside a transaction: everything fails until the program rolls it back.
    bool lostTransaction = false;
    bool inserted = false;

    ~Session() { PQfinish(conn); }

    [[noreturn]] void FailConnection(const std::string& what) const {
        throw StoreError(
            OneLine(what + (PQerrorMessage(conn)[0] != '\0' ? ": " : "") + PQerrorMessage(conn)) + " (" +
                shown + ")",
            StoreError::kServerUnavailable);
    }

    [[noreturn]] void Fail(const PGresult* result) const {
        if (result == nullptr || PQstatus(conn) == CONNECTION_BAD)
            FailConnection("connection to the database server lost");
        const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
        throw StoreError(OneLine(primary != nullptr ? primary : PQresultErrorMessage(result)),
                         CodeForSqlState(state != nullptr ? state : ""));
    }

    // Runs text without parameters (one or several statements), for the engine's own use.
    void Run(const std::string& sql) {
        Result result(PQexec(conn, sql.c_str()));
        const auto status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            Fail(result.get());
    }

    void SetUp() {
        PQsetNoticeProcessor(
            conn, [](void*, const char*) {}, nullptr);
        if (PQsetClientEncoding(conn, "UTF8") != 0)
            FailConnection("cannot set the client encoding to UTF8");
        const char* encoding = PQparameterStatus(conn, "server_encoding");
        if (encoding == nullptr || std::string(encoding) != "UTF8")
            throw StoreError("the database's encoding is " +
                                 std::string(encoding != nullptr ? encoding : "?") +
                                 ", the program needs UTF8 (" + shown + ")",
                             SQLITE_CANTOPEN);
        Run("SET lock_timeout = " + std::to_string(Database::BusyTimeout().count()));
        if (!ReadOnly())
            Run(UpperFunctionDefinition());
    }

    bool ReadOnly() const {
        for (const char* name : {"default_transaction_read_only", "in_hot_standby"}) {
            const char* value = PQparameterStatus(conn, name);
            if (value != nullptr && std::string(value) == "on")
                return true;
        }
        return false;
    }

    // Makes the connection again when it was lost, outside a transaction only.
    void EnsureConnected() {
        if (PQstatus(conn) == CONNECTION_OK)
            return;
        if (lostTransaction)
            throw StoreError("the connection to the database server was lost during a transaction (" + shown +
                                 ")",
                             StoreError::kServerUnavailable);
        PQreset(conn);
        if (PQstatus(conn) != CONNECTION_OK)
            FailConnection("no connection to the database server");
        ++generation;
        prepared.clear();
        SetUp();
    }

    void NoteLoss(bool wasInTransaction) {
        if (PQstatus(conn) == CONNECTION_BAD && wasInTransaction)
            lostTransaction = true;
    }

    // Server-side statements nobody uses any more, closed once there are many.
    void Prune() {
        if (prepared.size() < 256 || PQtransactionStatus(conn) == PQTRANS_INERROR)
            return;
        std::string sql;
        for (auto it = prepared.begin(); it != prepared.end();) {
            if (it->second.uses == 0) {
                sql += "DEALLOCATE " + it->second.name + ";";
                it = prepared.erase(it);
            } else {
                ++it;
            }
        }
        if (!sql.empty())
            Run(sql);
    }

    bool InTransaction() const {
        if (lostTransaction)
            return true;
        const auto status = PQtransactionStatus(conn);
        return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
    }
};

class PostgresStatement final : public StatementEngine {
public:
    PostgresStatement(std::shared_ptr<Session> session, std::string_view sql)
        : m_session(std::move(session)), m_sql(sql), m_translated(TranslateForPostgres(sql)) {
        if (m_translated.several)
            throw StoreError("several SQL statements in one string", SQLITE_MISUSE);
        if (m_translated.firstWord.empty())
            throw StoreError("no SQL statement", SQLITE_MISUSE);
        m_values.resize(m_translated.parameters.size());
        if (!Tolerated())
            Prepare();
    }
    ~PostgresStatement() override { Release(); }
    PostgresStatement(const PostgresStatement&) = delete;
    PostgresStatement& operator=(const PostgresStatement&) = delete;

    int ParameterIndex(std::string_view name) override {
        for (std::size_t i = 0; i < m_translated.parameters.size(); ++i)
            if (m_translated.parameters[i] == name)
                return static_cast<int>(i) + 1;
        return 0;
    }
    void BindInt(int index, std::int64_t value) override { m_values.at(Slot(index)) = std::to_string(value); }
    void BindText(int index, std::string_view value) override {
        if (value.find('\0') != std::string_view::npos)
            throw StoreError("a text value holds a NUL character", SQLITE_MISMATCH);
        m_values.at(Slot(index)) = std::string(value);
    }
    void BindNull(int index) override { m_values.at(Slot(index)).reset(); }

    bool Step() override {
        if (!m_done && m_result) {
            if (++m_row < PQntuples(m_result.get()))
                return true;
            m_done = true;
            return false;
        }
        Run();
        m_row = 0;
        m_done = m_row >= PQntuples(m_result.get());
        return !m_done;
    }
    void Reset() override {
        m_result.reset();
        m_done = false;
        m_row = 0;
    }
    int Changes() const override { return m_changes; }

    int ColumnCount() const override { return Columns() != nullptr ? PQnfields(Columns()) : 0; }
    std::string ColumnName(int index) const override {
        const char* name = Columns() != nullptr ? PQfname(Columns(), index) : nullptr;
        return name != nullptr ? name : "";
    }
    ValueKind Kind(int index) const override {
        if (!OnRow(index) || PQgetisnull(m_result.get(), m_row, index))
            return ValueKind::Null;
        switch (PQftype(m_result.get(), index)) {
        case kBoolOid:
        case kInt2Oid:
        case kInt4Oid:
        case kInt8Oid:
        case kOidOid:
            return ValueKind::Integer;
        case kFloat4Oid:
        case kFloat8Oid:
        case kNumericOid:
            return ValueKind::Float;
        default:
            return ValueKind::Text;
        }
    }
    std::string_view TextAt(int index) const override {
        if (!OnRow(index))
            return {};
        return std::string_view(PQgetvalue(m_result.get(), m_row, index),
                                static_cast<std::size_t>(PQgetlength(m_result.get(), m_row, index)));
    }
    std::int64_t IntAt(int index) const override {
        if (!OnRow(index))
            return 0;
        const char* text = PQgetvalue(m_result.get(), m_row, index);
        if (PQftype(m_result.get(), index) == kBoolOid)
            return text[0] == 't' ? 1 : 0;
        if (Kind(index) == ValueKind::Float)
            return static_cast<std::int64_t>(std::strtod(text, nullptr));
        return std::strtoll(text, nullptr, 10);
    }
    double FloatAt(int index) const override {
        return OnRow(index) ? std::strtod(TextAt(index).data(), nullptr) : 0;
    }
    std::string Sql() const override { return m_sql; }

private:
    // Statements that end a transaction the lost connection already ended.
    bool Tolerated() const {
        return m_session->lostTransaction &&
               (m_translated.firstWord == "ROLLBACK" || m_translated.firstWord == "RELEASE");
    }

    const PGresult* Columns() const { return m_result ? m_result.get() : m_columns.get(); }
    std::size_t Slot(int index) const { return static_cast<std::size_t>(index - 1); }
    bool OnRow(int index) const {
        return m_result && m_row < PQntuples(m_result.get()) && index >= 0 &&
               index < PQnfields(m_result.get());
    }

    void Prepare() {
        Session& session = *m_session;
        session.EnsureConnected();
        session.Prune();
        auto found = session.prepared.find(m_translated.text);
        if (found == session.prepared.end()) {
            const std::string name = "vexlor_" + std::to_string(++session.nextName);
            const bool wasInTransaction = session.InTransaction();
            Result result(PQprepare(session.conn, name.c_str(), m_translated.text.c_str(),
                                    static_cast<int>(m_translated.parameters.size()), nullptr));
            if (!result || PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
                session.NoteLoss(wasInTransaction);
                session.Fail(result.get());
            }
            std::shared_ptr<PGresult> columns(PQdescribePrepared(session.conn, name.c_str()), PQclear);
            if (!columns || PQresultStatus(columns.get()) != PGRES_COMMAND_OK) {
                session.NoteLoss(wasInTransaction);
                session.Fail(columns.get());
            }
            found = session.prepared.emplace(m_translated.text, Prepared{name, 0, std::move(columns)}).first;
        }
        ++found->second.uses;
        m_name = found->second.name;
        m_columns = found->second.columns;
        m_generation = session.generation;
    }

    void Release() {
        if (m_name.empty())
            return;
        if (m_generation == m_session->generation)
            for (auto& [text, prepared] : m_session->prepared)
                if (prepared.name == m_name) {
                    --prepared.uses;
                    break;
                }
        m_name.clear();
    }

    void Run() {
        Session& session = *m_session;
        m_result.reset();
        m_changes = 0;
        if (Tolerated()) {
            if (m_translated.firstWord == "ROLLBACK" && m_sql.find(" TO ") == std::string::npos &&
                m_sql.find(" to ") == std::string::npos)
                session.lostTransaction = false;
            m_result.reset(PQmakeEmptyPGresult(nullptr, PGRES_COMMAND_OK));
            return;
        }
        if (m_name.empty() || m_generation != session.generation || PQstatus(session.conn) != CONNECTION_OK) {
            Release();
            Prepare();
        }
        std::vector<const char*> values;
        values.reserve(m_values.size());
        for (const auto& value : m_values)
            values.push_back(value ? value->c_str() : nullptr);
        const bool wasInTransaction = session.InTransaction();
        m_result.reset(PQexecPrepared(session.conn, m_name.c_str(), static_cast<int>(values.size()),
                                      values.data(), nullptr, nullptr, 0));
        const auto status = m_result ? PQresultStatus(m_result.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            session.NoteLoss(wasInTransaction);
            Result failed = std::move(m_result);
            session.Fail(failed.get());
        }
        const char* changed = PQcmdTuples(m_result.get());
        m_changes = changed[0] != '\0' ? std::atoi(changed) : 0;
        if (m_translated.firstWord == "INSERT")
            session.inserted = true;
        // PostgreSQL answers COMMIT of a transaction that an error spoilt with a rollback.
        if ((m_translated.firstWord == "COMMIT" || m_translated.firstWord == "END") &&
            std::string(PQcmdStatus(m_result.get())) == "ROLLBACK")
            throw StoreError("the transaction was rolled back after an earlier error", SQLITE_ABORT);
    }

    std::shared_ptr<Session> m_session;
    std::string m_sql;
    PostgresSql m_translated;
    std::string m_name;
    std::shared_ptr<PGresult> m_columns;
    std::uint64_t m_generation = 0;
    std::vector<std::optional<std::string>> m_values;
    Result m_result;
    int m_row = 0;
    bool m_done = false;
    int m_changes = 0;
};

class PostgresConnection final : public ConnectionEngine {
public:
    explicit PostgresConnection(const std::string& address) : m_session(std::make_shared<Session>()) {
        m_session->shown = ShownAddress(address);
        // The address comes last, so that what it sets wins over these defaults.
        const char* keys[] = {"connect_timeout", "fallback_application_name", "dbname", nullptr};
        const char* values[] = {"10", "smsvexlor", address.c_str(), nullptr};
        m_session->conn = PQconnectdbParams(keys, values, 1);
        if (m_session->conn == nullptr)
            throw StoreError("out of memory connecting to the database server", SQLITE_NOMEM);
        if (PQstatus(m_session->conn) != CONNECTION_OK)
            m_session->FailConnection("cannot connect to the database server");
        m_session->SetUp();
    }

    std::unique_ptr<StatementEngine> Prepare(std::string_view sql) override {
        return std::make_unique<PostgresStatement>(m_session, sql);
    }
    std::int64_t LastInsertId() override {
        if (!m_session->inserted)
            return 0;
        PostgresStatement last(m_session, "SELECT lastval()");
        return last.Step() ? last.IntAt(0) : 0;
    }
    bool InTransaction() const override { return m_session->InTransaction(); }
    bool ReadOnly() const override { return m_session->ReadOnly(); }
    void BeginWriting() override {
        m_session->EnsureConnected();
        m_session->Run(kBeginWriting);
    }

private:
    std::shared_ptr<Session> m_session;
};

} // namespace

std::unique_ptr<ConnectionEngine> ConnectPostgres(const std::string& address) {
    return std::make_unique<PostgresConnection>(address);
}

std::string ShownAddress(std::string_view address) {
    std::string shown(address);
    // postgresql://user:secret@host/...
    if (const auto scheme = shown.find("://"); scheme != std::string::npos) {
        const auto at = shown.find('@', scheme + 3);
        const auto slash = shown.find('/', scheme + 3);
        if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
            const auto colon = shown.find(':', scheme + 3);
            if (colon != std::string::npos && colon < at)
                shown.replace(colon + 1, at - colon - 1, "***");
        }
    }
    // password=secret, in a query string or a key=value string
    for (std::size_t at = shown.find("password="); at != std::string::npos;
         at = shown.find("password=", at + 1)) {
        const std::size_t from = at + 9;
        std::size_t to = from;
        while (to < shown.size() && shown[to] != '&' && shown[to] != ' ')
            ++to;
        shown.replace(from, to - from, "***");
    }
    return shown;
}

int CodeForSqlState(std::string_view state) {
    if (state == "53100")
        return SQLITE_FULL;
    if (state == "25006")
        return SQLITE_READONLY;
    if (state == "42501")
        return SQLITE_PERM;
    if (state == "55P03" || state == "40P01" || state == "40001")
        return SQLITE_BUSY;
    if (state == "53200")
        return SQLITE_NOMEM;
    if (state == "57014")
        return SQLITE_INTERRUPT;
    if (state == "54000" || state == "22001")
        return SQLITE_TOOBIG;
    if (state.starts_with("23"))
        return SQLITE_CONSTRAINT;
    if (state.starts_with("08") || state == "57P01" || state == "57P02" || state == "57P03")
        return StoreError::kServerUnavailable;
    return SQLITE_ERROR;
}

} // namespace vexlor::engine
