/*
 * Plays a modem on the master end of a pseudo-terminal. One loop polls the terminal and a wake
 * pipe, turns the bytes read into command lines or a PDU body, and queues the replies, which are
 * written at the end of each pass. Texts due later wait in a schedule, and their first byte is a
 * tag: \x01 marks a PDU to deliver, \x02 a text to send as it is. Other threads reach the loop
 * only through the injection queue and the pipe, and they read the log and the stored indexes as
 * copies made under a mutex. Open has to succeed before the loop is started.
 */
#include "modem-sim/ModemSimulator.h"

#include "modem-sim/SimPdu.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace vexlor::sim {

namespace {

// Changes only ASCII a to z, whatever the locale; other bytes pass through untouched.
std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Expects the command in upper case already; the prefixes are raised here. An empty prefix is
// skipped because it would match every command.
bool MatchesAny(const std::string& command, const std::vector<std::string>& prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const std::string& p) { return !p.empty() && StartsWith(command, Upper(p)); });
}

// Reads the numbers after the first '='. "AT+CNMI=2,1,0,1" gives {2, 1, 0, 1}, an omitted item
// counts as 0, so "=1,,3" gives {1, 0, 3}, and a command without '=' gives an empty list.
std::vector<int> Parameters(const std::string& command) {
    std::vector<int> values;
    const auto eq = command.find('=');
    if (eq == std::string::npos)
        return values;
    std::size_t pos = eq + 1;
    // The position may equal the size: "AT+CMGS=" and a trailing comma then still yield one last
    // item, 0.
    while (pos <= command.size()) {
        const auto comma = command.find(',', pos);
        const std::string item =
            command.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        values.push_back(item.empty() ? 0 : std::atoi(item.c_str()));
        if (comma == std::string::npos)
            break;
        pos = comma + 1;
    }
    return values;
}

} // namespace

// The other members are filled from m_scenario, not from the moved-from argument, which relies on
// m_scenario being declared before them.
ModemSimulator::ModemSimulator(SimScenario scenario)
    : m_scenario(std::move(scenario)), m_start(std::chrono::steady_clock::now()), m_echo(m_scenario.echo),
      m_nextReference(m_scenario.firstReference), m_stored(m_scenario.stored),
      m_incomingFired(m_scenario.incoming.size(), false) {
    PublishStored();
    // Starts as if a send command had already been accepted: the first bytes read are PDU body,
    // and the PDU is checked against atPromptLength.
    if (m_scenario.atPrompt) {
        m_inPdu = true;
        m_pduLength = m_scenario.atPromptLength;
    }
    for (std::size_t i = 0; i < m_scenario.incoming.size(); ++i)
        if (m_scenario.incoming[i].atMs) {
            // Marked as fired so that OnCommand does not schedule the same message again. The
            // delay counts from construction, not from Start.
            m_incomingFired[i] = true;
            const std::string pdu = m_scenario.incoming[i].pdu;
            m_scheduled.push_back(
                {m_start + std::chrono::milliseconds(*m_scenario.incoming[i].atMs), "\x01" + pdu});
        }
}

