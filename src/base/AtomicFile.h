#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <sys/types.h>

namespace vexlor {

// Where a symbolic link lies and who made it, as the write below sees it before following the link.
struct LinkPlace {
    uid_t folderOwner = 0;
    mode_t folderMode = 0;
    uid_t linkOwner = 0;
    uid_t user = 0; // who follows the link (the effective user of the process)
};

// Whether a link may be followed to write through it. In a folder that everyone may write and that
// keeps files from being removed by others (sticky, like /tmp), another user may plant a link under the
// name the user is about to write, pointing to one of the user's own files; there only the user's own
// links and those of the folder's owner are followed. It is the kernel's rule for fs.protected_symlinks,
// applied by the program itself so that it holds where the setting is off.
bool MayFollowLink(const LinkPlace& place);

// A write refused because its path is a link another user planted in a shared folder (see above); the
// text is the reason for the operator.
class RefusedLinkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes a file so that it is never seen half written: the content goes to a new file beside the
// target, is flushed to the disk, and is renamed over the target; the folder is then flushed too, so
// that the rename survives a power cut. A new file is private (0600) whatever the umask; a target that
// already exists keeps its permissions. A target that is a symbolic link stays one, and the file it
// points to is the one replaced, unless MayFollowLink refuses the link (or any link it leads to): then
// RefusedLinkError is raised and nothing is written. Any failure leaves the old file as it was and no
// temporary file behind, and raises std::system_error (or whatever `write` throws).
void WriteFileAtomically(const std::filesystem::path& path, const std::function<void(std::ostream&)>& write);
void WriteFileAtomically(const std::filesystem::path& path, std::string_view content);

} // namespace vexlor
