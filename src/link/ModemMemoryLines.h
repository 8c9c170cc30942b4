#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vexlor {

// One message kept in the modem's memory, as a listing or a read gives it.
struct MemoryMessage {
    int index = -1;  // its place in the memory, the number "AT+CMGR" and "AT+CMGD" take
    int status = -1; // 0 received unread, 1 received read, 2 and 3 stored outgoing messages
    std::string pdu;
};

// The messages of an "AT+CMGL=4" answer ("+CMGL: <index>,<stat>,[<alpha>],<length>" and the PDU line after
// it); unsolicited lines anywhere in the answer are passed over. An entry whose header cannot be read is
// left out: its message stays in the memory.
std::vector<MemoryMessage> ParseMessageListing(std::string_view answer);

// The message of an "AT+CMGR=<index>" answer ("+CMGR: <stat>,[<alpha>],<length>" and the PDU line);
// false when the answer holds none (an empty place answers "OK" alone).
bool ParseReadMessage(std::string_view answer, int index, MemoryMessage& message);

// A new-message indication `+CMTI: "<memory>",<index>`: false for any other line.
bool ParseNewMessageIndication(std::string_view line, std::string& memory, int& index);

// The status of a "+CMGL:" line: the integer between its first and second comma; -1 when there is no
// second comma or the text there is not a number.
int ListingStatus(const std::string& line);

} // namespace vexlor
