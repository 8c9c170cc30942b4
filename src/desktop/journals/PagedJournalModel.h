#pragma once

#include "desktop/app/UiThread.h"
#include "desktop/journals/JournalPaging.h"
#include "store/StoreError.h"
#include "store/StoreLocation.h"

#include <QAbstractTableModel>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <vector>

namespace vexlor::desktop {

// A column of a journal grid: title and width in pixels (0: the grid's default width).
struct JournalColumn {
    const char* title;
    int width;
};

// What a journal window asks of its grid's model, whatever the rows: the columns with their centred
// titles, the count and the closing of the view.
class JournalModel : public QAbstractTableModel {
public:
    JournalModel(std::span<const JournalColumn> columns, QObject* parent)
        : QAbstractTableModel(parent), m_columns(columns) {}

    std::span<const JournalColumn> Columns() const { return m_columns; }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Told once per opening: the count of the view, or the failure of its query: the line for the user
    // (a database error in the user's words) and, for the exception log, the error's own text, CR and
    // the query text.
    std::function<void(std::int64_t count)> onOpened;
    std::function<void(const std::string& shown, const std::string& detail)> onFailed;
    // Told whenever rows arrive, with the first and last of them.
    std::function<void(int first, int last)> onRowsArrived;

    // Forgets the rows (the query was closed); opening reads them again.
    virtual void Close() = 0;
    // Whether the count of the view is known.
    virtual bool IsOpened() const = 0;
    virtual std::int64_t Count() const = 0;

private:
    const std::span<const JournalColumn> m_columns;
};

// A read-only table model over a journal view that never holds the whole view: it learns the count from
// one query and fetches pages of rows as the grid asks for them. The queries run on a thread of its own
// with its own connection, so the grid never waits on the database: a row that is not read yet shows
// empty for the moment it takes, and the newest request is served first when the operator drags the
// scroll bar across thousands of pages.
template <class Row> class PagedJournalModel : public JournalModel {
public:
    using Source = JournalPageSource<Row>;
    using SourceFactory = std::function<std::unique_ptr<Source>(Database&)>;
    // The texts of a row's cells, made on the reading thread when its page arrives, so that painting a
    // screen of rows costs no formatting.
    using Presenter = std::vector<QString> (*)(const Row&);

    static constexpr int kPageSize = 100;
    static constexpr std::size_t kCachedPages = 64;
    static constexpr std::size_t kQueuedRequests = 8;

    PagedJournalModel(std::span<const JournalColumn> columns, Presenter presenter, QObject* parent)
        : JournalModel(columns, parent), m_presenter(presenter) {
        m_worker = std::thread([this] { Work(); });
    }
    ~PagedJournalModel() override {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
            m_latestGeneration = ~0u;
        }
        m_wake.notify_all();
        m_worker.join();
    }

    // Runs the view's query again: the grid empties until its count and first page are read.
    void Open(SourceFactory factory) {
        beginResetModel();
        ++m_generation;
        m_count = 0;
        m_pages.clear();
        m_pending.clear();
        m_pending.insert(0);
        m_opened = false;
        endResetModel();
        {
            std::lock_guard lock(m_mutex);
            m_factory = std::move(factory);
            m_jobGeneration = m_generation;
            m_latestGeneration = m_generation;
            m_openWanted = true;
            m_wanted.clear();
        }
        m_wake.notify_all();
    }
    void Close() override {
        beginResetModel();
        ++m_generation;
        m_count = 0;
        m_pages.clear();
        m_pending.clear();
        m_opened = false;
        endResetModel();
        std::lock_guard lock(m_mutex);
        m_jobGeneration = m_generation;
        m_latestGeneration = m_generation;
        m_openWanted = false;
        m_factory = nullptr;
        m_wanted.clear();
    }

    bool IsOpened() const override { return m_opened; }
    std::int64_t Count() const override { return m_count; }
    // The row at a position when it has been read, else null (and it is asked for).
    const Row* RowAt(int row) const {
        if (row < 0 || row >= m_count)
            return nullptr;
        const int page = row / kPageSize;
        const auto found = m_pages.find(page);
        if (found == m_pages.end()) {
            const_cast<PagedJournalModel*>(this)->Request(page);
            return nullptr;
        }
        const std::size_t index = static_cast<std::size_t>(row % kPageSize);
        return index < found->second.rows.size() ? &found->second.rows[index] : nullptr;
    }
    bool IsRowLoaded(int row) const {
        const auto found = m_pages.find(row / kPageSize);
        return found != m_pages.end() &&
               static_cast<std::size_t>(row % kPageSize) < found->second.rows.size();
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_count);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() ||
            (role != Qt::DisplayRole && role != Qt::BackgroundRole && role != Qt::ForegroundRole))
            return {};
        const Row* row = RowAt(index.row());
        if (!row)
            return {};
        if (role == Qt::DisplayRole) {
            const Page& page = m_pages.find(index.row() / kPageSize)->second;
            const std::vector<QString>& texts = page.texts[static_cast<std::size_t>(index.row() % kPageSize)];
            return static_cast<std::size_t>(index.column()) < texts.size()
                       ? QVariant(texts[static_cast<std::size_t>(index.column())])
                       : QVariant();
        }
        return Cell(*row, index.column(), role);
    }

protected:
    // The colours of a cell (background and foreground roles).
    virtual QVariant Cell(const Row& row, int column, int role) const = 0;

