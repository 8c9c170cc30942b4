#pragma once

#include <filesystem>

namespace vexlor {

// Where the program keeps its database, traffic logs and exception log: the folder named by the
// environment variable SMSVEXLOR_DATA_DIR, else the folder of the executable.
std::filesystem::path DataDirectory();

// The folder of the database, "Local Tables" in the data directory. The instance slots live there too, so
// that copies sharing one database see each other whatever their runtime directories are.
std::filesystem::path DatabaseDirectory();

// The folder of the running executable.
std::filesystem::path ExecutableDirectory();

} // namespace vexlor
