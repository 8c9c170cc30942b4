/*
 * Runs the conversation with the modem over one serial port. Exchange writes a command, then loops
 * over read, judge and wait until an answer, an error, a stop request or the time-out ends it;
 * SendAndWait and SendAndCapture reduce its result to a yes or no. Chunks passed to TakeChunk are
 * logged as received and added to the receive buffer in upper case. Failed calls record a system
 * error line and may mark the device as lost, and for a profile that honours the stop both that
 * mark and a stop request cut waits short.
 */
#include "link/ModemChannel.h"

#include "base/DeviceLoss.h"
#include "base/TextTrim.h"

#include <algorithm>
#include <cerrno>
#include <optional>

namespace vexlor {

namespace {

// Changes only a to z, whatever the locale, so other bytes of a chunk pass through untouched.
std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

struct OpenFailureTexts {
    OpenStep step;
    const char* message;
};

constexpr OpenFailureTexts kOpenFailures[] = {
    {OpenStep::Open, "Ошибка открытия порта."},
    {OpenStep::ReadSettings, "Ошибка получения статуса порта."},
    {OpenStep::WriteSettings, "Ошибка установения статуса порта."},
    {OpenStep::Timeouts, "Ошибка установки таймаутов."},
    {OpenStep::Purge, "Ошибка выполнения ф-ции PurgeComm."},
};

} // namespace

ModemChannel::ModemChannel(ChannelProfile profile, Operator& op, ChannelHooks hooks)
    : m_profile(profile), m_operator(op), m_hooks(std::move(hooks)) {
    // The rest of the class uses the clock without a null check, so a null one is replaced here.
    if (m_hooks.clock == nullptr)
        m_hooks.clock = &SystemClock();
}

bool ModemChannel::OpenPort(const std::string& portName) {
    SerialError error;
    if (m_port.Open(DevicePath(portName), error)) {
        // The only place the mark is cleared: a lost device stays lost until a port opens
        // successfully.
        m_deviceLost = false;
        return true;
    }
    LogSystemError(error.logLine);
    // Stands for a step the table does not list.
    std::string message = "Ошибка открытия порта.";
    for (const auto& failure : kOpenFailures)
        if (failure.step == error.step)
            message = failure.message;
    if (error.step == OpenStep::Open && m_profile.user == ChannelUser::TestWindow)
        message = "Ошибка открытия порта.\rВыберите другой COM-порт.";
    m_lastOpenMessage = message;
    m_operator.ShowMessage(message, kCaptionError, MessageIcon::Error);
    return false;
}

void ModemChannel::ClosePort() {
    m_port.Close();
}

void ModemChannel::TakeChunk(std::string_view chunk) {
    if (m_hooks.log)
        m_hooks.log(chunk, m_profile.modemKind);
    // Only the buffer is upper-cased. Exchange searches the chunks as received, so its markers and
    // echoes must match the modem's own case.
    m_buffer += UpperAscii(chunk);
}

void ModemChannel::LogLine(std::string_view text) {
    if (!m_profile.programLinesLogged || !m_hooks.log || text.empty())
        return;
    std::string line(text);
    line += '\r';
    m_hooks.log(line, m_profile.programKind);
}

void ModemChannel::NoteFailure(int error) {
    if (IsVanishedDevice(error))
        m_deviceLost = true;
}

void ModemChannel::LogSystemError(const std::string& line) {
    // Stored before logging, because LogLine drops the text for a profile that logs no program
    // lines, and the connection test still needs it.
    m_lastErrorLine = line;
    LogLine(line);
}

// Waits in steps of 1 ms so that a stop or a lost device is noticed quickly. Even a wait of 0 ms
// sleeps and pumps once, as the condition is tested last.
void ModemChannel::PumpWait(std::uint32_t milliseconds) {
    Clock& clock = *m_hooks.clock;
    const std::uint32_t start = clock.Tick();
    do {
        clock.Sleep(1);
        if (m_hooks.pump)
            m_hooks.pump();
    } while (GetTickInterval(start, clock.Tick()) < milliseconds && !StopHonoured() && !LossHonoured());
}

// Like PumpWait, but also reads, so what arrives meanwhile reaches the log and the buffer. A read
// may itself block for up to readTimeout, so the wait can run over its time.
void ModemChannel::DrainWait(std::uint32_t milliseconds) {
    Clock& clock = *m_hooks.clock;
    const std::uint32_t start = clock.Tick();
    std::string chunk;
    do {
        clock.Sleep(1);
        if (m_hooks.pump)
            m_hooks.pump();
        // The result can be ignored: a vanished device is noted inside ReadChunk and ends the loop
        // through LossHonoured.
        ReadChunk(chunk);
    } while (GetTickInterval(start, clock.Tick()) < milliseconds && !StopHonoured() && !LossHonoured());
}

bool ModemChannel::ReadChunk(std::string& chunk, std::size_t maxBytes) {
    if (!m_port.Read(chunk, maxBytes, static_cast<int>(m_profile.readTimeout))) {
        // errno is copied at once, before logging can overwrite it. An empty chunk with a true
        // result just means that nothing arrived.
        m_lastReadError = errno;
        NoteFailure(m_lastReadError);
        LogSystemError(SystemErrorLine("read", m_lastReadError));
        return false;
    }
    if (!chunk.empty())
        TakeChunk(chunk);
    return true;
}

void ModemChannel::WaitBetweenReads() {
    if (m_profile.pumpBetweenReads)
        PumpWait(m_profile.betweenReads);
    else
        m_hooks.clock->Sleep(m_profile.betweenReads);
}

bool ModemChannel::CancelPrompt(std::uint32_t settleMs) {
    Clock& clock = *m_hooks.clock;
    const long written = m_port.Write("\x1B", static_cast<int>(m_profile.writeTimeout));
    if (written != 1) {
        // A write of 0 bytes sets no errno, so EAGAIN stands in for it.
        const int error = written < 0 ? errno : EAGAIN;
        NoteFailure(error);
        LogSystemError(SystemErrorLine("write", error));
        return false;
    }
    const std::uint32_t start = clock.Tick();
    std::string chunk;
    // Every round takes a millisecond at least, so a clock that stands still cannot hold the loop.
    for (std::uint32_t round = 0; round < settleMs && GetTickInterval(start, clock.Tick()) < settleMs;
         ++round) {
        clock.Sleep(1);
        if (!m_port.Read(chunk, 256, static_cast<int>(m_profile.readTimeout))) {
            const int error = errno;
            NoteFailure(error);
            LogSystemError(SystemErrorLine("read", error));
            return true; // the commands that follow meet the failure and report it
        }
        if (!chunk.empty() && m_profile.chunksToTrafficLog)
            TakeChunk(chunk);
    }
    return true;
}

bool ModemChannel::SendAndWait(std::string_view command, std::string_view marker) {
    return Exchange(command, marker) == ExchangeResult::Answered;
}

bool ModemChannel::SendAndCapture(std::string_view command, std::string_view echo, std::string_view marker,
                                  std::string& response) {
    // Cleared first, so that any outcome but Answered leaves it empty and not holding an older
    // response.
    response.clear();
    return Exchange(command, marker, echo, &response) == ExchangeResult::Answered;
}

ExchangeResult ModemChannel::Exchange(std::string_view command, std::string_view marker,
                                      std::string_view echo, std::string* response) {
    Clock& clock = *m_hooks.clock;
    m_lastChunk.clear();
    m_lastAnswer.clear();
    const long written = m_port.Write(command, static_cast<int>(m_profile.writeTimeout));
    if (written < 0) {
        const int error = errno;
        NoteFailure(error);
        LogSystemError(SystemErrorLine("write", error));
        return ExchangeResult::WriteFailed;
    }
    // The cast is sound only after the negative case has returned above; -1 would turn into a huge
    // unsigned number.
    if (static_cast<std::size_t>(written) != command.size()) {
        LogLine(kShortWriteText);
        return ExchangeResult::ShortWrite;
    }

    std::string answer;
    if (m_profile.pauseAfterWrite > 0)
        clock.Sleep(m_profile.pauseAfterWrite);
    const std::uint32_t start = clock.Tick();
    bool echoSeen = echo.empty();
    std::string chunk;
    for (;;) {
        // Holds the verdict until the wait and the stop check below are done. Even an answered
        // command therefore takes one more wait, 250 ms for the mailing, before it returns.
        std::optional<ExchangeResult> over;
        if (!m_port.Read(chunk, 256, static_cast<int>(m_profile.readTimeout))) {
            const int error = errno;
            NoteFailure(error);
            LogSystemError(SystemErrorLine("read", error));
            // The test window gives up on a failed read; so does the mailing when the device is gone.
            // Otherwise the time-out decides.
            if (m_profile.user == ChannelUser::TestWindow || LossHonoured())
                return ExchangeResult::ReadFailed;
        }
        if (!chunk.empty()) {
            m_lastChunk = chunk;
            if (m_profile.chunksToTrafficLog)
                TakeChunk(chunk);
            if (m_hooks.logBox)
                m_hooks.logBox(TrimBlanks(chunk));
            m_lastAnswer += chunk;
            if (m_profile.searchEachChunk)
                answer = chunk;
            else
                answer += chunk;
            // Checked before the marker and without asking for the echo, so an error wins when
            // both are present. The search also catches longer forms such as "+CMS ERROR: 500".
            if (answer.find("ERROR") != std::string::npos) {
                over = ExchangeResult::Error;
            } else {
                // The flag outlives the chunk, so echo and marker may arrive in different chunks
                // even when each is searched on its own.
                if (!echoSeen && answer.find(echo) != std::string::npos)
                    echoSeen = true;
                if (echoSeen && answer.find(marker) != std::string::npos) {
                    if (response != nullptr)
                        *response = answer;
                    over = ExchangeResult::Answered;
                }
            }
        }
        WaitBetweenReads();
        if (StopHonoured()) {
            // Also when the answer came in this very cycle: the operator asked to stop.
            LogLine(kUserStopLine);
            if (response != nullptr)
                response->clear();
            return ExchangeResult::Stopped;
        }
        if (over)
            return *over;
        // Comes after the verdict, so an answer read in the last cycle counts even if the limit
        // has passed. With 15000 ms, an interval of exactly 15000 still allows another read.
        if (GetTickInterval(start, clock.Tick()) > m_profile.answerTimeout) {
            LogLine(kTimeoutLine);
            return ExchangeResult::TimedOut;
        }
    }
}

} // namespace vexlor
