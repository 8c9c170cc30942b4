/*
 * Replaces a file by filling a temporary one beside it and renaming that over the target.
 * WriteFileAtomically first resolves links to find the real target, then hands the callback a
 * stream whose DescriptorBuffer drains into the temporary's descriptor. The closing steps depend
 * on their order: stream flush, permissions, fsync, close, rename, folder flush. Errors travel as
 * exceptions, and one catch block removes the temporary before passing them on.
 */
#include "base/AtomicFile.h"

#include "base/PrivateFiles.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <random>
#include <streambuf>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vexlor {
namespace {

namespace fs = std::filesystem;

// Being noreturn, it can stand as the last statement of a function that must return a value, as in
// ResolveLinks and CreateTemporary.
[[noreturn]] void ThrowErrno(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

std::string RefusedLinkText(const fs::path& link, const fs::path& folder) {
    return "Файл «" + link.string() + "» не записан: это символическая ссылка, которую другой пользователь " +
           "оставил в общей папке «" + folder.string() + "». Выберите другое имя файла или другую папку.";
}

// The file a path names once symbolic links are followed (as far as they lead: the last link may point
// to a file that does not exist yet, which is then the one created). Each link is checked where it lies
// before it is followed.
fs::path ResolveLinks(const fs::path& path) {
    fs::path current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat link {};
        // A failed lstat also ends the walk: a missing file is a valid target, and other errors
        // come up again when the temporary is created.
        if (::lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
            return current;
        // A bare file name has an empty parent path, which stat would reject, so the current
        // folder is named explicitly.
        const fs::path folder = current.has_parent_path() ? current.parent_path() : fs::path(".");
        struct stat place {};
        if (::stat(folder.c_str(), &place) != 0)
            ThrowErrno(errno, "open " + folder.string());
        if (!MayFollowLink({place.st_uid, place.st_mode, link.st_uid, ::geteuid()}))
            throw RefusedLinkError(RefusedLinkText(current, folder));
        std::error_code error;
        const fs::path target = fs::read_symlink(current, error);
        if (error)
            ThrowErrno(error.value(), "read link " + current.string());
        // A relative link target counts from the folder of the link, not from the working
        // directory: /tmp/a pointing to "b" leads to /tmp/b.
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    // Reached after 40 links, which is how a loop of links ends.
    ThrowErrno(ELOOP, "open " + path.string());
}

// A stream buffer that writes to a file descriptor, retrying interrupted and partial writes.
class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int fd) : m_fd(fd) { setp(m_buffer, m_buffer + sizeof m_buffer); }
    int Error() const { return m_error; }

protected:
    int_type overflow(int_type c) override {
        // The full buffer must be drained before c is stored, as there is no room for it until
        // setp resets the pointers. An eof argument asks for draining alone, and not_eof then
        // turns it into a value that does not read as failure.
        if (!Drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Drain() ? 0 : -1; }

private:
    bool Drain() {
        const char* data = pbase();
        std::size_t left = static_cast<std::size_t>(pptr() - pbase());
        while (left > 0) {
            const ssize_t written = ::write(m_fd, data, left);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                // Kept because the stream itself remembers only that it failed;
                // WriteFileAtomically reads the cause through Error().
                m_error = errno;
                return false;
            }
            data += written;
            left -= static_cast<std::size_t>(written);
        }
        setp(m_buffer, m_buffer + sizeof m_buffer);
        return true;
    }

    int m_fd;
    int m_error = 0;
    char m_buffer[1 << 16];
};

// A new file beside `target` under a name no other writer uses; created private.
int CreateTemporary(const fs::path& target, fs::path& temporary) {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = target;
        temporary += ".tmp" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
                     std::to_string(random() % 1000000);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFileMode);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            ThrowErrno(errno, "create " + temporary.string());
    }
    ThrowErrno(EEXIST, "create " + temporary.string());
}

void SyncFolder(const fs::path& folder) {
    const fs::path name = folder.empty() ? fs::path(".") : folder;
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        ThrowErrno(errno, "open " + name.string());
    const int result = ::fsync(fd);
    // Saved before close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    // Some file systems cannot flush a folder; the rename is done either way.
    if (result != 0 && error != EINVAL && error != ENOTSUP)
        ThrowErrno(error, "flush " + name.string());
}

} // namespace

bool MayFollowLink(const LinkPlace& place) {
    // Both bits are needed: mode 1777 counts as shared, while 0777 without the sticky bit does
    // not, and there any link is followed.
    const bool shared = (place.folderMode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return !shared || place.linkOwner == place.user || place.linkOwner == place.folderOwner;
}

void WriteFileAtomically(const fs::path& path, const std::function<void(std::ostream&)>& write) {
    const fs::path target = ResolveLinks(path);
    struct stat existing {};
    const bool replacing = ::stat(target.c_str(), &existing) == 0;
    if (replacing && !S_ISREG(existing.st_mode))
        ThrowErrno(EISDIR, "write " + target.string());

    fs::path temporary;
    // Stands outside the try block, because a failure here leaves no temporary to remove.
    int fd = CreateTemporary(target, temporary);
    try {
        DescriptorBuffer buffer(fd);
        std::ostream out(&buffer);
        write(out);
        out.flush();
        if (!out)
            ThrowErrno(buffer.Error() != 0 ? buffer.Error() : EIO, "write " + temporary.string());
        // Done before the rename, so the target never appears under its name with the private
        // mode. The mask drops the file type bits: 0100644 becomes 0644.
        if (replacing && ::fchmod(fd, existing.st_mode & 07777) != 0)
            ThrowErrno(errno, "set the permissions of " + temporary.string());
        // Without this flush a power cut after the rename could leave the new name on content that
        // never reached the disk.
        if (::fsync(fd) != 0)
            ThrowErrno(errno, "flush " + temporary.string());
        const int closed = ::close(fd);
        // Cleared before the result is checked, so that the catch block does not close the
        // descriptor twice.
        fd = -1;
        if (closed != 0)
            ThrowErrno(errno, "close " + temporary.string());
        if (::rename(temporary.c_str(), target.c_str()) != 0)
            ThrowErrno(errno, "rename to " + target.string());
    } catch (...) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    SyncFolder(target.parent_path());
}

void WriteFileAtomically(const fs::path& path, std::string_view content) {
    WriteFileAtomically(path, [content](std::ostream& out) {
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    });
}

} // namespace vexlor
