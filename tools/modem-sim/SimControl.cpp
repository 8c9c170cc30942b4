/*
 * Turns lines written to a FIFO into incoming messages. Open makes the FIFO and starts a thread
 * that gathers bytes into lines; each line goes to the deliver callback as a PDU, or to the
 * complain callback as it came. Both callbacks run on that thread.
 */
#include "modem-sim/SimControl.h"

#include "modem-sim/SimDeliver.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexlor::sim {

SimControl::SimControl(Deliver deliver, Complain complain)
    : m_deliver(std::move(deliver)), m_complain(std::move(complain)) {}

SimControl::~SimControl() {
    // The reader uses the descriptor until it is joined, so closing comes after.
    m_stop = true;
    if (m_reader.joinable())
        m_reader.join();
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(m_path.c_str());
    }
}

bool SimControl::Open(const std::string& path, std::string& error) {
    struct stat info {};
    // Only a FIFO is replaced; another kind of file stays and makes mkfifo fail.
    if (::lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode))
        ::unlink(path.c_str());
    if (::mkfifo(path.c_str(), 0600) != 0) {
        error = "mkfifo " + path + ": " + std::strerror(errno);
        return false;
    }
    // Opened for reading and writing, so that the FIFO never reads as closed between two writers.
    m_fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        error = "open " + path + ": " + std::strerror(errno);
        ::unlink(path.c_str());
        return false;
    }
    m_path = path;
    m_reader = std::thread([this] { Read(); });
    return true;
}

void SimControl::Read() {
    // Keeps an unfinished line between reads; it is handled once its newline arrives.
    std::string pending;
    char buffer[4096];
    while (!m_stop) {
        pollfd fd{m_fd, POLLIN, 0};
        // The timeout lets the loop notice m_stop within about 100 ms when nothing is written.
        if (::poll(&fd, 1, 100) <= 0)
            continue;
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got <= 0)
            continue;
        pending.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line.empty())
                continue;
            if (const auto pdu = IncomingFromControlLine(line, std::time(nullptr)))
                m_deliver(*pdu);
            else
                m_complain(line);
        }
    }
}

} // namespace vexlor::sim
