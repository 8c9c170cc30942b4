#include "desktop/journals/JournalPaging.h"

#include "journals/JournalQuery.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace vexlor::desktop {

SendPageSource::SendPageSource(Database& db, const SendLogFilter& filter)
    : m_db(db), m_view(db, filter), m_where(BuildSendWhere(filter)) {}

std::int64_t SendPageSource::KeyBefore(std::int64_t first, std::int64_t count) {
    if (first <= 0)
        return std::numeric_limits<std::int64_t>::min();
    if (const auto known = m_keyBefore.find(first); known != m_keyBefore.end())
        return known->second;
    // The ID of the row at position first - 1, counted from whichever end of the view is nearer.
    const bool fromEnd = first > count / 2;
    Statement query = m_db.Prepare("select ID from numberlog\n" + WhereClause(m_where) + "\norder by ID" +
                                   (fromEnd ? " desc" : "") + "\nlimit 1 offset :prmInt");
    BindWhere(query, m_where);
    query.BindInt("prmInt", fromEnd ? count - first : first - 1);
    const std::int64_t key = query.Step() ? query.IntAt(0) : std::numeric_limits<std::int64_t>::max();
    m_keyBefore[first] = key;
    return key;
}

std::vector<SendLogRow> SendPageSource::Page(std::int64_t first, int size, std::int64_t count) {
    std::vector<SendLogRow> rows = m_view.Rows(KeyBefore(first, count), size);
    if (!rows.empty())
        m_keyBefore[first + static_cast<std::int64_t>(rows.size())] = rows.back().ID;
    return rows;
}

std::vector<ReceivedLogRow> ReceivedPageSource::Page(std::int64_t first, int size, std::int64_t count) {
    // The nearest position at or before `first` whose preceding key is known (position 0 always is).
    auto known = std::prev(m_keyBefore.upper_bound(first));
    // Far from it, the key is looked up over the index from the nearer end instead of walking the rows.
    constexpr std::int64_t kJumpDistance = 1000;
    if (first - known->first > kJumpDistance) {
        const std::optional<std::int64_t> before = m_view.KeyAt(first - 1, count);
        if (!before)
            return {};
        known = m_keyBefore.insert_or_assign(first, before).first;
    }
    std::int64_t position = known->first;
    std::optional<std::int64_t> key = known->second;
    constexpr int kWalkStep = 5000;
    while (position < first) {
        const int step = static_cast<int>(std::min<std::int64_t>(kWalkStep, first - position));
        const std::vector<ReceivedLogRow> skipped = m_view.Rows(key, step);
        if (skipped.empty())
            return {};
        position += static_cast<std::int64_t>(skipped.size());
        key = skipped.back().Hash;
        m_keyBefore[position] = key;
        if (static_cast<int>(skipped.size()) < step)
            return {};
    }
    std::vector<ReceivedLogRow> rows = m_view.Rows(key, size);
    if (!rows.empty())
        m_keyBefore[first + static_cast<std::int64_t>(rows.size())] = rows.back().Hash;
    return rows;
}

} // namespace vexlor::desktop
