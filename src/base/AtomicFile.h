#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string_view>

namespace vexlor {

// Writes a file so that it is never seen half written: the content goes to a new file beside the
// target, is flushed to the disk, and is renamed over the target; the folder is then flushed too, so
// that the rename survives a power cut. A target that already exists keeps its permissions; a target
// that is a symbolic link stays one, and the file it points to is the one replaced. Any failure leaves
// the old file as it was and no temporary file behind, and raises std::system_error (or whatever
// `write` throws).
void WriteFileAtomically(const std::filesystem::path& path, const std::function<void(std::ostream&)>& write);
void WriteFileAtomically(const std::filesystem::path& path, std::string_view content);

} // namespace vexlor
