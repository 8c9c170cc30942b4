#include "base/DataDirectory.h"

#include <cstdlib>
#include <system_error>

namespace vexlor {

std::filesystem::path ExecutableDirectory() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::filesystem::current_path();
    return exe.parent_path();
}

std::filesystem::path DataDirectory() {
    if (const char* dir = std::getenv("SMSVEXLOR_DATA_DIR"); dir != nullptr && *dir != '\0')
        return std::filesystem::path(dir);
    return ExecutableDirectory();
}

} // namespace vexlor

namespace vexlor {

std::filesystem::path DatabaseDirectory() {
    return DataDirectory() / "Local Tables";
}

} // namespace vexlor
