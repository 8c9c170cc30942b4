/*
 * Fills message templates with the stored values of a list's numbers. One query loads the values
 * of the whole list into a single vector, and a map keeps the start and length of each number's
 * run there, so a lookup needs no further query. A lookup hands out a view into that vector, which
 * must not outlive the TemplateValues object.
 */
#include "mailing/TemplateExpansion.h"

namespace vexlor {

std::string ExpandTemplate(const std::string& tmpl, std::span<const std::string> values) {
    std::string text = tmpl;
    for (std::size_t k = 0; k < values.size(); ++k) {
        const std::string placeholder = "[№" + std::to_string(k + 1) + "]";
        const std::string& value = values[k];
        std::size_t at = 0;
        while ((at = text.find(placeholder, at)) != std::string::npos) {
            text.replace(at, placeholder.size(), value);
            // Skips the inserted value, so a first value that itself contains "[№1]" is not
            // replaced again and the loop ends.
            at += value.size();
        }
    }
    return text;
}

TemplateValues::TemplateValues(Database& db, std::int64_t listId) {
    auto select = db.Prepare("select b.* from NumberList a inner join UserValues b on a.ID=b.NumberID "
                             "where a.ListId=:prmInt order by b.id",
                             {Binding::Int("prmInt", listId)});
    const int numberIdColumn = select.ColumnIndex("NumberID");
    const int valColumn = select.ColumnIndex("Val");
    std::int64_t runNumber = 0;
    bool inRun = false;
    while (select.Step()) {
        const std::int64_t numberId = select.IntAt(numberIdColumn);
        if (!inRun || numberId != runNumber) {
            runNumber = numberId;
            inRun = true;
            // Only a number's first run counts, as the walk from its first row stops at another number.
            m_runs.try_emplace(numberId, m_values.size(), 0);
        }
        auto& run = m_runs[numberId];
        // True only while the number's rows have been adjacent. For rows of numbers 7, 7, 9, 7 the
        // last one finds 0 + 2 against a size of 3, so its value is stored but stays outside the
        // run.
        if (run.first + run.second == m_values.size())
            ++run.second;
        m_values.push_back(select.TextAt(valColumn));
    }
}

std::span<const std::string> TemplateValues::ValuesOf(std::int64_t numberId) const {
    const auto found = m_runs.find(numberId);
    if (found == m_runs.end())
        return {};
    return std::span<const std::string>(m_values).subspan(found->second.first, found->second.second);
}

} // namespace vexlor
