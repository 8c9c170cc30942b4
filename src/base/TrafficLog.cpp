/*
 * Writes the modem traffic to a file from a background thread. AddLog stamps a text and queues it
 * in the process's single writer; Execute takes the items in order and WriteItem turns them into
 * log lines. m_queueMutex guards the queue and its two flags, while the line, date and size-check
 * state belongs to the writing thread and needs no lock. g_writerMutex guards the writer's
 * existence. FlushLogs has to come before StopLogs if the queued texts are to reach the file.
 */
#include "base/TrafficLog.h"

#include "base/DataDirectory.h"
#include "base/PrivateFiles.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace vexlor {

namespace fs = std::filesystem;

const char* LogKindLabel(LogKind kind) {
    static constexpr const char* kLabels[] = {"GT_S", "PR_S", "GT_R", "PR_R"};
    // The mask keeps the index within the four labels whatever value was cast to LogKind.
    return kLabels[static_cast<std::uint8_t>(kind) & 3];
}

TLogThread::TLogThread(int instanceNumber, fs::path directory, Clock& clock)
    : m_clock(clock), m_directory(std::move(directory)) {
    char name[32];
    // Single-digit instance numbers are padded: 3 gives "gate_03.log".
    std::snprintf(name, sizeof name, "gate_%.2d.log", instanceNumber);
    m_logFileName = name;
}

TLogThread::~TLogThread() {
    Terminate();
}

void TLogThread::Start() {
    // Assigning to a std::thread that is still joinable would end the program, so a second call
    // does nothing.
    if (!m_thread.joinable())
        m_thread = std::thread([this] { Execute(); });
}

void TLogThread::Terminate() {
    {
        // Setting the flag under the mutex keeps the thread from missing it between testing its
        // condition and going to sleep. The join comes after the lock is released, because Execute
        // needs the same mutex to finish.
        std::lock_guard lock(m_queueMutex);
        m_terminated = true;
        m_queue.clear();
    }
    m_queueChanged.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void TLogThread::Enqueue(std::string_view text, LogKind kind) {
    // The time is taken here, so a log line shows when the text was queued even if the disk delays
    // the writing.
    TMsgItem item{m_clock.Now(), kind, std::string(text)};
    {
        std::lock_guard lock(m_queueMutex);
        if (m_terminated)
            return;
        m_queue.push_back(std::move(item));
    }
    m_queueChanged.notify_all();
}

fs::path TLogThread::LogPath() const {
    // m_dirChosen is tested first: the writer thread sets it after m_logDir and m_problem, so once
    // it reads true they can be read without a lock.
    if (!m_dirChosen || m_logDir.empty())
        return {};
    return m_logDir / m_logFileName;
}

std::string TLogThread::Problem() const {
    return m_dirChosen ? m_problem : std::string();
}

void TLogThread::Execute() {
    // One step below normal priority: the log must never compete with the modem dialogue.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), getpriority(PRIO_PROCESS, 0) + 1);
    ChooseLogDir();
    if (!m_problem.empty())
        std::fprintf(stderr, "%s\n", m_problem.c_str());
    for (;;) {
        TMsgItem item;
        {
            std::unique_lock lock(m_queueMutex);
            m_queueChanged.wait(lock, [this] { return m_terminated || !m_queue.empty(); });
            if (m_terminated)
                return;
            item = std::move(m_queue.front());
            m_queue.pop_front();
            // Set under the same lock that removes the item; otherwise WaitUntilWritten could see
            // an empty queue while the last item is still unwritten.
            m_writing = true;
        }
        WriteItem(item.Text, item.Kind, item.Time);
        {
            std::lock_guard lock(m_queueMutex);
            m_writing = false;
        }
        // Wakes WaitUntilWritten, which shares this condition variable with the queue's consumer;
        // that is why notify_all is used.
        m_queueChanged.notify_all();
    }
}

void TLogThread::WaitUntilWritten() {
    std::unique_lock lock(m_queueMutex);
    // Without a running thread nothing would empty the queue and the wait could last forever.
    if (!m_thread.joinable())
        return;
    m_queueChanged.wait(lock, [this] { return m_terminated || (m_queue.empty() && !m_writing); });
}

namespace {

int OpenNewProbe(const fs::path& probe) {
    int fd;
    do {
        fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateFileMode);
    } while (fd == -1 && errno == EINTR);
    return fd;
}

// Writes a one-line probe file and removes it again; 0 when the directory takes files, else the error.
// The probe is always a new file of its own: a file or link found under its name (left by a crash, or
// planted) is removed, never written to or through.
int ProbeDirectory(const fs::path& dir) {
    if (dir.empty())
        return ENOENT;
    const fs::path probe = dir / "proba.log";
    int fd = OpenNewProbe(probe);
    // Only one retry: a name that is taken again after the unlink counts as a failure.
    if (fd == -1 && errno == EEXIST && ::unlink(probe.c_str()) == 0)
        fd = OpenNewProbe(probe);
    if (fd == -1)
        return errno;
    static constexpr char kLine[] = "proba\n";
    const bool written = ::write(fd, kLine, sizeof kLine - 1) == static_cast<ssize_t>(sizeof kLine - 1);
    int error = written ? 0 : (errno != 0 ? errno : EIO);
    // Closing and removing must succeed too, but the first error is the one kept. The removal is
    // tried even after a failed write.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (::unlink(probe.c_str()) != 0 && error == 0)
        error = errno;
    return error;
}

} // namespace

