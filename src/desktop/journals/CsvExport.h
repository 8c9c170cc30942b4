#pragma once

#include "store/Database.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <thread>

class QWidget;

namespace vexlor::desktop {

// A CSV export of a journal view on a thread of its own, with its own connection to the store. The file
// is written under a temporary name and renamed when complete, so a cancelled or failed export leaves
// nothing behind; cancelling interrupts the view's query at once.
class CsvExportJob {
public:
    // Writes the file's content; gives the count of characters its encoding could not hold.
    using Write = std::function<std::size_t(Database&, std::ostream&)>;

    CsvExportJob(std::filesystem::path file, Write write);
    ~CsvExportJob();
    CsvExportJob(const CsvExportJob&) = delete;
    CsvExportJob& operator=(const CsvExportJob&) = delete;

    // `finished` is called on the export's thread when it ends in any way.
    void Start(std::function<void()> finished = {});
    // The whole export on the calling thread, instead of Start and Wait.
    void Run();
    void Cancel() { m_cancel = true; }
    void Wait();

    // Lines written so far, the header included.
    std::int64_t LinesWritten() const { return m_lines; }
    // After the end: whether it was cancelled, and the error it failed with (null when none).
    bool Cancelled() const { return m_cancelled; }
    std::exception_ptr Error() const { return m_error; }
    // After a complete export: the characters written as "?" (a Windows-1251 file).
    std::size_t ReplacedCharacters() const { return m_replaced; }

private:
    std::filesystem::path m_file;
    Write m_write;
    std::function<void()> m_finished;
    std::atomic<bool> m_cancel{false};
    std::atomic<std::int64_t> m_lines{0};
    bool m_cancelled = false;
    std::size_t m_replaced = 0;
    std::exception_ptr m_error;
    std::thread m_thread;
};

// Runs the export while a progress dialog of `rows` rows with a cancel button is shown; the window stays
// responsive. When the file was written, the count of characters written as "?"; nothing when the
// operator cancelled; the export's error is thrown again on the calling thread.
std::optional<std::size_t> ExportCsvWithProgress(QWidget* parent, const std::filesystem::path& file,
                                                 std::int64_t rows, CsvExportJob::Write write);

} // namespace vexlor::desktop
