#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vexlor {

// The program's SQL, written once for both engines, in the form PostgreSQL takes. Every difference of
// the two dialects the program meets is one named rule here:
// - parameters: ":prmStr" becomes "$1", the same name the same number;
// - booleans: stored as the integers 0 and 1 in both engines, so the words TRUE and FALSE become 1 and 0
//   (SQLite reads them so itself);
// - letter case: upper(...) becomes pg_temp.vexlor_upper(...), the function the connection defines
//   from TextCase (see UpperFunctionDefinition), so that both engines fold the same Latin and Cyrillic
//   letters whatever the server's locale;
// - LIKE: PostgreSQL takes a backslash in a pattern as an escape, SQLite does not; "LIKE x" (x a
//   parameter or a literal) gets "ESCAPE ''";
// - quoted names: SQLite matches them without regard to letter case, PostgreSQL keeps the case of a
//   quoted name and folds unquoted ones to lower case, so a quoted name is taken in lower case;
// - table definitions (CREATE TABLE, ALTER TABLE): "INTEGER PRIMARY KEY AUTOINCREMENT" becomes an
//   identity column that also takes given IDs, INTEGER becomes BIGINT, BOOLEAN SMALLINT, and TEXT
//   compares byte by byte (COLLATE "C") as in SQLite, so that date-time text, "yyyy.mm.dd" start
//   times and names sort and compare alike;
// - the catalogue: "sqlite_master" and "PRAGMA table_info(Name)" read PostgreSQL's catalogue of the
//   current schema, where names are in lower case (the names looked for in sqlite_master are taken so).
struct PostgresSql {
    std::string text;
    std::vector<std::string> parameters; // names without the colon; "$n" is parameters[n - 1]
    std::string firstWord;               // upper case: "SELECT", "INSERT", "COMMIT" ...
    bool several = false;                // more than one statement in the text
};

PostgresSql TranslateForPostgres(std::string_view sql);

// CREATE FUNCTION of pg_temp.vexlor_upper for one connection.
std::string UpperFunctionDefinition();

} // namespace vexlor
