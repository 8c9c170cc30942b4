/*
 * Separates the lines a modem sends unasked from the answer to a command. The two tests compare a
 * single line with fixed tables, and StripUnsolicitedLines cuts an answer into lines, puts the
 * complete ones to these tests and copies what remains byte for byte. No state is kept between
 * calls, so each answer is judged by itself.
 */
#include "link/UnsolicitedLines.h"

#include <strings.h>

namespace vexlor {

namespace {

struct StatusLine {
    std::string_view text;
    bool wholeLine; // the line is exactly this text; otherwise it begins with it
};

// Status lines seen from common modems (Huawei "^...", SIM800, Quectel, 27.007 indications).
constexpr StatusLine kStatusLines[] = {
    {"^RSSI:", false},    {"^DSFLOWRPT:", false}, {"^MODE:", false},     {"^BOOT:", false},
    {"^SRVST:", false},   {"^SIMST:", false},     {"^HCSQ:", false},     {"^CEND:", false},
    {"^ORIG:", false},    {"^CONF:", false},      {"^CONN:", false},     {"^STIN:", false},
    {"^SYSSTART", false}, {"^NDISSTAT:", false},  {"^SMMEMFULL", false}, {"+QIND:", false},
    {"+QUSIM:", false},   {"+CMTI:", false},      {"+CDSI:", false},     {"+CREG:", false},
    {"+CGREG:", false},   {"+CEREG:", false},     {"+CIEV:", false},     {"+CPIN: READY", true},
    {"+CFUN: 1", true},   {"Call Ready", true},   {"SMS Ready", true},   {"RDY", true},
    {"PB DONE", true},    {"+PACSP0", true},      {"+PACSP1", true},
};

constexpr std::string_view kPduHeaders[] = {"+CMT:", "+CDS:"};

std::string_view TrimLeft(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    return line;
}

std::string_view TrimRight(std::string_view line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return line;
}

// The length test comes first because a string_view need not end in a null byte, and strncasecmp
// must not run past its end.
bool StartsWithNoCase(std::string_view line, std::string_view prefix) {
    return line.size() >= prefix.size() && strncasecmp(line.data(), prefix.data(), prefix.size()) == 0;
}

} // namespace

bool IsUnsolicitedStatusLine(std::string_view line) {
    line = TrimLeft(line);
    // Whole-line entries compare lengths without trailing blanks: "+CFUN: 1 " matches with 8
    // characters, "+CFUN: 15" has 9 and does not. For the other entries whatever follows the
    // prefix is ignored.
    for (const auto& status : kStatusLines) {
        if (status.wholeLine
                ? TrimRight(line).size() == status.text.size() && StartsWithNoCase(line, status.text)
                : StartsWithNoCase(line, status.text))
            return true;
    }
    return false;
}

bool IsUnsolicitedPduHeader(std::string_view line) {
    line = TrimLeft(line);
    for (const auto header : kPduHeaders)
        if (StartsWithNoCase(line, header))
            return true;
    return false;
}

std::string StripUnsolicitedLines(std::string_view answer) {
    std::string out;
    out.reserve(answer.size());
    // Set by a PDU header and cleared by the next complete line that is not empty; empty lines in
    // between leave it set.
    bool dropNextLine = false;
    std::size_t pos = 0;
    while (pos < answer.size()) {
        std::size_t end = answer.find_first_of("\r\n", pos);
        const std::string_view content =
            answer.substr(pos, end == std::string_view::npos ? answer.npos : end - pos);
        // The terminator: any run of CR and LF that follows the line.
        std::size_t next = end == std::string_view::npos ? answer.size() : end;
        // Takes at most one CR and then one LF. In "OK\r\r\n" the first CR ends the line, and the
        // "\r\n" left over is read as an empty line.
        std::size_t terminatorEnd = next;
        if (terminatorEnd < answer.size() && answer[terminatorEnd] == '\r')
            ++terminatorEnd;
        if (terminatorEnd < answer.size() && answer[terminatorEnd] == '\n')
            ++terminatorEnd;
        // Text at the end without a terminator may be a line still arriving, so it is kept even
        // when it looks like a status line or follows a PDU header.
        const bool complete = end != std::string_view::npos;
        if (content.empty()) {
            out.append(answer.substr(pos, terminatorEnd - pos));
        } else if (complete && dropNextLine) {
            // This branch stands before the table tests, so the line after a header is dropped
            // whatever it holds.
            dropNextLine = false;
        } else if (complete && IsUnsolicitedStatusLine(content)) {
            // dropped with its terminator
        } else if (complete && IsUnsolicitedPduHeader(content)) {
            dropNextLine = true;
        } else {
            out.append(answer.substr(pos, terminatorEnd - pos));
        }
        // Each round passes at least one character, either content or a terminator, so the loop
        // ends.
        pos = terminatorEnd;
    }
    return out;
}

} // namespace vexlor
