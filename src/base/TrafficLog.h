#pragma once

#include "base/TickClock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vexlor {

// Who produced a logged text: the modem ("GT") or the program ("PR"), in a mailing ("_S") or in the
// reception ("_R").
enum class LogKind : std::uint8_t { GT_S = 0, PR_S = 1, GT_R = 2, PR_R = 3 };

const char* LogKindLabel(LogKind kind);

// One queued text with the moment it was queued.
struct TMsgItem {
    TDateTime Time = 0;
    LogKind Kind = LogKind::GT_S;
    std::string Text;
};

// Above this size the traffic log is moved to its ".bak" generation.
inline constexpr std::uintmax_t kTrafficLogMaxSize = 10485760;
// The size is looked at no more often than this.
inline constexpr std::uint32_t kSizeCheckInterval = 30000;

// The writer of one traffic log file. Producers only append to the queue; the writer thread alone
// touches the file, so a slow disk never holds up the modem dialogue.
class TLogThread {
public:
    // The log goes to `directory` (the data directory) when a probe file can be written there; when it
    // cannot, nothing is logged (never anywhere else: the log holds every number and text) and Problem()
    // says why, which the thread also writes to the standard error when it starts.
    TLogThread(int instanceNumber, std::filesystem::path directory, Clock& clock = SystemClock());
    ~TLogThread();
    TLogThread(const TLogThread&) = delete;
    TLogThread& operator=(const TLogThread&) = delete;

    void Start();
    // Asks the thread to end and waits for it; items still queued are dropped.
    void Terminate();
    void Enqueue(std::string_view text, LogKind kind);
    // Waits until every item queued so far has been written (or the writer was terminated).
    void WaitUntilWritten();

    // The path of the log file, empty when the directory was not usable (known once the thread has
    // started).
    std::filesystem::path LogPath() const;
    // Why nothing is logged, empty while the log is written or before the directory was tried.
    std::string Problem() const;

    // The pieces of the writer, open for tests on the file itself.
    void ChooseLogDir();
    void WriteItem(const std::string& text, LogKind kind, TDateTime time);
    std::string MyDateTimeToStr(TDateTime time);
    static std::string PrepareStr(std::string_view line);
    static void CheckSize(const std::filesystem::path& path);

private:
    void Execute();

    Clock& m_clock;
    std::filesystem::path m_directory;
    std::mutex m_queueMutex;
    std::condition_variable m_queueChanged;
    std::deque<TMsgItem> m_queue;
    bool m_terminated = false;
    bool m_writing = false;
    std::thread m_thread;

    std::filesystem::path m_logDir;
    std::string m_problem;
    std::string m_logFileName;
    bool m_atLineStart = true;
    long long m_lastDate = 0;
    std::uint32_t m_lastSizeCheck = 0;
    std::atomic<bool> m_dirChosen{false};
};

// Starts the process's traffic log writer, in the data directory, when none runs.
void StartLogs(int instanceNumber = 0);
// Stops it; texts still queued, and texts queued from now on, are not written.
void StopLogs();
// Queues a text for the traffic log; empty texts, and texts while no writer runs, are dropped.
void AddLog(std::string_view text, LogKind kind);
// Waits until the running writer has written what is queued, so that nothing is lost at StopLogs.
void FlushLogs();
// The file of the running writer, empty when none runs or the data directory was not usable.
std::filesystem::path TrafficLogPath();
// Why the running writer logs nothing (see TLogThread::Problem), empty when it logs or none runs.
std::string TrafficLogProblem();

} // namespace vexlor
