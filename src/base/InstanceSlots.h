#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace vexlor {

// At most this many copies of the program run at once on one machine.
inline constexpr int kInstanceSlotCount = 20;

// "Quillet_Mutex_%.2x": slot 10 is "Quillet_Mutex_0a", slot 19 "Quillet_Mutex_13".
std::string InstanceMutexName(int slot);

// "Нельзя запускать более 20 экземпляров программы. " (ends with a space), shown when no slot is free.
std::string InstanceLimitMessage();

// How long a claim waits for another copy's claim to end. A claim takes a moment; a lock held longer is
// not a copy starting but something else (a hung process, another user's), and waiting on forever would
// keep every copy from starting.
inline constexpr std::chrono::milliseconds kClaimWaitTimeout{10000};

// A claim that could not begin: the claim file stayed locked past the time-out. The text is the reason
// for the operator.
class ClaimWaitTimeout : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the slot files live: beside the database (DatabaseDirectory()), so that "other copies" and "alone"
// are judged per database, not per login session.
std::filesystem::path DefaultInstanceSlotDirectory();

// A slot this process holds: an exclusive flock on the slot's file. The kernel drops the lock when the
// process ends however it ends, which frees the slot. Released early when the object is destroyed.
class InstanceSlot {
public:
    InstanceSlot(int number, int fd) : m_number(number), m_fd(fd) {}
    ~InstanceSlot();
    InstanceSlot(InstanceSlot&& other) noexcept;
    InstanceSlot& operator=(InstanceSlot&& other) noexcept;
    InstanceSlot(const InstanceSlot&) = delete;
    InstanceSlot& operator=(const InstanceSlot&) = delete;

    int Number() const { return m_number; }

private:
    int m_number;
    int m_fd;
};

// The slots 0..19 in one folder. Claims and the test for other running copies hold a short-lived lock
// on a further file of the folder, so a test never makes a copy that is starting at that moment skip a
// free slot, and a copy cannot claim a slot while another one acts on "no other copy runs"; the wait for
// that lock ends with ClaimWaitTimeout after `claimWait`. The lock files are private (0600): another
// user cannot open them, and so cannot hold them to keep the user's copies from starting. Files of the
// user's own that an older version made readable by others are made private when opened.
class InstanceSlots {
public:
    explicit InstanceSlots(std::filesystem::path directory = DefaultInstanceSlotDirectory(),
                           std::chrono::milliseconds claimWait = kClaimWaitTimeout);

    // Claims the given slot; empty when another process (or another claim of this one) holds it.
    std::optional<InstanceSlot> CheckFreeMutex(int slot) const;
    // Claims the lowest free slot 0..19; empty when all are taken. Throws ClaimWaitTimeout.
    std::optional<InstanceSlot> ClaimLowestFree() const;
    // Whether any slot but `own` is held.
    bool OthersRunning(int own) const;
    // Runs `action` when no slot but `own` is held, keeping every other copy from starting meanwhile;
    // gives whether it ran. Throws ClaimWaitTimeout.
    bool RunIfAlone(int own, const std::function<void()>& action) const;

private:
    class ClaimGuard;
    std::filesystem::path SlotFile(int slot) const;

    std::filesystem::path m_directory;
    std::chrono::milliseconds m_claimWait;
};

// The slot this process claimed at start-up, 0..19, or -1 before a claim. Never changes afterwards.
int InstanceNumber();

// Start-up of every program that opens the database: claims the lowest free slot for the rest of the
// process's life and makes it InstanceNumber(). Empty when all 20 are taken; the caller then shows
// InstanceLimitMessage() and ends. Claiming again gives the slot already held. Makes the database folder
// (private) when it is missing, and private when an older version left it open to others; throws
// std::filesystem::filesystem_error when it cannot be made, and ClaimWaitTimeout (see InstanceSlots).
std::optional<int> ClaimInstanceNumber();

// Runs `action` when no other copy of the program runs (see InstanceSlots::RunIfAlone); false when the
// process holds no slot or another copy runs. Throws ClaimWaitTimeout.
bool RunIfOnlyInstance(const std::function<void()>& action);

} // namespace vexlor