void TLogThread::ChooseLogDir() {
    m_logDir.clear();
    m_problem.clear();
    if (const int error = ProbeDirectory(m_directory); error == 0)
        m_logDir = m_directory;
    else
        m_problem = "Журнал обмена с модемом не ведётся: в папке данных «" + m_directory.string() +
                    "» нельзя создать файл (" + std::strerror(error) + ").";
    // Must stay last, since it publishes the two fields above to LogPath and Problem.
    m_dirChosen = true;
}

std::string TLogThread::MyDateTimeToStr(TDateTime time) {
    const DateTimeParts p = DecodeDateTime(time);
    const long long day = static_cast<long long>(std::trunc(time));
    char buf[64];
    // The whole part of the time is the day. The first entry of a day gets a line break and the
    // full date; later ones carry the time alone.
    if (day != m_lastDate) {
        m_lastDate = day;
        std::snprintf(buf, sizeof buf, "\r\n%.2d.%.2d.%d %.2d:%.2d:%.2d.%.3d", p.day, p.month, p.year, p.hour,
                      p.minute, p.second, p.millisecond);
    } else {
        std::snprintf(buf, sizeof buf, "%.2d:%.2d:%.2d.%.3d", p.hour, p.minute, p.second, p.millisecond);
    }
    return buf;
}

// Makes control characters visible as '$' and two hex digits: 0x1B becomes "$1B". Bytes from 0x20
// up, UTF-8 included, pass unchanged.
std::string TLogThread::PrepareStr(std::string_view line) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(line.size());
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20) {
            out += '$';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

void TLogThread::CheckSize(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    // A file of exactly the limit stays. A missing file sets the error and needs no rotation.
    if (error || size <= kTrafficLogMaxSize)
        return;
    fs::path backup = path;
    backup += ".bak";
    // One backup generation is kept, so the previous one is given up here.
    fs::remove(backup, error);
    fs::rename(path, backup, error);
}

void TLogThread::WriteItem(const std::string& text, LogKind kind, TDateTime time) {
    if (m_logDir.empty())
        return;
    const fs::path path = m_logDir / m_logFileName;
    const std::uint32_t now = m_clock.Tick();
    if (GetTickInterval(m_lastSizeCheck, now) > kSizeCheckInterval) {
        CheckSize(path);
        m_lastSizeCheck = now;
    }
    // Errors of the log file are never reported: a failed open leaves `file` null and the writes void.
    const int fd = OpenPrivateForAppend(path);
    // Opened anew for each item, so after a rotation the next write creates a fresh file. The
    // stream owns the descriptor once fdopen succeeds; if it fails, the descriptor must be closed
    // separately.
    std::unique_ptr<FILE, int (*)(FILE*)> file(fd == -1 ? nullptr : ::fdopen(fd, "ab"), &std::fclose);
    if (fd != -1 && !file)
        ::close(fd);
    const auto put = [&file](const std::string& s) {
        if (file)
            std::fwrite(s.data(), 1, s.size(), file.get());
    };
    const auto entry = [&](const std::string& line) {
        return MyDateTimeToStr(time) + "[" + LogKindLabel(kind) + "]: " + PrepareStr(line);
    };
    std::string pending;
    // Only '\r' ends a line; '\n' is skipped. "OK\r\nAT" at a line start writes a stamped "OK"
    // line, then a stamped "AT" left open. A following "+X\r" completes that line without a new
    // stamp.
    for (const char c : text) {
        if (c == '\n')
            continue;
        if (c == '\r') {
            if (m_atLineStart) {
                put(entry(pending) + "\r\n");
            } else {
                put(PrepareStr(pending) + "\r\n");
                m_atLineStart = true;
            }
            pending.clear();
        } else {
            pending += c;
        }
    }
    if (!pending.empty()) {
        put(m_atLineStart ? entry(pending) : PrepareStr(pending));
        if (file)
            std::fflush(file.get());
        m_atLineStart = false;
    } else {
        m_atLineStart = true;
    }
}

namespace {

std::mutex g_writerMutex;
std::unique_ptr<TLogThread> g_writer;

} // namespace

void StartLogs(int instanceNumber) {
    std::lock_guard lock(g_writerMutex);
    if (g_writer)
        return;
    g_writer = std::make_unique<TLogThread>(instanceNumber, DataDirectory());
    g_writer->Start();
}

void StopLogs() {
    std::unique_ptr<TLogThread> writer;
    {
        // The writer is moved out under the lock but joined outside it, so AddLog callers do not
        // wait for the thread to end.
        std::lock_guard lock(g_writerMutex);
        writer = std::move(g_writer);
    }
    if (writer)
        writer->Terminate();
}

void AddLog(std::string_view text, LogKind kind) {
    if (text.empty())
        return;
    std::lock_guard lock(g_writerMutex);
    if (g_writer)
        g_writer->Enqueue(text, kind);
}

void FlushLogs() {
    // Held through the wait so that StopLogs cannot take the writer away; AddLog blocks meanwhile.
    std::lock_guard lock(g_writerMutex);
    if (g_writer)
        g_writer->WaitUntilWritten();
}

fs::path TrafficLogPath() {
    std::lock_guard lock(g_writerMutex);
    return g_writer ? g_writer->LogPath() : fs::path{};
}

std::string TrafficLogProblem() {
    std::lock_guard lock(g_writerMutex);
    return g_writer ? g_writer->Problem() : std::string();
}

} // namespace vexlor
