#include "desktop/journals/CsvExport.h"

#include "base/AtomicFile.h"
#include "desktop/app/UiThread.h"
#include "journals/CsvWriter.h"
#include "store/StoreLocation.h"

#include <QProgressDialog>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <sqlite3.h>
#include <stdexcept>
#include <streambuf>

namespace vexlor::desktop {
namespace {

// Passes the bytes on to the file and counts the line ends going through.
class LineCountingBuffer : public std::streambuf {
public:
    LineCountingBuffer(std::streambuf* target, std::atomic<std::int64_t>& lines)
        : m_target(target), m_lines(lines) {}

protected:
    // Counts only the bytes the target accepted, so a short write does not inflate the progress.
    std::streamsize xsputn(const char* data, std::streamsize size) override {
        const std::streamsize written = m_target->sputn(data, size);
        m_lines += std::count(data, data + written, '\n');
        return written;
    }
    // No put area is ever set, so single characters arrive here; they go through xsputn to be
    // counted as well.
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }
    int sync() override { return m_target->pubsync(); }

private:
    std::streambuf* m_target;
    std::atomic<std::int64_t>& m_lines;
};

// A result other than 0 makes SQLite interrupt the running statement.
int StopWhenCancelled(void* cancel) {
    return static_cast<std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

} // namespace

CsvExportJob::CsvExportJob(std::filesystem::path file, Write write)
    : m_file(std::move(file)), m_write(std::move(write)) {}

// Cancelling first keeps the join short, and the join must come before the members go, because the
// thread uses them.
CsvExportJob::~CsvExportJob() {
    Cancel();
    Wait();
}

void CsvExportJob::Start(std::function<void()> finished) {
    // Stored before the thread starts, since Run() reads it there without a lock.
    m_finished = std::move(finished);
    m_thread = std::thread([this] { Run(); });
}

void CsvExportJob::Wait() {
    if (m_thread.joinable())
        m_thread.join();
}

void CsvExportJob::Run() {
    try {
        Database db = OpenStore();
        // The query checks this every thousand steps and stops with "interrupted" once it is set.
        // (SQLite only: on a server the cancel takes effect when the query has ended.)
        if (db.Handle() != nullptr)
            sqlite3_progress_handler(db.Handle(), 1000, &StopWhenCancelled, &m_cancel);
        WriteFileAtomically(m_file, [this, &db](std::ostream& out) {
            LineCountingBuffer counting(out.rdbuf(), m_lines);
            std::ostream counted(&counting);
            m_replaced = m_write(db, counted);
            counted.flush();
            if (!counted)
                throw std::runtime_error("Cannot write " + m_file.string());
            if (m_cancel)
                throw std::runtime_error("interrupted");
        });
        if (db.Handle() != nullptr)
            sqlite3_progress_handler(db.Handle(), 0, nullptr, nullptr);
    } catch (...) {
        if (m_cancel)
            m_cancelled = true;
        else
            m_error = std::current_exception();
    }
    if (m_finished)
        m_finished();
}

std::optional<std::size_t> ExportCsvWithProgress(QWidget* parent, const std::filesystem::path& file,
                                                 std::int64_t rows, CsvExportJob::Write write) {
    // The dialog counts in int, so the row count is capped at 1 << 30.
    QProgressDialog progress("Сохранение в CSV-файл...", "Отмена", 0,
                             static_cast<int>(std::min<std::int64_t>(rows, 1 << 30)), parent);
    progress.setObjectName("CsvProgress");
    progress.setWindowTitle("Сохранить в CSV-файл");
    progress.setWindowModality(Qt::WindowModal);
    // Extra lines can bring the bar to its maximum early; the dialog must not close or reset
    // itself while the export still runs.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(300);

    CsvExportJob job(file, std::move(write));
    QObject::connect(&progress, &QProgressDialog::canceled, &progress, [&job] { job.Cancel(); });
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &progress, [&] {
        // A message text with line breaks makes more lines than rows.
        progress.setValue(
            static_cast<int>(std::clamp<std::int64_t>(job.LinesWritten() - 1, 0, progress.maximum())));
    });
    ticker.start(100);
    // The dialog's own button cancels: the events of the operator go on.
    RunBesideEventLoop(nullptr, [&job] { job.Run(); });
    ticker.stop();
    // Closing the dialog can emit canceled and set the cancel flag; the result stands, because
    // Cancelled() reads what Run() recorded.
    progress.close();
    // Run() catches its own exceptions, so the error is taken from the job and not from
    // RunBesideEventLoop.
    if (job.Error())
        std::rethrow_exception(job.Error());
    if (job.Cancelled())
        return std::nullopt;
    return job.ReplacedCharacters();
}

} // namespace vexlor::desktop
