/*
 * Creates folders and files with private modes and takes group and other access away from existing
 * ones the user owns. The create functions throw on failure, MakeOwnFolderPrivate ignores it, and
 * OpenPrivateForAppend returns -1.
 */
#include "base/PrivateFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vexlor {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void ThrowFor(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

} // namespace

void CreatePrivateDirectories(const fs::path& folder) {
    // Ends the recursion for a relative path: the parent of "data" is empty.
    if (folder.empty())
        return;
    std::error_code error;
    if (fs::is_directory(folder, error))
        return;
    const fs::path parent = folder.parent_path();
    // The root is its own parent, so without this test the recursion could go on without end.
    if (parent != folder)
        CreatePrivateDirectories(parent);
    // Another process may make the folder after the test above, so EEXIST is accepted here; the
    // check below rejects a name taken by something other than a folder.
    if (::mkdir(folder.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST)
        ThrowFor("create directory", folder, errno);
    if (!fs::is_directory(folder, error))
        ThrowFor("create directory", folder, ENOTDIR);
}

void MakeOwnFolderPrivate(const fs::path& folder) {
    struct stat info {};
    // lstat does not follow a symbolic link, so a link in the folder's place is left alone. The
    // mask keeps the owner's bits: 0755 becomes 0700.
    if (::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & 077) != 0)
        ::chmod(folder.c_str(), info.st_mode & 0700);
}

void CreatePrivateFile(const fs::path& file) {
    CreatePrivateDirectories(file.parent_path());
    int fd;
    do {
        // With O_EXCL an existing file gives EEXIST and keeps its content and mode.
        fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFileMode);
    } while (fd == -1 && errno == EINTR);
    if (fd != -1) {
        ::close(fd);
        return;
    }
    if (errno != EEXIST)
        ThrowFor("create file", file, errno);
}

int OpenPrivateForAppend(const fs::path& file) {
    int fd;
    do {
        fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kPrivateFileMode);
    } while (fd == -1 && errno == EINTR);
    // The mode given to open counts only for a new file, so an existing one is tightened through
    // its descriptor.
    struct stat info {};
    if (fd != -1 && ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 077) != 0)
        ::fchmod(fd, kPrivateFileMode);
    return fd;
}

} // namespace vexlor
