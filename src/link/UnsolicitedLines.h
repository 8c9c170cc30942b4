#pragma once

#include <string>
#include <string_view>

namespace vexlor {

// Modems send status lines of their own at any moment, also between a command's echo and its answer.
// True for such a line (compared without regard to letter case, leading blanks ignored).
bool IsUnsolicitedStatusLine(std::string_view line);

// True for the headers of unsolicited lines that carry a PDU on the next line ("+CMT:", "+CDS:").
bool IsUnsolicitedPduHeader(std::string_view line);

// The answer without the unsolicited lines (and the PDU lines after an unsolicited PDU header);
// every other line keeps its terminator, so echo and answer stay as the modem sent them.
std::string StripUnsolicitedLines(std::string_view answer);

} // namespace vexlor
