#pragma once

#include "store/Database.h"
#include "store/StoreLocation.h"
#include "support/TempDir.h"

#include <atomic>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <unistd.h>

namespace vexlor::test {

// The engines a store test runs on.
enum class Engine { Sqlite, Postgres };

inline const char* EngineName(Engine engine) {
    return engine == Engine::Sqlite ? "SQLite" : "PostgreSQL";
}

// The engine in CTest's lines ("GetParam() = SQLite" rather than a byte dump).
inline void PrintTo(Engine engine, std::ostream* out) {
    *out << EngineName(engine);
}

// For INSTANTIATE_TEST_SUITE_P: the engine in the test's name.
struct EngineNamer {
    template <class Info> std::string operator()(const Info& info) const { return EngineName(info.param); }
};

// The test server's address (scripts/test.sh starts one and sets the variable).
inline std::optional<std::string> TestServer() {
    const char* address = std::getenv("SMSVEXLOR_TEST_POSTGRESQL");
    if (address == nullptr || *address == '\0')
        return std::nullopt;
    return std::string(address);
}

inline constexpr const char* kNoTestServer =
    "SMSVEXLOR_TEST_POSTGRESQL is not set, so there is no PostgreSQL server to test on (scripts/test.sh "
    "starts one and sets it)";

// A schema of its own on the test server, dropped with everything in it at the end: tests running at the
// same time never see each other's tables. Address() connects with it as the current schema.
class ServerSchema {
public:
    explicit ServerSchema(std::string server) : m_server(std::move(server)) {
        static std::atomic<unsigned> counter{0};
        std::random_device random;
        m_name = "test_" + std::to_string(getpid()) + "_" + std::to_string(++counter) + "_" +
                 std::to_string(random() % 100000);
        Database::Connect(m_server).Execute("CREATE SCHEMA " + m_name);
    }
    ~ServerSchema() {
        try {
            Database::Connect(m_server).Execute("DROP SCHEMA " + m_name + " CASCADE");
        } catch (...) { // the server is gone already; it takes the schema with it
        }
    }
    ServerSchema(const ServerSchema&) = delete;
    ServerSchema& operator=(const ServerSchema&) = delete;

    std::string Address() const {
        return m_server + (m_server.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" +
               m_name;
    }
    const std::string& Name() const { return m_name; }

private:
    std::string m_server;
    std::string m_name;
};

// A database of its own on the test server, dropped at the end, for tests of what the server keeps per
// database (the instance slots).
class ServerDatabase {
public:
    explicit ServerDatabase(std::string server) : m_server(std::move(server)) {
        static std::atomic<unsigned> counter{0};
        std::random_device random;
        m_name = "test_" + std::to_string(getpid()) + "_" + std::to_string(++counter) + "_" +
                 std::to_string(random() % 100000);
        Database::Connect(m_server).Execute("CREATE DATABASE " + m_name);
    }
    ~ServerDatabase() {
        try {
            Database::Connect(m_server).Execute("DROP DATABASE " + m_name + " WITH (FORCE)");
        } catch (...) { // the server is gone already
        }
    }
    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;

    // The test server's address with this database in place of its own.
    std::string Address() const {
        const auto slash = m_server.find('/', m_server.find("://") + 3);
        const auto query = m_server.find('?');
        return m_server.substr(0, slash + 1) + m_name +
               (query == std::string::npos ? "" : m_server.substr(query));
    }

private:
    std::string m_server;
    std::string m_name;
};

// An empty database of the engine for one test: SQLite in memory, or a schema of its own on the test
// server. Skip the test (GTEST_SKIP() << kNoTestServer) when Available() is false.
class TestDatabase {
public:
    explicit TestDatabase(Engine engine) : m_engine(engine) {
        if (engine == Engine::Postgres && TestServer())
            m_schema.emplace(*TestServer());
    }
    bool Available() const { return m_engine == Engine::Sqlite || m_schema.has_value(); }
    // A connection without the program's tables.
    Database Open() const { return m_schema ? Database::Connect(m_schema->Address()) : Database(":memory:"); }
    // The program's database with its tables, as OpenStore makes it: a file in a folder of the test for
    // SQLite, so that every call opens the same database.
    Database OpenProgramStore() const {
        return m_schema ? OpenServerStore(m_schema->Address())
                        : OpenStore(m_folder / "Local Tables" / "test.sqlite3");
    }
    // The address a server connection takes; empty for SQLite.
    std::string Address() const { return m_schema ? m_schema->Address() : std::string(); }

private:
    Engine m_engine;
    std::optional<ServerSchema> m_schema;
    TempDir m_folder;
};

} // namespace vexlor::test
