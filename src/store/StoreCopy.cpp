#include "store/StoreCopy.h"

#include "store/BulkInsert.h"
#include "store/StoreError.h"
#include "store/TextCase.h"
#include "store/Transaction.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

namespace vexlor {
namespace {

struct Column {
    std::string name;
    bool integer = false; // in the target
};

std::vector<std::pair<std::string, std::string>> ColumnsOf(Database& db, const std::string& table) {
    std::vector<std::pair<std::string, std::string>> columns;
    auto info = db.Prepare("PRAGMA table_info(\"" + table + "\")");
    while (info.Step())
        columns.emplace_back(info.Text("name"), UpperCase(info.Text("type")));
    return columns;
}

std::int64_t Count(Database& db, const std::string& sql) {
    auto count = db.Prepare(sql);
    return count.Step() ? count.IntAt(0) : 0;
}

std::string LowerAscii(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// A boolean a legacy writer left as a word goes to a number column as its number.
std::string ForInteger(std::string_view text) {
    const std::string upper = UpperCase(text);
    if (upper == "TRUE")
        return "1";
    if (upper == "FALSE")
        return "0";
    return std::string(text);
}

} // namespace

StoreCopyResult CopyStore(Database& from, Database& to, const StoreCopyProgress& progress) {
    StoreCopyResult result;
    from.Execute("BEGIN");
    struct Plan {
        std::string table;
        std::vector<Column> columns;
        std::int64_t rows = 0;
    };
    std::vector<Plan> plans;
    std::int64_t total = 0;
    try {
        std::vector<std::string> tables;
        auto names =
            from.Prepare("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite%' "
                         "ORDER BY name");
        while (names.Step())
            tables.push_back(names.Text("name"));
        for (const std::string& table : tables) {
            std::map<std::string, bool> target; // upper-case name: a number column
            for (const auto& [name, type] : ColumnsOf(to, table))
                target[UpperCase(name)] = type.find("INT") != std::string::npos;
            if (target.empty()) {
                result.skipped.push_back(table);
                continue;
            }
            Plan plan{table, {}, 0};
            for (const auto& [name, type] : ColumnsOf(from, table))
                if (const auto found = target.find(UpperCase(name)); found != target.end())
                    plan.columns.push_back({name, found->second});
            plan.rows = Count(from, "SELECT count(*) FROM " + Quoted(table));
            total += plan.rows;
            plans.push_back(std::move(plan));
        }

        Transaction transaction(to);
        for (const Plan& plan : plans)
            if (const std::int64_t rows = Count(to, "SELECT count(*) FROM " + plan.table); rows > 0)
                throw StoreCopyTargetNotEmpty(plan.table, rows);
        std::int64_t done = 0;
        for (const Plan& plan : plans) {
            std::string select;
            std::vector<std::string> names;
            for (const Column& column : plan.columns) {
                select += (select.empty() ? "" : ", ") + Quoted(column.name);
                names.push_back(column.name);
            }
            BulkInsert insert(to, plan.table, names);
            auto rows = from.Prepare("SELECT " + select + " FROM " + Quoted(plan.table) + " ORDER BY rowid");
            std::vector<std::optional<std::string>> row(plan.columns.size());
            while (rows.Step()) {
                for (std::size_t i = 0; i < plan.columns.size(); ++i) {
                    const int index = static_cast<int>(i);
                    if (rows.IsNullAt(index))
                        row[i].reset();
                    else if (plan.columns[i].integer)
                        row[i] = ForInteger(rows.TextViewAt(index));
                    else
                        row[i] = std::string(rows.TextViewAt(index));
                }
                insert.Add(row);
                if (++done % 10000 == 0 && progress)
                    progress(done, total, plan.table);
            }
            insert.Finish();
            result.tables.push_back(plan.table);
            result.rows += plan.rows;
        }
        // The counters of given IDs: past the highest ID the source ever gave (its sqlite_sequence keeps
        // those of deleted rows too).
        if (to.Kind() == Database::Engine::Postgres) {
            for (const Plan& plan : plans) {
                auto identity = to.Prepare("SELECT column_name::text FROM information_schema.columns WHERE "
                                           "table_schema = current_schema() AND table_name = :prmStr AND "
                                           "is_identity = 'YES'",
                                           {Binding::Text("prmStr", LowerAscii(plan.table))});
                if (!identity.Step())
                    continue;
                const std::string column = identity.TextAt(0);
                std::int64_t last = Count(to, "SELECT coalesce(max(" + column + "), 0) FROM " + plan.table);
                if (Count(from, "SELECT count(*) FROM sqlite_master WHERE name='sqlite_sequence'") > 0) {
                    auto seq = from.Prepare("SELECT seq FROM sqlite_sequence WHERE name=:prmStr",
                                            {Binding::Text("prmStr", plan.table)});
                    if (seq.Step())
                        last = std::max(last, seq.IntAt(0));
                }
                if (last > 0)
                    to.Prepare("SELECT setval(pg_get_serial_sequence(:prmStr, :prmStr2), :prmInt)",
                               {Binding::Text("prmStr", LowerAscii(plan.table)),
                                Binding::Text("prmStr2", column), Binding::Int("prmInt", last)})
                        .Execute();
            }
        }
        if (progress)
            progress(done, total, {});
        transaction.Commit();
        // The server plans its queries by statistics a bulk load leaves empty until autovacuum comes.
        if (to.Kind() == Database::Engine::Postgres) {
            try {
                for (const Plan& plan : plans)
                    to.Execute("ANALYZE " + plan.table);
            } catch (const StoreError&) { // the copy stands; autovacuum gathers them later
            }
        }
    } catch (...) {
        try {
            from.Execute("ROLLBACK");
        } catch (...) { // the read transaction ends with the connection
        }
        throw;
    }
    from.Execute("COMMIT");
    return result;
}

} // namespace vexlor
