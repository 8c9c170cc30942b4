#pragma once

#include <cstdint>
#include <string>

namespace vexlor {

class ModemChannel;

// What a line taken from the receive buffer is.
enum class ResultLineKind : std::uint8_t {
    Other = 0,          // any other line, or a header line that sets the pending PDU kind
    StatusReport = 1,   // the PDU line after a "+CDS:" header
    IncomingSms = 2,    // the PDU line after a "+CMT:" header
    SendReference = 3,  // a "+CMGS:" line; the text is the reference 0-255, or 256 when unreadable
    StoredIncoming = 4, // a "+CMTI:" line naming the SIM memory; the text is the message's index there
};

// Takes the next complete line from the front of `buffer`; false when there is none yet.
bool NextResultLine(std::string& buffer, std::uint8_t& pendingPduKind, ResultLineKind& kind,
                    std::string& text);
bool NextResultLine(ModemChannel& channel, ResultLineKind& kind, std::string& text);

// A decimal integer with leading blanks allowed and nothing after it; false when unreadable.
bool ParseLeadingBlankInteger(const std::string& text, long& value);

} // namespace vexlor
