#include "link/SerialPort.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace vexlor {

std::string SystemErrorLine(const char* call, int code) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%s error: %u (%s)", call, static_cast<unsigned>(code),
                  std::strerror(code));
    return buf;
}

std::string OpenFailureReason(int code) {
    switch (code) {
    case EACCES:
        return " - EACCES: the user is not in the group dialout (sudo adduser $USER dialout, then log in "
               "again)";
    case EBUSY:
    case EWOULDBLOCK:
        return " - EBUSY: another program holds the port (ModemManager, or another copy of the program)";
    case ENOENT:
        return " - ENOENT: no such port (a modem unplugged, or a name mistyped)";
    default:
        return "";
    }
}

std::string DevicePath(const std::string& portName) {
    if (!portName.empty() && portName.front() == '/')
        return portName;
    return "/dev/" + portName;
}

SerialPort::~SerialPort() {
    Close();
}

bool SerialPort::Open(const std::string& devicePath, SerialError& error) {
    Close();
    const auto fail = [&](OpenStep step, const char* call) {
        error = {step, errno, SystemErrorLine(call, errno) + OpenFailureReason(errno)};
        Close();
        return false;
    };
    // O_NONBLOCK: a modem line without carrier must not block the open; reads wait in poll instead.
    m_fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return fail(OpenStep::Open, "open");
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0)
        return fail(OpenStep::Open, "flock");
    if (::ioctl(m_fd, TIOCEXCL) != 0)
        return fail(OpenStep::Open, "ioctl(TIOCEXCL)");

    termios tio{};
    if (::tcgetattr(m_fd, &tio) != 0)
        return fail(OpenStep::ReadSettings, "tcgetattr");
    // Raw bytes (no CR rewriting, no echo by the line discipline), 115200 8N1; flow control stays as
    // the driver reports it.
    const tcflag_t flowControl = tio.c_cflag & CRTSCTS;
    cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD | flowControl;
    cfsetispeed(&tio, B115200);
    cfsetospeed(&tio, B115200);
    if (::tcsetattr(m_fd, TCSANOW, &tio) != 0)
        return fail(OpenStep::WriteSettings, "tcsetattr");
    // Read time-outs come from poll; the driver itself must return at once.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(m_fd, TCSANOW, &tio) != 0)
        return fail(OpenStep::Timeouts, "tcsetattr");
    if (::tcflush(m_fd, TCIOFLUSH) != 0)
        return fail(OpenStep::Purge, "tcflush");
    error = {};
    return true;
}

void SerialPort::Close() {
    if (m_fd < 0)
        return;
    // The exclusive flag outlives the descriptor on a pseudo-terminal whose other end stays open.
    ::ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);
    m_fd = -1;
}

long SerialPort::Write(std::string_view data, int timeoutMs) {
    if (m_fd < 0) {
        errno = EBADF;
        return -1;
    }
    std::size_t written = 0;
    int waitLeft = timeoutMs;
    while (written < data.size()) {
        const ssize_t n = ::write(m_fd, data.data() + written, data.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return -1;
        if (waitLeft <= 0)
            break;
        pollfd pfd{m_fd, POLLOUT, 0};
        const int step = waitLeft < 10 ? waitLeft : 10;
        ::poll(&pfd, 1, step);
        waitLeft -= step;
    }
    return static_cast<long>(written);
}

bool SerialPort::Read(std::string& chunk, std::size_t maxBytes, int timeoutMs) {
    chunk.clear();
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    char buffer[257];
    std::memset(buffer, 0, sizeof buffer);
    if (maxBytes > 256)
        maxBytes = 256;
    pollfd pfd{m_fd, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, timeoutMs);
    if (ready < 0)
        return errno == EINTR;
    if (ready == 0)
        return true;
    const ssize_t n = ::read(m_fd, buffer, maxBytes);
    if (n < 0)
        return errno == EAGAIN || errno == EINTR;
    if (n == 0 && (pfd.revents & (POLLHUP | POLLERR)) != 0) {
        // A hung-up line (a USB modem pulled out, the other end of a terminal closed) reads as an endless
        // end of file; it is the device's loss, not an empty read.
        errno = EIO;
        return false;
    }
    // A zero byte (line noise, a modem waking up) is dropped: the text after it still counts, so an "OK"
    // behind it is seen.
    chunk.reserve(static_cast<std::size_t>(n));
    for (ssize_t i = 0; i < n; ++i)
        if (buffer[i] != '\0')
            chunk += buffer[i];
    return true;
}

} // namespace vexlor
