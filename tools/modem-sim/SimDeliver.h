#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace vexlor::sim {

// An SMS-DELIVER from `number` ("+" and digits) with `text` (UTF-8) in UCS2, time-stamped `when` (UTC),
// in hex with the service-centre field a network puts in. Text past 70 UTF-16 units is cut off; empty when
// the number is not "+" and 1 to 20 digits or the text is empty.
std::string BuildDeliver(const std::string& number, const std::string& text, std::time_t when);

// What one line written to the simulator's control FIFO asks for: a PDU in hex is sent as it is,
// "NUMBER TEXT" becomes an SMS-DELIVER. Empty for a line that is neither.
std::optional<std::string> IncomingFromControlLine(const std::string& line, std::time_t now);

} // namespace vexlor::sim
