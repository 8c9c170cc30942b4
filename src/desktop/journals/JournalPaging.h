#pragma once

#include "journals/ReceivedLogView.h"
#include "journals/SendLogView.h"
#include "store/Database.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vexlor::desktop {

// Where the journal grids get their rows from: the count of the view and any run of rows by position, so
// that a grid over a million records fetches only what scrolls into sight.
template <class Row> class JournalPageSource {
public:
    virtual ~JournalPageSource() = default;
    virtual std::string QueryText() const = 0;
    virtual std::int64_t Count() = 0;
    // Up to `size` rows from position `first` of a view of `count` rows.
    virtual std::vector<Row> Page(std::int64_t first, int size, std::int64_t count) = 0;
};

// The send journal pages by key: a page that follows a page already read starts after its last ID; a
// jump finds its first ID by counting from the nearer end of the view, so the last page costs as little
// as the first.
class SendPageSource : public JournalPageSource<SendLogRow> {
public:
    SendPageSource(Database& db, const SendLogFilter& filter);
    std::string QueryText() const override { return m_view.QueryText(); }
    std::int64_t Count() override { return m_view.Count(); }
    std::vector<SendLogRow> Page(std::int64_t first, int size, std::int64_t count) override;

private:
    std::int64_t KeyBefore(std::int64_t first, std::int64_t count);

    Database& m_db;
    SendLogView m_view;
    SqlWhere m_where;
    std::map<std::int64_t, std::int64_t> m_keyBefore; // position of a row -> ID of the row before it
};

// The received journal pages by key too: a page that follows one already read starts after its last
// row; a short jump walks forward from the nearest position whose key is known, remembering keys on the
// way, and a long one finds its key by counting from the nearer end of the view.
class ReceivedPageSource : public JournalPageSource<ReceivedLogRow> {
public:
    ReceivedPageSource(Database& db, const ReceivedLogFilter& filter) : m_view(db, filter) {}
    std::string QueryText() const override { return m_view.QueryText(); }
    std::int64_t Count() override { return m_view.Count(); }
    std::vector<ReceivedLogRow> Page(std::int64_t first, int size, std::int64_t count) override;

private:
    ReceivedLogView m_view;
    std::map<std::int64_t, std::optional<std::int64_t>> m_keyBefore{{0, std::nullopt}};
};

} // namespace vexlor::desktop
