#pragma once

#include <filesystem>

namespace vexlor {

// Where the program keeps its database, traffic logs and exception log: the folder named by the
// environment variable SMSVEXLOR_DATA_DIR, else the folder of the executable.
std::filesystem::path DataDirectory();

// The folder of the running executable.
std::filesystem::path ExecutableDirectory();

} // namespace vexlor
