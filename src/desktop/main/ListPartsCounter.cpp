/*
 * Runs one count at a time on a worker thread and brings the result back to the interface thread.
 * Count stops and joins the previous worker, then starts one with its own copy of the data.
 */
#include "desktop/main/ListPartsCounter.h"

#include "desktop/app/Application.h"
#include "desktop/app/UiThread.h"
#include "desktop/main/MessageSize.h"

namespace vexlor::desktop {

ListPartsCounter::ListPartsCounter(QObject* parent) : QObject(parent) {}

ListPartsCounter::~ListPartsCounter() {
    StopWorker();
}

void ListPartsCounter::StopWorker() {
    if (m_cancel)
        m_cancel->store(true);
    // It checks the flag at every row and never waits for this thread: the join is short.
    if (m_worker.joinable())
        m_worker.join();
    m_cancel.reset();
}

void ListPartsCounter::Count(NumberGrid grid, std::string tmpl) {
    StopWorker();
    // Joining does not take back a result already queued. If count 1 has posted its result when
    // count 2 starts, that result still arrives but carries 1 against 2 and is dropped.
    const unsigned generation = ++m_generation;
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    m_counting = true;
    m_worker =
        std::thread([this, generation, cancel = m_cancel, grid = std::move(grid), tmpl = std::move(tmpl)] {
            std::optional<int> most;
            std::exception_ptr error;
            try {
                most = MostPartsOfList(grid, tmpl, *cancel);
                if (!most)
                    return;
            } catch (...) {
                // An exception leaving a thread's function would end the program, so it is carried
                // over and reported on the interface thread.
                error = std::current_exception();
            }
            // Back on the interface thread; dropped when the counter has gone, ignored when replaced.
            QueueOn(this, [this, generation, parts = most.value_or(0), error] {
                if (generation != m_generation)
                    return;
                m_counting = false;
                if (error) {
                    try {
                        std::rethrow_exception(error);
                    } catch (...) {
                        Application::ReportCurrentException();
                    }
                    return;
                }
                emit counted(parts);
            });
        });
}

} // namespace vexlor::desktop
