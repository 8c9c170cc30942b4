#pragma once

#include "base/Operator.h"
#include "base/TickClock.h"
#include "base/TrafficLog.h"
#include "link/ChannelProfile.h"
#include "link/SerialPort.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vexlor {

// What the channel needs from its owner besides the operator.
struct ChannelHooks {
    Clock* clock = &SystemClock();
    // The traffic log; AddLog unless a test listens itself.
    std::function<void(std::string_view text, LogKind kind)> log = &AddLog;
    // Processes pending window messages during the mailing's waits.
    std::function<void()> pump;
    // The test window's log box: every chunk, trimmed.
    std::function<void(const std::string& line)> logBox;
};

// How one command exchange ended.
enum class ExchangeResult { Answered, Error, TimedOut, Stopped, WriteFailed, ShortWrite, ReadFailed };

// The pending PDU kind: the line after a "+CDS:" or "+CMT:" header is a PDU.
enum : std::uint8_t { kPendingNone = 0, kPendingStatusReport = 1, kPendingIncomingSms = 2 };

inline constexpr const char* kTimeoutLine = "Вышло время ожидания ответа";
inline constexpr const char* kUserStopLine = "Пользователь прервал рассылку";
inline constexpr const char* kShortWriteText =
    "Количество записанных байт не совпадает с количеством отправленных.";

// The one channel to the modem: writes AT commands, collects everything the modem sends into the
// receive buffer and decides when a command has been answered.
class ModemChannel {
public:
    ModemChannel(ChannelProfile profile, Operator& op, ChannelHooks hooks = {});

    // Opens the port exclusively; failures are logged and shown to the operator.
    bool OpenPort(const std::string& portName);
    void ClosePort();
    bool IsOpen() const { return m_port.IsOpen(); }

    void TakeChunk(std::string_view chunk);
    void LogLine(std::string_view text);
    void PumpWait(std::uint32_t milliseconds);
    void DrainWait(std::uint32_t milliseconds);
    bool SendAndWait(std::string_view command, std::string_view marker);
    bool SendAndCapture(std::string_view command, std::string_view echo, std::string_view marker,
                        std::string& response);
    // The exchange behind both: `echo` empty means the marker counts at once.
    ExchangeResult Exchange(std::string_view command, std::string_view marker, std::string_view echo = {},
                            std::string* response = nullptr);
    // Sends ESC, which ends a message-body prompt ("> ") that a stopped or crashed program left open
    // (a modem not at the prompt ignores it), then reads for settleMs what the modem answers to it, so
    // that its "OK" is not taken for the answer to the next command. The test window drops these chunks.
    // False when the write failed (logged; the next command reports the failure).
    bool CancelPrompt(std::uint32_t settleMs = 100);
    // One read of up to maxBytes, for owners that poll the port themselves; a failure is logged.
    bool ReadChunk(std::string& chunk, std::size_t maxBytes = 256);

    // Safe from any thread; only a profile that honours it looks at it.
    void RequestStop() { m_stop = true; }
    void ClearStop() { m_stop = false; }
    bool StopRequested() const { return m_stop; }
    // While held, the waits go on despite a stop request (it stays noted): once a message body has gone
    // out, its answer is awaited and recorded before the run honours the stop.
    void HoldStop(bool hold) { m_stopHeld = hold; }

    // The device went away under the open port (a read or write failed with ENXIO, EIO or ENODEV, as when
    // a USB modem is pulled). A profile that honours the stop request then ends its waits at once.
    bool DeviceLost() const { return m_deviceLost; }

    std::string& ReceiveBuffer() { return m_buffer; }
    std::uint8_t& PendingPduKind() { return m_pendingPduKind; }
    // Everything the last exchange read after its write, as received (also when it failed).
    const std::string& LastAnswer() const { return m_lastAnswer; }
    // The last chunk of one or more bytes read by an exchange.
    const std::string& LastChunk() const { return m_lastChunk; }
    // The system error line of the last failed call.
    const std::string& LastErrorLine() const { return m_lastErrorLine; }
    // The error number of the last failed ReadChunk, so that its owner can tell a vanished device.
    int LastReadError() const { return m_lastReadError; }
    // The message shown when the last OpenPort failed.
    const std::string& LastOpenMessage() const { return m_lastOpenMessage; }
    const ChannelProfile& Profile() const { return m_profile; }
    Clock& ChannelClock() { return *m_hooks.clock; }
    Operator& Owner() { return m_operator; }

private:
    bool StopHonoured() const { return m_profile.honoursStop && m_stop && !m_stopHeld; }
    bool LossHonoured() const { return m_profile.honoursStop && m_deviceLost; }
    void NoteFailure(int error);
    void WaitBetweenReads();
    void LogSystemError(const std::string& line);

    ChannelProfile m_profile;
    Operator& m_operator;
    ChannelHooks m_hooks;
    SerialPort m_port;
    std::string m_buffer;
    std::uint8_t m_pendingPduKind = kPendingNone;
    std::atomic<bool> m_stop{false};
    bool m_stopHeld = false;
    bool m_deviceLost = false;
    std::string m_lastChunk;
    std::string m_lastAnswer;
    std::string m_lastErrorLine;
    int m_lastReadError = 0;
    std::string m_lastOpenMessage;
};

} // namespace vexlor
