/*
 * Turns the modem's text answers about stored messages into indexes, statuses and PDU strings,
 * without talking to the modem. Both answer parsers first strip unsolicited lines and split the
 * rest into non-empty lines, so that a header and its PDU become neighbours; the indication parser
 * works on one line given by its caller. Unreadable numbers become -1, which callers test for
 * instead of catching an error.
 */
#include "link/ModemMemoryLines.h"

#include "link/UnsolicitedLines.h"

#include <cctype>

namespace vexlor {

namespace {

std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", pos);
        const std::string_view line = text.substr(pos, end == std::string_view::npos ? text.npos : end - pos);
        // CR LF yields an empty piece between its two characters; dropping it keeps pairs
        // adjacent, so "A\r\n\r\nB" gives just "A" and "B".
        if (!line.empty())
            lines.emplace_back(line);
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
    }
    return lines;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool IsPduLine(std::string_view line) {
    line = Trimmed(line);
    if (line.empty())
        return false;
    // The cast matters: isxdigit is undefined for a negative char, which a byte above 127 can be.
    for (const char c : line)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// A small non-negative decimal number, blanks around it allowed; -1 when unreadable.
int SmallNumber(std::string_view text) {
    text = Trimmed(text);
    // Nine digits reach at most 999999999, which fits a 32-bit int, so the sum below cannot
    // overflow.
    if (text.empty() || text.size() > 9)
        return -1;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The text after `prefix` when the line starts with it (blanks before it allowed).
bool After(std::string_view line, std::string_view prefix, std::string_view& rest) {
    line = Trimmed(line);
    if (line.substr(0, prefix.size()) != prefix)
        return false;
    // The result is a view into the caller's line and is valid only as long as that text lives.
    rest = line.substr(prefix.size());
    return true;
}

} // namespace

int ListingStatus(const std::string& line) {
    const auto first = line.find(',');
    if (first == std::string::npos)
        return -1;
    const auto second = line.find(',', first + 1);
    if (second == std::string::npos)
        return -1;
    // For "+CMGL: 3,1,,24" the commas around the status enclose "1", and the result is 1.
    const std::string field = line.substr(first + 1, second - first - 1);
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ')
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '-' || field[i] == '+'))
        negative = field[i++] == '-';
    // A sign with no digits after it is unreadable, as is a number longer than nine digits.
    if (i == field.size() || field.size() - i > 9)
        return -1;
    int value = 0;
    for (; i < field.size(); ++i) {
        if (field[i] < '0' || field[i] > '9')
            return -1;
        value = value * 10 + (field[i] - '0');
    }
    return negative ? -value : value;
}

std::vector<MemoryMessage> ParseMessageListing(std::string_view answer) {
    const std::vector<std::string> lines = Lines(StripUnsolicitedLines(answer));
    std::vector<MemoryMessage> messages;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view rest;
        if (!After(lines[i], "+CMGL:", rest))
            continue;
        const std::size_t comma = rest.find(',');
        MemoryMessage message;
        // Without a comma this reads the whole rest, but such an entry is refused below.
        message.index = SmallNumber(rest.substr(0, comma));
        message.status = ListingStatus(lines[i]);
        if (i + 1 >= lines.size() || !IsPduLine(lines[i + 1]))
            continue; // an entry without its PDU: the next line is looked at as a line of its own
        // Advancing i consumes the PDU line even if the entry is then dropped, so it is not
        // examined again as a header.
        message.pdu = std::string(Trimmed(lines[++i]));
        // An unreadable status does not exclude an entry; it stays -1 and the caller decides. The
        // index must be valid, because deletion needs it.
        if (comma != std::string_view::npos && message.index >= 0)
            messages.push_back(std::move(message));
    }
    return messages;
}

bool ParseReadMessage(std::string_view answer, int index, MemoryMessage& message) {
    const std::vector<std::string> lines = Lines(StripUnsolicitedLines(answer));
    // The bound i + 1 keeps the look at the following line in range and also covers an answer with
    // no lines.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        std::string_view rest;
        if (!After(lines[i], "+CMGR:", rest) || !IsPduLine(lines[i + 1]))
            continue;
        const std::size_t comma = rest.find(',');
        // The "+CMGR:" header carries no index, so the one the caller asked for is recorded.
        message.index = index;
        message.status = SmallNumber(rest.substr(0, comma));
        message.pdu = std::string(Trimmed(lines[i + 1]));
        return true;
    }
    return false;
}

bool ParseNewMessageIndication(std::string_view line, std::string& memory, int& index) {
    std::string_view rest;
    if (!After(line, "+CMTI:", rest))
        return false;
    // The last comma separates the index, so `+CMTI: "SM",3` gives the name SM and index 3.
    const std::size_t comma = rest.rfind(',');
    if (comma == std::string_view::npos)
        return false;
    std::string_view name = Trimmed(rest.substr(0, comma));
    // The length test keeps a lone quote, which is both front and back, from making the size below
    // wrap around.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    const int value = SmallNumber(rest.substr(comma + 1));
    if (value < 0)
        return false;
    // Both outputs are written only after every check has passed; on false they keep the caller's
    // values.
    memory = std::string(name);
    index = value;
    return true;
}

} // namespace vexlor
