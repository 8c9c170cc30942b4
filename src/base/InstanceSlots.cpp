#include "base/InstanceSlots.h"

#include "base/DataDirectory.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace vexlor {
namespace {

int OpenLockFile(const std::filesystem::path& file) {
    int fd;
    do {
        fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    } while (fd == -1 && errno == EINTR);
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

// Holds the folder's claim lock while it lives (waits for it).
class InstanceSlots::ClaimGuard {
public:
    explicit ClaimGuard(const std::filesystem::path& directory)
        : m_fd(OpenLockFile(directory / "Quillet_Mutex_claim")) {
        if (m_fd == -1)
            return; // without the claim file the slots alone still decide
        while (flock(m_fd, LOCK_EX) == -1 && errno == EINTR) {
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

InstanceSlots::InstanceSlots(std::filesystem::path directory) : m_directory(std::move(directory)) {}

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
    ClaimGuard guard(m_directory);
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
    ClaimGuard guard(m_directory);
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
        std::filesystem::create_directories(directory);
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
