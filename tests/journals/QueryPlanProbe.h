#pragma once

#include "store/Database.h"

#include <sqlite3.h>
#include <string>
#include <vector>

namespace vexlor::test {

// Records the SQL of every statement a connection runs, then tells which of them read a table by a full
// scan (EXPLAIN QUERY PLAN says "SCAN <table>") instead of searching an index.
class QueryPlanProbe {
public:
    explicit QueryPlanProbe(Database& db) : m_db(db) {
        sqlite3_trace_v2(m_db.Handle(), SQLITE_TRACE_STMT, &QueryPlanProbe::OnStatement, this);
    }
    ~QueryPlanProbe() { sqlite3_trace_v2(m_db.Handle(), 0, nullptr, nullptr); }
    QueryPlanProbe(const QueryPlanProbe&) = delete;
    QueryPlanProbe& operator=(const QueryPlanProbe&) = delete;

    // "statement -> plan line" for every full scan seen.
    std::vector<std::string> FullScans() {
        sqlite3_trace_v2(m_db.Handle(), 0, nullptr, nullptr);
        std::vector<std::string> scans;
        for (const auto& sql : m_statements) {
            if (sql.rfind("--", 0) == 0)
                continue;
            Statement plan = m_db.Prepare("EXPLAIN QUERY PLAN " + sql);
            while (plan.Step()) {
                const std::string detail = plan.Text("detail");
                // A virtual table such as json_each walks a bound value, and a constant row ("select
                // :prmStr like :prmStr2") reads nothing: neither scans stored rows.
                if (detail.rfind("SCAN ", 0) == 0 && detail.find(" VIRTUAL TABLE") == std::string::npos &&
                    detail != "SCAN CONSTANT ROW")
                    scans.push_back(sql + " -> " + detail);
            }
        }
        return scans;
    }
    std::size_t StatementCount() const { return m_statements.size(); }

private:
    static int OnStatement(unsigned, void* self, void* stmt, void*) {
        auto* probe = static_cast<QueryPlanProbe*>(self);
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
        const std::string text = sql ? sql : "";
        // Transaction control has no plan.
        if (text.rfind("BEGIN", 0) != 0 && text.rfind("COMMIT", 0) != 0 && text.rfind("ROLLBACK", 0) != 0 &&
            text.rfind("SAVEPOINT", 0) != 0 && text.rfind("RELEASE", 0) != 0 && text.rfind("insert", 0) != 0)
            probe->m_statements.push_back(text);
        return 0;
    }

    Database& m_db;
    std::vector<std::string> m_statements;
};

} // namespace vexlor::test
