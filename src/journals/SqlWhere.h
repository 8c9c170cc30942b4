#pragma once

#include "base/DateTime.h"

#include <string>
#include <variant>
#include <vector>

namespace vexlor {

// A value for a named parameter of a journal statement: text, or a date-time bound the way the store
// writes date-time columns.
struct SqlParam {
    std::string name; // without the leading ":"
    std::variant<std::string, TDateTime> value;

    bool operator==(const SqlParam&) const = default;
};

// The condition of a journal view: SQL text with named parameters (":prmStr", ":prmDT2", ...) and the
// values to bind. Operator-typed values are never part of the text.
struct SqlWhere {
    std::string text; // empty when the filter sets nothing
    std::vector<SqlParam> params;

    bool empty() const { return text.empty(); }
};

// True when the text holds nothing but blanks and control characters.
bool IsBlank(const std::string& text);

// A date-time counts as set when its whole-day part is not 0.
bool IsTimeSet(TDateTime value);

// Collects the conditions of a filter in order and joins them with " and ".
class WhereBuilder {
public:
    // Not blank: LIKE when the value holds "%" or "_" (or always when likeAlways), else equality.
    void TextMatch(const std::string& column, const std::string& value, bool likeAlways = false);
    // Not empty: equality for one value, an IN list for several, in list order.
    void OneOf(const std::string& column, const std::vector<std::string>& values);
    // Set: column >= value, to the whole second.
    void NotBefore(const std::string& column, TDateTime from);
    // Set: column < value plus one second, so the bound includes its whole second.
    void NotAfter(const std::string& column, TDateTime to);
    // A condition made of program text only.
    void Fixed(const std::string& condition);

    SqlWhere Build() const;

private:
    std::string BindText(const std::string& value);
    std::string BindTime(TDateTime value);

    std::vector<std::string> m_conditions;
    std::vector<SqlParam> m_params;
    int m_textCount = 0;
    int m_timeCount = 0;
};

// "where <condition>" plus extra conditions joined with " and "; empty when nothing at all is given.
std::string WhereClause(const SqlWhere& where, const std::string& extra = {});

} // namespace vexlor