// The thread is joined before the descriptors are closed, since the loop uses them until it ends.
ModemSimulator::~ModemSimulator() {
    Stop();
    if (!m_linkPath.empty()) {
        // lstat looks at the link itself, so whatever else has taken its place at that path is
        // left alone.
        struct stat st {};
        if (lstat(m_linkPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            unlink(m_linkPath.c_str());
    }
    // Descriptors that Open never reached are still -1 and are skipped.
    for (int fd : {m_master, m_slaveKeep, m_wake[0], m_wake[1]})
        if (fd >= 0)
            close(fd);
}

// On failure the descriptors opened so far stay in the members, and the destructor closes them.
bool ModemSimulator::Open(const std::string& linkPath, std::string& error) {
    // Reads errno, so it has to run directly after the call that failed.
    const auto fail = [&](const char* call) {
        error = std::string(call) + " error: " + std::to_string(errno) + " (" + std::strerror(errno) + ")";
        return false;
    };
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0)
        return fail("posix_openpt");
    if (grantpt(m_master) != 0)
        return fail("grantpt");
    if (unlockpt(m_master) != 0)
        return fail("unlockpt");
    char name[128];
    if (ptsname_r(m_master, name, sizeof name) != 0)
        return fail("ptsname_r");
    m_slavePath = name;
    // With no slave end open, Linux reports a hang-up on the master and poll would return at once
    // on each pass.
    m_slaveKeep = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slaveKeep < 0)
        return fail("open");
    // The modem's side of the line is raw: no echo or CR rewriting by the terminal itself.
    termios tio{};
    if (tcgetattr(m_slaveKeep, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(m_slaveKeep, TCSANOW, &tio);
    }
    // A full terminal buffer must make write fail instead of block, because Flush limits how long
    // it waits.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // Both ends are non-blocking: Run drains the pipe until a read fails, and a writer facing a
    // full pipe does not hang. A byte lost that way does not matter, as those already in the pipe
    // wake the loop.
    if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return fail("pipe2");
    if (!linkPath.empty()) {
        struct stat st {};
        // Only a symbolic link is replaced. A regular file at this path stays, and symlink then
        // fails.
        if (lstat(linkPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            unlink(linkPath.c_str());
        if (symlink(name, linkPath.c_str()) != 0)
            return fail("symlink");
        // Set only after success, so the destructor removes only a link that was made here.
        m_linkPath = linkPath;
    }
    return true;
}

// Does nothing while a thread is already held. m_stopping is never set back, so a Run begun after
// Stop returns at once.
void ModemSimulator::Start() {
    if (!m_thread.joinable())
        m_thread = std::thread([this] { Run(); });
}

void ModemSimulator::Stop() {
    // The flag goes up before the wake byte, so the woken loop sees it and does not wait out its
    // poll timeout. A Run on the caller's own thread is told to end but not waited for.
    m_stopping = true;
    if (m_wake[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const auto n = write(m_wake[1], &byte, 1);
    }
    if (m_thread.joinable())
        m_thread.join();
}

// The item is queued before the byte is written, so the loop finds it when it wakes. The value of
// the byte has no meaning; Run throws it away.
void ModemSimulator::InjectIncoming(const std::string& pdu) {
    {
        std::lock_guard lock(m_injectMutex);
        m_injected.push_back("\x01" + pdu);
    }
    const char byte = 1;
    [[maybe_unused]] const auto n = write(m_wake[1], &byte, 1);
}

// Same path as InjectIncoming, but the \x02 tag makes Run queue the text for output unchanged,
// without logging or storing it.
void ModemSimulator::InjectRaw(const std::string& text) {
    {
        std::lock_guard lock(m_injectMutex);
        m_injected.push_back("\x02" + text);
    }
    const char byte = 1;
    [[maybe_unused]] const auto n = write(m_wake[1], &byte, 1);
}

// Returns a copy, so the caller can walk it while the simulator goes on appending.
std::vector<nlohmann::json> ModemSimulator::LogEntries() const {
    std::lock_guard lock(m_logMutex);
    return m_log;
}

// Reads the published copy, because m_stored belongs to the simulator's thread and has no lock.
std::vector<int> ModemSimulator::StoredIndexes() const {
    std::lock_guard lock(m_logMutex);
    return m_storedIndexes;
}

// Makes a sorted copy of the indexes for other threads. A change to m_stored stays invisible to
// StoredIndexes until this runs. The list is built first, so the lock is held only for the move.
void ModemSimulator::PublishStored() {
    std::vector<int> indexes;
    for (const auto& m : m_stored)
        indexes.push_back(m.index);
    std::sort(indexes.begin(), indexes.end());
    std::lock_guard lock(m_logMutex);
    m_storedIndexes = std::move(indexes);
}

std::uint32_t ModemSimulator::ElapsedMs() const {
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start)
            .count());
}

// The file and m_log are written under one lock, which keeps their order the same. The file is
// opened for appending and closed again for each entry, one JSON object per line.
void ModemSimulator::Log(nlohmann::json entry) {
    entry["t_ms"] = ElapsedMs();
    std::lock_guard lock(m_logMutex);
    if (!m_scenario.logPath.empty()) {
        std::ofstream out(m_scenario.logPath, std::ios::app);
        out << entry.dump() << '\n';
    }
    m_log.push_back(std::move(entry));
}

void ModemSimulator::Run() {
    char buffer[512];
    while (!m_stopping) {
        // 200 ms is the longest wait, and scheduled texts can only shorten it: with items due in
        // 120 and 50 ms the timeout becomes 120, then 50. An overdue item makes it 0.
        int timeout = 200;
        const auto now = std::chrono::steady_clock::now();
        for (const auto& s : m_scheduled) {
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(s.due - now).count();
            timeout = std::clamp(static_cast<int>(wait), 0, timeout);
        }
        pollfd fds[2] = {{m_master, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // An interrupted poll goes on with both revents still 0, so only the due texts and the
        // output are handled. Another error ends the loop.
        if (poll(fds, 2, timeout) < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN) {
            const ssize_t n = read(m_master, buffer, sizeof buffer);
            if (n > 0)
                OnBytes(buffer, static_cast<std::size_t>(n));
        }
        if (fds[1].revents & POLLIN) {
            // One pass takes the whole queue, so any number of wake bytes means the same as one.
            while (read(m_wake[0], buffer, sizeof buffer) > 0) {
            }
            std::deque<std::string> injected;
            {
                // The swap keeps the lock short; delivery below runs without holding up the
                // injecting threads.
                std::lock_guard lock(m_injectMutex);
                injected.swap(m_injected);
            }
            for (const auto& item : injected) {
                if (item[0] == '\x01')
                    DeliverIncoming(item.substr(1));
                else
                    Emit(item.substr(1));
            }
        }
        // Runs after the input, so a text scheduled with delay 0 by a command just read goes out
        // in this same pass. Flush comes last and writes everything in the order it was queued.
        RunDue();
        Flush();
    }
}

// Works byte by byte and keeps its state in m_line, m_pdu and m_inPdu, because one read may end in
// the middle of a command or a PDU.
void ModemSimulator::OnBytes(const char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (m_inPdu) {
            if (c == '\x1A') {
                // Ctrl+Z ends the body. The echo is queued as one piece before OnSubmit, so it
                // precedes the result, and it follows the echo rule of the AT+CMGS command.
                m_inPdu = false;
                if (EchoFor("AT+CMGS"))
                    Emit(m_pdu + "\x1A");
                OnSubmit(m_pdu);
                m_pdu.clear();
            } else if (c == '\x1B') {
                // ESC drops the body and is answered with OK. OnSubmit is not called, so this does
                // not count as a send.
                m_inPdu = false;
                Log({{"abandoned", m_pdu}});
                m_pdu.clear();
                Respond({}, "OK");
            } else if (c != '\r' && c != '\n') {
                // Body text, whatever it looks like: "ATE1" typed here is part of the message.
                m_pdu += c;
            }
            continue;
        }
        if (c == '\x1B') {
            // ESC outside the prompt ends nothing and is not part of a command.
            continue;
        }
        if (c == '\r') {
            // A bare carriage return makes no command. The line keeps the case it was typed in;
            // OnCommand raises a copy and logs the original.
            const std::string line = m_line;
            m_line.clear();
            if (!line.empty())
                OnCommand(line);
        } else if (c == '\n' && m_line.empty()) {
            // a line feed after the carriage return of the previous command
        } else if (c == '\b' || c == '\x7F') {
            if (!m_line.empty())
                m_line.pop_back();
        } else {
            m_line += c;
        }
    }
}

bool ModemSimulator::EchoFor(const std::string& command) const {
    return m_echo && !MatchesAny(command, m_scenario.noEchoFor);
}

// Handles a line in a fixed order: log, echo, noise, then one of refusal, silence, a scenario
// answer or the built-in answer, and last the incoming messages tied to the command.
void ModemSimulator::OnCommand(const std::string& line) {
    const std::string command = Upper(line);
    Log({{"command", line}});
    // Comes before the answer, so "ATE0" itself is still echoed while echo is on.
    if (EchoFor(command))
        Emit(line + "\r");
    // Other text is logged and echoed only. It uses up no refusal and sets off no incoming
    // message.
    if (!StartsWith(command, "AT"))
        return;
    if (m_scenario.noiseAfterEcho)
        for (const auto& noise : m_scenario.noise)
            Emit("\r\n" + noise + "\r\n");
    // With refuseFirst at 2, the first two AT lines get refuseWith and the third is processed.
    if (m_refused < m_scenario.refuseFirst) {
        ++m_refused;
        Respond({}, m_scenario.refuseWith);
    } else if (!MatchesAny(command, m_scenario.silent)) {
        // The whole upper-cased command is the key, and the text goes out with no line breaks
        // added. As with a silent command, Answer is not called, so a listed "AT+CNMI=..." changes
        // no routing and a listed "AT+CMGD=..." deletes nothing.
        if (const auto custom = m_scenario.answers.find(command); custom != m_scenario.answers.end())
            Emit(custom->second);
        else if (!Answer(command))
            Respond({}, "ERROR");
    }
    for (std::size_t i = 0; i < m_scenario.incoming.size(); ++i) {
        const auto& in = m_scenario.incoming[i];
        // Each entry fires once, even when the command was refused or left unanswered. An empty
        // afterCommand matches the first AT line.
        if (!m_incomingFired[i] && StartsWith(command, Upper(in.afterCommand))) {
            m_incomingFired[i] = true;
            Schedule(in.delayMs, "\x01" + in.pdu);
        }
    }
    // Answer may have deleted messages, and other threads should see that now.
    PublishStored();
}

// False for a command this modem does not know.
bool ModemSimulator::Answer(const std::string& command) {
    // Empty when the command has no '=', so the branches below check the size before they index.
    const std::vector<int> params = Parameters(command);
    if (command == "AT" || command == "ATZ" || StartsWith(command, "AT+CMEE") ||
        StartsWith(command, "AT+CMGF=")) {
        Respond({}, "OK");
    } else if (command == "ATE0" || command == "ATE1") {
        m_echo = command == "ATE1";
        Respond({}, "OK");
    } else if (command == "ATI" || command == "AT+CGMI" || command == "AT+CGMM") {
        Respond({"VEXLOR SIMULATED GSM MODEM"}, "OK");
    } else if (command == "AT+CSQ") {
        Respond({"+CSQ: " + std::to_string(m_scenario.rssi) + "," + std::to_string(m_scenario.ber)}, "OK");
    } else if (command == "AT+CGSN") {
        Respond(m_scenario.imei.empty() ? std::vector<std::string>{}
                                        : std::vector<std::string>{m_scenario.imei},
                "OK");
    } else if (StartsWith(command, "AT+CPMS=")) {
        // The same count is given for all three storages: two messages give "+CPMS:
        // 2,30,2,30,2,30".
        const std::string used = std::to_string(m_stored.size());
        Respond({"+CPMS: " + used + ",30," + used + ",30," + used + ",30"}, "OK");
    } else if (StartsWith(command, "AT+CNMI=")) {
        // Four values are required because the fourth is read below. refuseFirstCnmi turns down
        // every request whose first value is 2, however often it comes.
        if (params.size() < 4 || (params[0] == 2 && m_scenario.refuseFirstCnmi)) {
            Respond({}, "ERROR");
        } else {
            // The second value steers DeliverIncoming and the fourth the status reports in
            // OnSubmit. "AT+CNMI=1,2,0,1" sends messages straight to the port and turns reports
            // on.
            m_cnmiMt = params[1];
            m_cnmiDs = params[3];
            Respond({}, "OK");
        }
    } else if (command == "AT+CMGL=4") {
        // Counted before the check, so failListings numbers the listings from 1 and failed ones
        // count too.
        ++m_listings;
        if (m_scenario.cmglError ||
            std::count(m_scenario.failListings.begin(), m_scenario.failListings.end(), m_listings) > 0) {
            Respond({}, "ERROR");
        } else {
            std::vector<std::string> info;
            // Lists in order of arrival, which need not be index order, and leaves the status as
            // it is, unlike AT+CMGR below.
            for (const auto& m : m_stored) {
                info.push_back("+CMGL: " + std::to_string(m.index) + "," + std::to_string(m.stat) + ",," +
                               std::to_string(PduLengthAfterSca(m.pdu)));
                info.push_back(m.pdu);
            }
            Respond(info, "OK");
        }
    } else if (StartsWith(command, "AT+CMGR=") && !params.empty()) {
        const auto found = std::find_if(m_stored.begin(), m_stored.end(),
                                        [&](const StoredMessage& m) { return m.index == params[0]; });
        if (found == m_stored.end()) {
            Respond({}, "+CMS ERROR: 321"); // invalid memory index
        } else {
            Respond({"+CMGR: " + std::to_string(found->stat) + ",," +
                         std::to_string(PduLengthAfterSca(found->pdu)),
                     found->pdu},
                    "OK");
            // The reply is already built, so the first read shows status 0 and later ones show 1.
            if (found->stat == 0)
                found->stat = 1; // read now
        }
    } else if (StartsWith(command, "AT+CMGD=")) {
        // "AT+CMGD=1,4" empties the memory whatever the index, while "AT+CMGD=3" removes place 3.
        // An empty place is answered with OK as well.
        if (params.size() >= 2 && params[1] == 4)
            m_stored.clear();
        else if (!params.empty())
            std::erase_if(m_stored, [&](const StoredMessage& m) { return m.index == params[0]; });
        Respond({}, "OK");
    } else if (StartsWith(command, "AT+CMGS=") && !params.empty() && params[0] > 0) {
        // Body mode begins at once, even when the prompt is delayed, so bytes sent before the
        // prompt already belong to the PDU. A length of 0 does not get here and ends as ERROR.
        m_inPdu = true;
        m_pduLength = params[0];
        m_pdu.clear();
        if (m_scenario.promptDelayMs > 0)
            Schedule(m_scenario.promptDelayMs, "\x02\r\n> ");
        else
            Emit("\r\n> ");
    } else {
        return false;
    }
    return true;
}

// A failure set by the scenario comes first, then the check of the PDU, then acceptance. Each body
// ended with Ctrl+Z raises m_sends, so failSends counts from 1 and includes failed sends.
void ModemSimulator::OnSubmit(const std::string& pdu) {
    ++m_sends;
    const SubmitInfo info = DecodeSubmit(pdu);
    nlohmann::json entry{{"submit", SubmitToJson(info, pdu)}, {"send", m_sends}};
    const auto failure = std::find_if(m_scenario.failSends.begin(), m_scenario.failSends.end(),
                                      [&](const SendFailure& f) { return f.send == m_sends; });
    if (failure != m_scenario.failSends.end()) {
        entry["failed"] = true;
        Log(entry);
        // A mode other than these two sends no result at all, which leaves the program waiting.
        if (failure->mode == SendFailureMode::Error)
            Respond({}, "ERROR");
        else if (failure->mode == SendFailureMode::CmsError)
            Emit("\r\n+CMS ERROR: 500\r\n");
        return;
    }
    // After "AT+CMGS=20" the PDU must have exactly 20 octets beyond its service-centre field.
    if (!info.ok || info.cmgsLength != m_pduLength) {
        // What a modem says to a PDU that does not match its announced length or cannot be read.
        entry["failed"] = true;
        entry["announced_length"] = m_pduLength;
        Log(entry);
        Emit("\r\n+CMS ERROR: 304\r\n");
        return;
    }
    const int reference = m_nextReference;
    // Goes from 255 back to 0, as the reference is one octet. Failed sends do not use one up.
    m_nextReference = (m_nextReference + 1) % 256;
    entry["reference"] = reference;
    Log(entry);
    // The delayed text does not pass through Respond, so it carries its own line breaks and gets
    // no noise before the OK.
    if (m_scenario.answerDelayMs > 0)
        Schedule(m_scenario.answerDelayMs, "\x02\r\n+CMGS: " + std::to_string(reference) + "\r\n\r\nOK\r\n");
    else
        Respond({"+CMGS: " + std::to_string(reference)}, "OK");
    // A report needs both the request bit in the PDU and a fourth AT+CNMI value of 1.
    if (info.statusReportRequest && m_cnmiDs == 1) {
        std::uint32_t delay = m_scenario.answerDelayMs;
        for (const int status : m_scenario.reportStatuses) {
            // The delays add up: an answer after 100 ms, a report delay of 50 and two statuses
            // give reports at 150 and 200 ms.
            delay += m_scenario.reportDelayMs;
            const std::string report = BuildStatusReport(reference, info.number, status);
            Schedule(delay,
                     "\x02\r\n+CDS: " + std::to_string(PduLengthAfterSca(report)) + "\r\n" + report + "\r\n");
        }
    }
}

// Info "+CSQ: 20,0" with final "OK" becomes "\r\n+CSQ: 20,0\r\n\r\nOK\r\n". Noise goes between the
// two parts, and the whole is queued as one text.
void ModemSimulator::Respond(const std::vector<std::string>& info, const std::string& final) {
    std::string text;
    if (!info.empty()) {
        text += "\r\n";
        for (const auto& line : info)
            text += line + "\r\n";
    }
    if (m_scenario.noiseBeforeFinal)
        for (const auto& noise : m_scenario.noise)
            text += "\r\n" + noise + "\r\n";
    text += "\r\n" + final + "\r\n";
    Emit(text);
}

// Only queues; nothing reaches the terminal before the Flush that ends the pass.
void ModemSimulator::Emit(std::string text) {
    m_out.push_back(std::move(text));
}

void ModemSimulator::Flush() {
    for (const auto& text : m_out) {
        // A chunk size of 0 means the whole text at once; with 8, a text of 20 bytes goes out as
        // 8, 8 and 4.
        const std::size_t step = m_scenario.chunkSize == 0 ? text.size() : m_scenario.chunkSize;
        for (std::size_t pos = 0; pos < text.size(); pos += step) {
            const std::string piece = text.substr(pos, step);
            std::size_t written = 0;
            // Each failed write waits up to 20 ms for room, so after 50 tries, about a second, the
            // rest of the piece is dropped. Without the limit a port that nobody reads would stall
            // the loop.
            for (int tries = 0; written < piece.size() && tries < 50; ++tries) {
                const ssize_t n = write(m_master, piece.data() + written, piece.size() - written);
                if (n > 0) {
                    written += static_cast<std::size_t>(n);
                } else {
                    pollfd pfd{m_master, POLLOUT, 0};
                    poll(&pfd, 1, 20);
                }
            }
            // Pauses between the chunks of one text, not after its last. The loop reads no input
            // meanwhile.
            if (m_scenario.chunkGapMs > 0 && pos + step < text.size())
                std::this_thread::sleep_for(std::chrono::milliseconds(m_scenario.chunkGapMs));
        }
    }
    m_out.clear();
}

// The text must begin with its tag byte, which RunDue strips.
void ModemSimulator::Schedule(std::uint32_t delayMs, std::string text) {
    m_scheduled.push_back(
        {std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs), std::move(text)});
}

void ModemSimulator::RunDue() {
    const auto now = std::chrono::steady_clock::now();
    std::vector<Scheduled> due;
    // One moment decides for all items, and the due ones are moved out before any of them is
    // handled.
    std::erase_if(m_scheduled, [&](const Scheduled& s) {
        if (s.due > now)
            return false;
        due.push_back(s);
        return true;
    });
    // Sends by due time, not by order of scheduling; items due at the same moment keep the order
    // they were scheduled in.
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.due < b.due; });
    for (const auto& s : due) {
        if (s.text[0] == '\x01')
            DeliverIncoming(s.text.substr(1));
        else
            Emit(s.text.substr(1));
    }
}

void ModemSimulator::DeliverIncoming(const std::string& pdu) {
    // Logs whether the message goes straight to the port. If it does, it is not stored and no
    // later listing shows it.
    Log({{"incoming", pdu}, {"routed", m_cnmiMt == 2}});
    if (m_cnmiMt == 2) {
        Emit("\r\n+CMT: ," + std::to_string(PduLengthAfterSca(pdu)) + "\r\n" + pdu + "\r\n");
        return;
    }
    // Without routing the message stays in the SIM, to be listed later; mt=1 announces where it went.
    // A real SIM reuses the lowest free place.
    int index = 1;
    // With places 1, 2 and 4 taken, the new message gets 3. The search has no upper limit.
    while (std::any_of(m_stored.begin(), m_stored.end(),
                       [&](const StoredMessage& m) { return m.index == index; }))
        ++index;
    // Status 0 means unread, until AT+CMGR turns it into 1.
    m_stored.push_back({index, 0, pdu});
    PublishStored();
    // With dropIndications the message is stored but not announced, so the program finds it only
    // by listing.
    if (m_cnmiMt == 1 && !m_scenario.dropIndications)
        Emit("\r\n+CMTI: \"SM\"," + std::to_string(index) + "\r\n");
}

} // namespace vexlor::sim
