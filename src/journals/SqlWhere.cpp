/*
 * Turns the settings of a journal filter into a SQL condition with named parameters. The methods
 * of WhereBuilder that take a filter value skip it when unset; otherwise they append one
 * condition, while BindText and BindTime store the value and hand back its placeholder. Build
 * joins the conditions, and WhereClause puts the keyword in front.
 */
#include "journals/SqlWhere.h"

#include <cmath>

namespace vexlor {
namespace {

// The first parameter takes the bare prefix and later ones add their number: "prmStr", "prmStr2",
// "prmStr3".
std::string ParamName(const char* prefix, int index) {
    return index == 1 ? std::string(prefix) : prefix + std::to_string(index);
}

// The filter dialogs work in whole seconds; a fraction must not shift a bound.
TDateTime WholeSecond(TDateTime value) {
    DateTimeParts parts = DecodeDateTime(value);
    parts.millisecond = 0;
    return EncodeDateTime(parts);
}

} // namespace

bool IsBlank(const std::string& text) {
    // The cast keeps bytes above 127, as in Cyrillic text, from turning negative where char is
    // signed and passing for blanks.
    for (const char c : text)
        if (static_cast<unsigned char>(c) > ' ')
            return false;
    return true;
}

bool IsTimeSet(TDateTime value) {
    return std::trunc(value) != 0;
}

std::string WhereBuilder::BindText(const std::string& value) {
    const std::string name = ParamName("prmStr", ++m_textCount);
    m_params.push_back({name, value});
    return ":" + name;
}

std::string WhereBuilder::BindTime(TDateTime value) {
    const std::string name = ParamName("prmDT", ++m_timeCount);
    m_params.push_back({name, value});
    return ":" + name;
}

void WhereBuilder::TextMatch(const std::string& column, const std::string& value, bool likeAlways) {
    if (IsBlank(value))
        return;
    const bool like = likeAlways || value.find_first_of("%_") != std::string::npos;
    m_conditions.push_back(column + (like ? " like " : "=") + BindText(value));
}

void WhereBuilder::OneOf(const std::string& column, const std::vector<std::string>& values) {
    if (values.empty())
        return;
    if (values.size() == 1) {
        m_conditions.push_back(column + "=" + BindText(values.front()));
        return;
    }
    std::string list;
    for (const auto& value : values)
        list += (list.empty() ? "" : ", ") + BindText(value);
    m_conditions.push_back(column + " in (" + list + ")");
}

void WhereBuilder::NotBefore(const std::string& column, TDateTime from) {
    if (IsTimeSet(from))
        m_conditions.push_back(column + ">=" + BindTime(WholeSecond(from)));
}

// For a bound of 10:00:05.700 the second is added first and the fraction cut afterwards, giving
// column < 10:00:06, so a row at 10:00:05.900 still matches.
void WhereBuilder::NotAfter(const std::string& column, TDateTime to) {
    if (IsTimeSet(to))
        m_conditions.push_back(column + "<" + BindTime(WholeSecond(AddMinutes(to, 1.0 / 60.0))));
}

// The text is joined without parentheses, so a condition with "or" in it must bring its own.
void WhereBuilder::Fixed(const std::string& condition) {
    m_conditions.push_back(condition);
}

SqlWhere WhereBuilder::Build() const {
    SqlWhere where;
    for (const auto& condition : m_conditions)
        where.text += (where.text.empty() ? "" : " and ") + condition;
    where.params = m_params;
    return where;
}

std::string WhereClause(const SqlWhere& where, const std::string& extra) {
    if (where.empty())
        return extra.empty() ? std::string() : "where " + extra;
    return "where " + where.text + (extra.empty() ? "" : " and " + extra);
}

} // namespace vexlor