private:
    struct Page {
        std::vector<Row> rows;
        std::vector<std::vector<QString>> texts;
    };
    Page Present(std::vector<Row> rows) const {
        Page page;
        page.texts.reserve(rows.size());
        for (const Row& row : rows)
            page.texts.push_back(m_presenter(row));
        page.rows = std::move(rows);
        return page;
    }

    struct Job {
        bool open = false;
        int page = 0;
        unsigned generation = 0;
        SourceFactory factory;
    };

    void Request(int page) {
        if (!m_pending.insert(page).second)
            return;
        {
            std::lock_guard lock(m_mutex);
            m_wanted.push_front(page);
            // Requests that waited behind newer ones are for rows that have scrolled out of sight.
            while (m_wanted.size() > kQueuedRequests) {
                m_pending.erase(m_wanted.back());
                m_wanted.pop_back();
            }
        }
        m_wake.notify_all();
    }

    void Arrived(unsigned generation, int page, Page rows) {
        if (generation != m_generation)
            return;
        m_pending.erase(page);
        if (m_pages.size() >= kCachedPages) {
            // Keep the pages nearest to the one that came in.
            auto farthest = m_pages.begin();
            for (auto it = m_pages.begin(); it != m_pages.end(); ++it)
                if (std::abs(it->first - page) > std::abs(farthest->first - page))
                    farthest = it;
            m_pages.erase(farthest);
        }
        const int first = page * kPageSize;
        const int last = first + static_cast<int>(rows.rows.size()) - 1;
        m_pages[page] = std::move(rows);
        if (last >= first) {
            emit dataChanged(index(first, 0), index(last, columnCount() - 1));
            if (onRowsArrived)
                onRowsArrived(first, last);
        }
    }

    void FirstPage(unsigned generation, Page page) {
        if (generation != m_generation || m_opened)
            return;
        beginResetModel();
        m_count = static_cast<std::int64_t>(page.rows.size());
        m_pending.clear();
        if (!page.rows.empty())
            m_pages[0] = std::move(page);
        endResetModel();
    }

    // The count comes as a reset, not an insertion of rows: the grid's row header makes a million
    // sections for a reset in about half the time it takes to insert them, and the window waits for
    // it. The pages read stay; the window moves to the first row when told the count.
    void Opened(unsigned generation, std::int64_t count) {
        if (generation != m_generation)
            return;
        // Already set during the reset, so that the window can tell it from the resets of a new view.
        m_opened = true;
        if (count != m_count) {
            beginResetModel();
            // Rows went between the first page and the count: read them again.
            if (count < m_count) {
                m_pages.clear();
                m_pending.clear();
            }
            m_count = count;
            endResetModel();
        }
        if (onOpened)
            onOpened(count);
    }

    void Failed(unsigned generation, const std::string& shown, const std::string& detail) {
        if (generation != m_generation)
            return;
        m_pending.clear();
        if (onFailed)
            onFailed(shown, detail);
    }

    // The reading thread: opens the store once, makes the view's source for each opening and serves the
    // newest page request first.
    void Work() {
        std::unique_ptr<Database> db;
        std::unique_ptr<Source> source;
        unsigned sourceGeneration = 0;
        std::int64_t count = 0;
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stop || m_openWanted || !m_wanted.empty(); });
                if (m_stop)
                    return;
                job.generation = m_jobGeneration;
                m_runningGeneration = m_jobGeneration;
                if (m_openWanted) {
                    job.open = true;
                    job.factory = m_factory;
                    m_openWanted = false;
                } else {
                    job.page = m_wanted.front();
                    m_wanted.pop_front();
                }
            }
            std::string query;
            try {
                if (job.open) {
                    source.reset();
                    if (!db)
                        db = std::make_unique<Database>(OpenStore());
                    // A query of a view that was closed or opened anew meanwhile stops at once: its rows
                    // would be thrown away, and the window must not wait for it when it closes.
                    sqlite3_progress_handler(db->Handle(), 1000, &PagedJournalModel::StopWhenStale, this);
                    source = job.factory(*db);
                    sourceGeneration = job.generation;
                    query = source->QueryText();
                    // The first rows go to the grid before the count, which on a big journal takes longer.
                    Page rows = Present(source->Page(0, kPageSize, 0));
                    Post([this, g = job.generation, rows = std::move(rows)]() mutable {
                        FirstPage(g, std::move(rows));
                    });
                    count = source->Count();
                    Post([this, g = job.generation, count] { Opened(g, count); });
                } else if (source && sourceGeneration == job.generation) {
                    query = source->QueryText();
                    Page rows = Present(
                        source->Page(static_cast<std::int64_t>(job.page) * kPageSize, kPageSize, count));
                    Post([this, g = job.generation, p = job.page, rows = std::move(rows)]() mutable {
                        Arrived(g, p, std::move(rows));
                    });
                }
            } catch (const StoreError& error) {
                Post([this, g = job.generation, shown = StoreErrorText(error),
                      detail = std::string(error.what()) + "\r" + query] { Failed(g, shown, detail); });
            } catch (const std::exception& error) {
                Post([this, g = job.generation, e = std::string(error.what()), query] {
                    Failed(g, e, e + "\r" + query);
                });
            }
        }
    }

    static int StopWhenStale(void* self) {
        auto* model = static_cast<PagedJournalModel*>(self);
        return model->m_latestGeneration.load() != model->m_runningGeneration.load() ? 1 : 0;
    }

    template <class F> void Post(F&& f) { QueueOn(this, std::forward<F>(f)); }

    // State of the user-interface thread.
    unsigned m_generation = 0;
    std::int64_t m_count = 0;
    bool m_opened = false;
    const Presenter m_presenter;
    std::map<int, Page> m_pages;
    std::set<int> m_pending;

    // Shared with the reading thread under the mutex.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_openWanted = false;
    unsigned m_jobGeneration = 0;
    std::atomic<unsigned> m_latestGeneration{0};
    std::atomic<unsigned> m_runningGeneration{0};
    SourceFactory m_factory;
    std::deque<int> m_wanted;
    std::thread m_worker;
};

} // namespace vexlor::desktop
