#pragma once

#include <filesystem>
#include <functional>
#include <ostream>

namespace vexlor::cli {

// Writes a CSV export where `--csv` says: "-" is the standard output; a pipe, a terminal or another
// device that is not a regular file is written directly (it cannot be renamed over); any other path
// gets its file written under a temporary name and renamed (WriteFileAtomically).
void WriteCsvOutput(const std::filesystem::path& target, const std::function<void(std::ostream&)>& write);

} // namespace vexlor::cli
