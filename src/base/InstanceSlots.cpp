#include "base/InstanceSlots.h"

#include "base/DataDirectory.h"
#include "base/PrivateFiles.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace vexlor {
namespace {

int OpenLockFile(const std::filesystem::path& file) {
    int fd;
    do {
        fd = open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kPrivateFileMode);
    } while (fd == -1 && errno == EINTR);
    struct stat info {};
    if (fd != -1 && fstat(fd, &info) == 0 && info.st_uid == geteuid() && (info.st_mode & 077) != 0)
        fchmod(fd, kPrivateFileMode); // left readable by an older version; a failure leaves it as it was
    return fd;
}

// Exclusive lock without waiting; false when another open file holds it.
bool TryLock(int fd) {
    int rc;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc == -1 && errno == EINTR);
    return rc == 0;
}

struct ProcessSlot {
    std::mutex mutex;
    std::optional<InstanceSlot> slot;
};

ProcessSlot& OwnSlot() {
    static ProcessSlot* own = new ProcessSlot; // kept to the very end of the process, never destroyed
    return *own;
}

} // namespace

std::string InstanceMutexName(int slot) {
    char name[32];
    std::snprintf(name, sizeof name, "Quillet_Mutex_%.2x", static_cast<unsigned>(slot));
    return name;
}

std::string InstanceLimitMessage() {
    return "Нельзя запускать более " + std::to_string(kInstanceSlotCount) + " экземпляров программы. ";
}

std::filesystem::path DefaultInstanceSlotDirectory() {
    return DatabaseDirectory();
}

InstanceSlot::~InstanceSlot() {
    if (m_fd != -1)
        close(m_fd);
}

InstanceSlot::InstanceSlot(InstanceSlot&& other) noexcept
    : m_number(other.m_number), m_fd(std::exchange(other.m_fd, -1)) {}

InstanceSlot& InstanceSlot::operator=(InstanceSlot&& other) noexcept {
    if (this != &other) {
        if (m_fd != -1)
            close(m_fd);
        m_number = other.m_number;
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

namespace {

std::string ClaimWaitText(const std::filesystem::path& file, std::chrono::milliseconds wait) {
    const long long seconds = (wait.count() + 999) / 1000;
    return "Программа не может начать работу: файл блокировки «" + file.string() +
           "» занят другим процессом дольше " + std::to_string(seconds) +
           " с. Закройте зависшую копию программы или узнайте, какой процесс держит этот файл.";
}

} // namespace

// Holds the folder's claim lock while it lives (waits for it, at most `wait`).
class InstanceSlots::ClaimGuard {
public:
    ClaimGuard(const std::filesystem::path& directory, std::chrono::milliseconds wait) {
        const std::filesystem::path file = directory / "Quillet_Mutex_claim";
        m_fd = OpenLockFile(file);
        if (m_fd == -1)
            return; // without the claim file the slots alone still decide
        // Claims take a moment, so a short poll loses nothing and lets the wait end.
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (!TryLock(m_fd)) {
            if (std::chrono::steady_clock::now() >= deadline) {
                close(m_fd);
                m_fd = -1;
                throw ClaimWaitTimeout(ClaimWaitText(file, wait));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~ClaimGuard() {
        if (m_fd != -1)
            close(m_fd);
    }
    ClaimGuard(const ClaimGuard&) = delete;
    ClaimGuard& operator=(const ClaimGuard&) = delete;

private:
    int m_fd;
};

InstanceSlots::InstanceSlots(std::filesystem::path directory, std::chrono::milliseconds claimWait)
    : m_directory(std::move(directory)), m_claimWait(claimWait) {}

std::filesystem::path InstanceSlots::SlotFile(int slot) const {
    return m_directory / InstanceMutexName(slot);
}

std::optional<InstanceSlot> InstanceSlots::CheckFreeMutex(int slot) const {
    const int fd = OpenLockFile(SlotFile(slot));
    if (fd == -1)
        return std::nullopt; // a file we may not open belongs to someone else: taken
    if (!TryLock(fd)) {
        close(fd);
        return std::nullopt;
    }
    return InstanceSlot(slot, fd);
}

std::optional<InstanceSlot> InstanceSlots::ClaimLowestFree() const {
    ClaimGuard guard(m_directory, m_claimWait);
    for (int slot = 0; slot < kInstanceSlotCount; ++slot)
        if (auto claimed = CheckFreeMutex(slot))
            return claimed;
    return std::nullopt;
}

bool InstanceSlots::OthersRunning(int own) const {
    for (int slot = 0; slot < kInstanceSlotCount; ++slot) {
        if (slot == own)
            continue;
        if (!CheckFreeMutex(slot)) // a free slot is held only for the test and released at once
            return true;
    }
    return false;
}

bool InstanceSlots::RunIfAlone(int own, const std::function<void()>& action) const {
    ClaimGuard guard(m_directory, m_claimWait);
    if (OthersRunning(own))
        return false;
    action();
    return true;
}

int InstanceNumber() {
    ProcessSlot& own = OwnSlot();
    std::lock_guard lock(own.mutex);
    return own.slot ? own.slot->Number() : -1;
}

std::optional<int> ClaimInstanceNumber() {
    ProcessSlot& own = OwnSlot();
    std::lock_guard lock(own.mutex);
    if (!own.slot) {
        // The first copy on a fresh data directory makes the folder the database will live in; a folder
        // that cannot be made is reported as such (std::filesystem::filesystem_error), not as 20 copies.
        const std::filesystem::path directory = DefaultInstanceSlotDirectory();
        CreatePrivateDirectories(directory);
        // Nobody else may open the lock files, and so nobody else can hold them to keep this user's
        // copies from starting.
        MakeOwnFolderPrivate(directory);
        own.slot = InstanceSlots(directory).ClaimLowestFree();
    }
    if (!own.slot)
        return std::nullopt;
    return own.slot->Number();
}

bool RunIfOnlyInstance(const std::function<void()>& action) {
    const int own = InstanceNumber();
    if (own < 0)
        return false;
    return InstanceSlots().RunIfAlone(own, action);
}

} // namespace vexlor
