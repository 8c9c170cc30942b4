#pragma once

#include "store/Database.h"

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace vexlor {

// Expands the placeholders "[№1]", "[№2]", ... of a message template with a number's values: for
// k = 1, 2, ... in turn, every occurrence of "[№k]" in the text built so far is replaced by value k
// (exact match). A value that brings in the placeholder of a later column is replaced again when that
// column comes; placeholders beyond the values, and any other bracketed text, stay as written.
std::string ExpandTemplate(const std::string& tmpl, std::span<const std::string> values);

// The values of every number of one list, read once per mailing run with
// "select b.* from NumberList a inner join UserValues b on a.ID=b.NumberID where a.ListId=:prmInt
// order by b.id": per number its UserValues rows in ID order, which is its user columns in order.
class TemplateValues {
public:
    TemplateValues(Database& db, std::int64_t listId);

    // The values of number `numberId` (its NumberList ID); none for a number the query did not have.
    std::span<const std::string> ValuesOf(std::int64_t numberId) const;

    // The message text for number `numberId`.
    std::string ExpandTemplate(const std::string& tmpl, std::int64_t numberId) const {
        return vexlor::ExpandTemplate(tmpl, ValuesOf(numberId));
    }

private:
    std::vector<std::string> m_values;
    // Where each number's run of rows starts in m_values, and how long it is (its first run, as the
    // query gives them).
    std::unordered_map<std::int64_t, std::pair<std::size_t, std::size_t>> m_runs;
};

} // namespace vexlor
