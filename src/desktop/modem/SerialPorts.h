#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vexlor::desktop {

// The serial ports the kernel knows: the entries of /sys/class/tty (or of `root`, for tests) that have a
// `device` link (ttyS*, ttyUSB*, ttyACM*; virtual terminals have none), sorted with their numbers in
// numeric order (ttyS2 before ttyS10). An unreadable folder gives an empty list.
std::vector<std::string> ListSerialPorts(const std::filesystem::path& root = "/sys/class/tty");

} // namespace vexlor::desktop
