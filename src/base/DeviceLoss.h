#pragma once

namespace vexlor {

// Whether a failed read or write (its errno) means the serial device itself is gone (a USB modem pulled out,
// a terminal whose other end closed), as opposed to a passing error worth another try.
bool IsVanishedDevice(int errorCode);

} // namespace vexlor
