#include "base/TrafficLog.h"

#include "base/DataDirectory.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace vexlor {

namespace fs = std::filesystem;

const char* LogKindLabel(LogKind kind) {
    static constexpr const char* kLabels[] = {"GT_S", "PR_S", "GT_R", "PR_R"};
    return kLabels[static_cast<std::uint8_t>(kind) & 3];
}

TLogThread::TLogThread(int instanceNumber, std::vector<fs::path> directories, Clock& clock)
    : m_clock(clock), m_candidates(std::move(directories)) {
    char name[32];
    std::snprintf(name, sizeof name, "gate_%.2d.log", instanceNumber);
    m_logFileName = name;
}

TLogThread::~TLogThread() {
    Terminate();
}

void TLogThread::Start() {
    if (!m_thread.joinable())
        m_thread = std::thread([this] { Execute(); });
}

void TLogThread::Terminate() {
    {
        std::lock_guard lock(m_queueMutex);
        m_terminated = true;
        m_queue.clear();
    }
    m_queueChanged.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void TLogThread::Enqueue(std::string_view text, LogKind kind) {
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
    if (!m_dirChosen || m_logDir.empty())
        return {};
    return m_logDir / m_logFileName;
}

void TLogThread::Execute() {
    // One step below normal priority: the log must never compete with the modem dialogue.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), getpriority(PRIO_PROCESS, 0) + 1);
    ChooseLogDir();
    for (;;) {
        TMsgItem item;
        {
            std::unique_lock lock(m_queueMutex);
            m_queueChanged.wait(lock, [this] { return m_terminated || !m_queue.empty(); });
            if (m_terminated)
                return;
            item = std::move(m_queue.front());
            m_queue.pop_front();
            m_writing = true;
        }
        WriteItem(item.Text, item.Kind, item.Time);
        {
            std::lock_guard lock(m_queueMutex);
            m_writing = false;
        }
        m_queueChanged.notify_all();
    }
}

void TLogThread::WaitUntilWritten() {
    std::unique_lock lock(m_queueMutex);
    if (!m_thread.joinable())
        return;
    m_queueChanged.wait(lock, [this] { return m_terminated || (m_queue.empty() && !m_writing); });
}

namespace {

// Writes a one-line probe file and removes it again; true when the directory takes files.
bool ProbeDirectory(const fs::path& dir) {
    if (dir.empty())
        return false;
    const fs::path probe = dir / "proba.log";
    FILE* file = std::fopen(probe.c_str(), "w");
    if (file == nullptr)
        return false;
    const bool written = std::fputs("proba\n", file) >= 0;
    const bool closed = std::fclose(file) == 0;
    std::error_code error;
    const bool exists = fs::exists(probe, error);
    if (exists)
        fs::remove(probe, error);
    return written && closed && exists;
}

} // namespace

void TLogThread::ChooseLogDir() {
    m_logDir.clear();
    for (const auto& dir : m_candidates) {
        if (ProbeDirectory(dir)) {
            m_logDir = dir;
            break;
        }
    }
    m_dirChosen = true;
}

std::string TLogThread::MyDateTimeToStr(TDateTime time) {
    const DateTimeParts p = DecodeDateTime(time);
    const long long day = static_cast<long long>(std::trunc(time));
    char buf[64];
    if (day != m_lastDate) {
        m_lastDate = day;
        std::snprintf(buf, sizeof buf, "\r\n%.2d.%.2d.%d %.2d:%.2d:%.2d.%.3d", p.day, p.month, p.year, p.hour,
                      p.minute, p.second, p.millisecond);
    } else {
        std::snprintf(buf, sizeof buf, "%.2d:%.2d:%.2d.%.3d", p.hour, p.minute, p.second, p.millisecond);
    }
    return buf;
}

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
    if (error || size <= kTrafficLogMaxSize)
        return;
    fs::path backup = path;
    backup += ".bak";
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
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "ab"), &std::fclose);
    const auto put = [&file](const std::string& s) {
        if (file)
            std::fwrite(s.data(), 1, s.size(), file.get());
    };
    const auto entry = [&](const std::string& line) {
        return MyDateTimeToStr(time) + "[" + LogKindLabel(kind) + "]: " + PrepareStr(line);
    };
    std::string pending;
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

std::vector<fs::path> TrafficLogDirectories() {
    std::vector<fs::path> dirs{DataDirectory()};
    std::error_code error;
    const fs::path temp = fs::temp_directory_path(error);
    if (!error && fs::is_directory(temp, error))
        dirs.push_back(temp);
    return dirs;
}

namespace {

std::mutex g_writerMutex;
std::unique_ptr<TLogThread> g_writer;

} // namespace

void StartLogs(int instanceNumber) {
    std::lock_guard lock(g_writerMutex);
    if (g_writer)
        return;
    g_writer = std::make_unique<TLogThread>(instanceNumber, TrafficLogDirectories());
    g_writer->Start();
}

void StopLogs() {
    std::unique_ptr<TLogThread> writer;
    {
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
    std::lock_guard lock(g_writerMutex);
    if (g_writer)
        g_writer->WaitUntilWritten();
}

fs::path TrafficLogPath() {
    std::lock_guard lock(g_writerMutex);
    return g_writer ? g_writer->LogPath() : fs::path{};
}

} // namespace vexlor
