#pragma once

#include <string>
#include <system_error>

namespace vexlor {

// The text of a system error code (errno) as the user is shown it: the program's own Russian words for
// the errors a user meets with files, folders, disks and serial ports, else the system's English text.
// Never depends on the locale the program runs under.
std::string SystemErrorText(int code);

// The system's English text of an error code (strerror under the C locale), which the logs for
// developers keep beside the Russian one.
std::string SystemErrorEnglishText(int code);

// The message of a system error (std::system_error, std::filesystem::filesystem_error) with the text of
// its code in the user's words; the operation and the file names it carries stay as they are.
std::string SystemErrorMessage(const std::system_error& error);

} // namespace vexlor
