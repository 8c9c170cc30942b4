#include "link/ResultLines.h"

#include "link/ModemChannel.h"
#include "link/ModemMemoryLines.h"

#include <cerrno>
#include <cstdlib>

namespace vexlor {

namespace {

// Cuts the first line (up to the first CR) with its terminator, CR LF or CR alone.
bool TakeLine(std::string& buffer, std::string& line) {
    // An LF at the front is the rest of a CR LF whose CR came with the previous read; it belongs to the
    // line already taken, not to the next one (a PDU line must not start with it).
    if (!buffer.empty() && buffer.front() == '\n')
        buffer.erase(0, 1);
    const auto cr = buffer.find('\r');
    if (cr == std::string::npos)
        return false;
    line = buffer.substr(0, cr);
    const std::size_t terminator = cr + 1 < buffer.size() && buffer[cr + 1] == '\n' ? 2 : 1;
    buffer.erase(0, cr + terminator);
    return true;
}

std::string SendReferenceText(const std::string& line) {
    // The reference follows the six characters of "+CMGS:", taken to start the line.
    const std::string digits = line.size() > 6 ? line.substr(6, 100) : std::string();
    long value = 0;
    if (!ParseLeadingBlankInteger(digits, value) || value < 0 || value > 255)
        value = 256;
    return std::to_string(value);
}

} // namespace

bool ParseLeadingBlankInteger(const std::string& text, long& value) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i == text.size())
        return false;
    const char* begin = text.c_str() + i;
    if (*begin != '+' && *begin != '-' && (*begin < '0' || *begin > '9'))
        return false;
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(begin, &end, 10);
    if (errno == ERANGE || end == begin || *end != '\0' ||
        (end - begin == 1 && (*begin == '+' || *begin == '-')))
        return false;
    value = parsed;
    return true;
}

bool NextResultLine(std::string& buffer, std::uint8_t& pendingPduKind, ResultLineKind& kind,
                    std::string& text) {
    std::string line;
    if (!TakeLine(buffer, line))
        return false;
    kind = ResultLineKind::Other;
    text.clear();
    if (pendingPduKind != kPendingNone) {
        kind = static_cast<ResultLineKind>(pendingPduKind);
        text = line;
        pendingPduKind = kPendingNone;
    } else if (line.find("+CMGS:") != std::string::npos) {
        kind = ResultLineKind::SendReference;
        text = SendReferenceText(line);
    } else if (line.find("+CDS:") != std::string::npos) {
        pendingPduKind = kPendingStatusReport;
    } else if (line.find("+CMT:") != std::string::npos) {
        pendingPduKind = kPendingIncomingSms;
    } else if (const auto at = line.find("+CMTI:"); at != std::string::npos) {
        // Only the SIM memory: the preparation makes it the one the reads and deletions address.
        std::string memory;
        int index = 0;
        if (ParseNewMessageIndication(std::string_view(line).substr(at), memory, index) &&
            (memory == "SM" || memory.empty())) {
            kind = ResultLineKind::StoredIncoming;
            text = std::to_string(index);
        }
    }
    return true;
}

bool NextResultLine(ModemChannel& channel, ResultLineKind& kind, std::string& text) {
    return NextResultLine(channel.ReceiveBuffer(), channel.PendingPduKind(), kind, text);
}

} // namespace vexlor
