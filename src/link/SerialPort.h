#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vexlor {

// The steps of opening a serial device; a failure names the step and the system error.
enum class OpenStep { None, Open, ReadSettings, WriteSettings, Timeouts, Purge };

struct SerialError {
    OpenStep step = OpenStep::None;
    int code = 0;        // errno
    std::string logLine; // "<call> error: <errno> (<text>)"
};

// What an open failure most likely means for the user, to follow the log line; empty for other errors.
std::string OpenFailureReason(int code);

// "<call> error: %u (%s)" with the error number and its system text.
std::string SystemErrorLine(const char* call, int code);

// The device path of a port name: the name itself when it starts with "/", else "/dev/" + name.
std::string DevicePath(const std::string& portName);

// A serial device in raw mode at 115200 8N1, held exclusively (TIOCEXCL against other openers, an
// flock against other copies of the program, also when they run as root). Only this class knows termios.
class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    bool Open(const std::string& devicePath, SerialError& error);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // Writes the whole text within the write time-out; gives the bytes written, -1 with errno on failure.
    long Write(std::string_view data, int timeoutMs);
    // Waits up to timeoutMs for input, then reads what is there (at most maxBytes). Gives the bytes read,
    // zero bytes left out, in `chunk`; false with errno on failure (EIO when the line has hung up).
    bool Read(std::string& chunk, std::size_t maxBytes, int timeoutMs);

private:
    int m_fd = -1;
};

} // namespace vexlor
