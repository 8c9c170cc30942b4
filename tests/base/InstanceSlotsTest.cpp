#include "base/InstanceSlots.h"

#include "support/FileMode.h"
#include "support/TempDir.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vexlor {
namespace {

TEST(InstanceSlotsTest, MutexNamesAreTwoLowerCaseHexDigits) {
    const std::map<int, std::string> cases = {
        {0, "Quillet_Mutex_00"}, {9, "Quillet_Mutex_09"}, {10, "Quillet_Mutex_0a"}, {19, "Quillet_Mutex_13"}};
    for (const auto& [slot, name] : cases)
        EXPECT_EQ(InstanceMutexName(slot), name);
}

TEST(InstanceSlotsTest, LimitMessageNamesTwentyAndEndsWithASpace) {
    EXPECT_EQ(InstanceLimitMessage(), "Нельзя запускать более 20 экземпляров программы. ");
}

TEST(InstanceSlotsTest, SlotDirectoryIsTheDatabaseFolderWhateverTheRuntimeDirectory) {
    test::TempDir data;
    test::TempDir runtime;
    setenv("SMSVEXLOR_DATA_DIR", data.Path().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    EXPECT_EQ(DefaultInstanceSlotDirectory(), data.Path() / "Local Tables");
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(DefaultInstanceSlotDirectory(), data.Path() / "Local Tables");
    unsetenv("SMSVEXLOR_DATA_DIR");
}

// A real process holding one slot of `dir` until the parent kills it.
struct Holder {
    pid_t pid;
    int slot;
};

Holder StartHolder(const std::filesystem::path& dir) {
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        auto slot = InstanceSlots(dir).ClaimLowestFree();
        const int number = slot ? slot->Number() : -1;
        if (write(fds[1], &number, sizeof number) != sizeof number)
            _exit(2);
        pause();
        _exit(0);
    }
    close(fds[1]);
    int number = -2;
    if (read(fds[0], &number, sizeof number) != sizeof number)
        number = -2;
    close(fds[0]);
    return Holder{pid, number};
}

void Stop(const Holder& holder) {
    kill(holder.pid, SIGKILL);
    waitpid(holder.pid, nullptr, 0);
}

class SlotProcessesTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (const Holder& holder : holders)
            Stop(holder);
    }
    test::TempDir dir;
    std::vector<Holder> holders;
};

TEST_F(SlotProcessesTest, TwentyCopiesRunAndTheTwentyFirstIsRefused) {
    for (int i = 0; i < kInstanceSlotCount; ++i) {
        holders.push_back(StartHolder(dir.Path()));
        EXPECT_EQ(holders.back().slot, i) << "each copy takes the lowest free slot";
    }
    EXPECT_FALSE(InstanceSlots(dir.Path()).ClaimLowestFree().has_value());

    // When copy 7 ends, the next copy takes its slot.
    Stop(holders[7]);
    holders.erase(holders.begin() + 7);
    holders.push_back(StartHolder(dir.Path()));
    EXPECT_EQ(holders.back().slot, 7);
}

TEST_F(SlotProcessesTest, TwentyCopiesStartingAtOnceGetTwentyDifferentSlots) {
    std::vector<std::array<int, 2>> pipes(kInstanceSlotCount);
    std::vector<pid_t> pids;
    for (auto& fds : pipes) {
        ASSERT_EQ(pipe(fds.data()), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            auto slot = InstanceSlots(dir.Path()).ClaimLowestFree();
            const int number = slot ? slot->Number() : -1;
            if (write(fds[1], &number, sizeof number) != sizeof number)
                _exit(2);
            pause();
            _exit(0);
        }
        pids.push_back(pid);
    }
    std::set<int> slots;
    for (auto& fds : pipes) {
        int number = -2;
        ASSERT_EQ(read(fds[0], &number, sizeof number), static_cast<ssize_t>(sizeof number));
        slots.insert(number);
        close(fds[0]);
        close(fds[1]);
    }
    for (const pid_t pid : pids)
        holders.push_back(Holder{pid, 0});
    EXPECT_EQ(slots.size(), static_cast<std::size_t>(kInstanceSlotCount));
    EXPECT_EQ(*slots.begin(), 0);
    EXPECT_EQ(*slots.rbegin(), kInstanceSlotCount - 1);
}

TEST_F(SlotProcessesTest, TheGapBetweenRunningCopiesIsFilledFirst) {
    holders.push_back(StartHolder(dir.Path())); // 0
    holders.push_back(StartHolder(dir.Path())); // 1
    holders.push_back(StartHolder(dir.Path())); // 2
    Stop(holders[1]);
    holders.erase(holders.begin() + 1);
    auto claimed = InstanceSlots(dir.Path()).ClaimLowestFree();
    ASSERT_TRUE(claimed.has_value());
    EXPECT_EQ(claimed->Number(), 1);
}

TEST_F(SlotProcessesTest, AloneOnlyWhenEveryOtherSlotIsFree) {
    const InstanceSlots slots(dir.Path());
    auto own = slots.ClaimLowestFree();
    ASSERT_TRUE(own.has_value());
    int runs = 0;
    EXPECT_TRUE(slots.RunIfAlone(own->Number(), [&] { ++runs; }));
    EXPECT_EQ(runs, 1);

    holders.push_back(StartHolder(dir.Path()));
    EXPECT_TRUE(slots.OthersRunning(own->Number()));
    EXPECT_FALSE(slots.RunIfAlone(own->Number(), [&] { ++runs; }));
    EXPECT_EQ(runs, 1);

    // The test takes no slot for good: after it the other slots can still be claimed.
    Stop(holders.back());
    holders.pop_back();
    EXPECT_FALSE(slots.OthersRunning(own->Number()));
    auto next = slots.ClaimLowestFree();
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->Number(), 1);
}

// Two copies that share one data directory but not their runtime directories (a desktop session and a
// `mail` started from cron): each must see the other, or the second clears the first one's "Active" flags.
TEST(InstanceNumberTest, CopiesWithTheirOwnRuntimeDirectoriesShareTheSlotsOfTheirDatabase) {
    test::TempDir data;
    test::TempDir runtimeA;
    test::TempDir runtimeB;
    ASSERT_EQ(InstanceNumber(), -1) << "the copies must not inherit a slot of this process";
    struct Copy {
        pid_t pid;
        int slot;
        int alone; // 1 when the copy found no other copy running
    };
    // A copy claims its slot the way every program does, reports it and whether it is alone, and waits.
    const auto startCopy = [&](const std::filesystem::path& runtime) {
        int fds[2];
        if (pipe(fds) != 0)
            throw std::runtime_error("pipe");
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            setenv("SMSVEXLOR_DATA_DIR", data.Path().c_str(), 1);
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            const auto claimed = ClaimInstanceNumber();
            const int report[2] = {claimed ? *claimed : -1, RunIfOnlyInstance([] {}) ? 1 : 0};
            if (write(fds[1], report, sizeof report) != sizeof report)
                _exit(2);
            pause();
            _exit(0);
        }
        close(fds[1]);
        int report[2] = {-2, -2};
        if (read(fds[0], report, sizeof report) != sizeof report)
            report[0] = -2;
        close(fds[0]);
        return Copy{pid, report[0], report[1]};
    };
    const Copy first = startCopy(runtimeA.Path());
    const Copy second = startCopy(runtimeB.Path());
    for (const Copy& copy : {first, second}) {
        kill(copy.pid, SIGKILL);
        waitpid(copy.pid, nullptr, 0);
    }
    EXPECT_EQ(first.slot, 0);
    EXPECT_EQ(first.alone, 1);
    EXPECT_EQ(second.slot, 1) << "the second copy took the slot of the first";
    EXPECT_EQ(second.alone, 0) << "the second copy believed it was alone";
    EXPECT_TRUE(std::filesystem::exists(data.Path() / "Local Tables" / InstanceMutexName(0)));
}

using test::ModeOf;

// Runs ClaimInstanceNumber for a data directory in a process of its own (a process claims once), under
// the given umask; gives the slot, or -1.
int ClaimInChild(const std::filesystem::path& data, mode_t mask) {
    EXPECT_EQ(InstanceNumber(), -1) << "the child would inherit this process's slot instead of claiming";
    const pid_t pid = fork();
    if (pid == 0) {
        ::umask(mask);
        setenv("SMSVEXLOR_DATA_DIR", data.c_str(), 1);
        const auto slot = ClaimInstanceNumber();
        _exit(slot ? *slot : 100);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) != 100 ? WEXITSTATUS(status) : -1;
}

TEST(InstanceNumberTest, TheFolderAndLockFilesArePrivateWhateverTheUmask) {
    for (const mode_t mask : {mode_t{0}, mode_t{022}}) {
        test::TempDir data;
        ASSERT_EQ(ClaimInChild(data.Path(), mask), 0);
        const auto folder = data.Path() / "Local Tables";
        EXPECT_EQ(ModeOf(folder), mode_t{0700}) << "umask " << mask;
        EXPECT_EQ(ModeOf(folder / "Quillet_Mutex_claim"), mode_t{0600}) << "umask " << mask;
        EXPECT_EQ(ModeOf(folder / InstanceMutexName(0)), mode_t{0600}) << "umask " << mask;
    }
}

// The lock files as an older version left them: readable by everyone in a folder everyone may enter.
// Another user could open them read-only and hold them: the claim file to make every start wait, the 20
// slot files to refuse every start. From the next start on, they can no longer be opened by others.
TEST(InstanceNumberTest, AnotherUserCannotOpenTheLockFilesAfterAStart) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    test::TempDir data;
    std::filesystem::permissions(data.Path(), std::filesystem::perms(0755));
    const auto folder = data.Path() / "Local Tables";
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
    std::vector<std::filesystem::path> files{folder / "Quillet_Mutex_claim"};
    for (int slot = 0; slot < kInstanceSlotCount; ++slot)
        files.push_back(folder / InstanceMutexName(slot));
    for (const auto& file : files) {
        std::ofstream(file).close();
        std::filesystem::permissions(file, std::filesystem::perms(0644));
    }

    ASSERT_EQ(ClaimInChild(data.Path(), 022), 0);

    // Another user (nobody) tries to open each file the way it would to lock it.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        for (const auto& file : files) {
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            const int error = fd == -1 ? errno : 0;
            if (write(fds[1], &error, sizeof error) != sizeof error)
                _exit(3);
        }
        _exit(0);
    }
    close(fds[1]);
    for (const auto& file : files) {
        int error = -1;
        ASSERT_EQ(read(fds[0], &error, sizeof error), static_cast<ssize_t>(sizeof error));
        EXPECT_EQ(error, EACCES) << file << " can be opened by another user";
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ModeOf(folder), mode_t{0700});
}

TEST(InstanceNumberTest, ClaimedOnceForTheWholeProcess) {
    test::TempDir dir;
    setenv("SMSVEXLOR_DATA_DIR", dir.Path().c_str(), 1);
    EXPECT_EQ(InstanceNumber(), -1);
    EXPECT_FALSE(RunIfOnlyInstance([] {}));
    const auto first = ClaimInstanceNumber();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, 0);
    EXPECT_EQ(ClaimInstanceNumber(), first);
    EXPECT_EQ(InstanceNumber(), 0);
    // The slot is really held: another claim in the folder gets the next one.
    auto other = InstanceSlots(dir.Path() / "Local Tables").ClaimLowestFree();
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(other->Number(), 1);
    EXPECT_FALSE(RunIfOnlyInstance([] {}));
    other.reset();
    EXPECT_TRUE(RunIfOnlyInstance([] {}));
}

// Another process holding the claim file (here a read-only open with a shared lock, which is all another
// user needs when the file is readable) must not keep every copy waiting: the claim ends with a reason.
TEST(ClaimWaitTest, AClaimFileHeldTooLongEndsTheWaitWithAReason) {
    test::TempDir dir;
    const auto claimFile = dir.Path() / "Quillet_Mutex_claim";
    { std::ofstream create(claimFile); }
    const int holder = ::open(claimFile.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_NE(holder, -1);
    ASSERT_EQ(::flock(holder, LOCK_SH), 0);

    const InstanceSlots slots(dir.Path(), std::chrono::milliseconds(200));
    for (const bool runIfAlone : {false, true}) {
        auto claim = std::async(std::launch::async, [&] {
            if (runIfAlone)
                slots.RunIfAlone(0, [] {});
            else
                slots.ClaimLowestFree();
        });
        if (claim.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ::close(holder); // lets the waiting claim end, so that the test can report
            claim.wait();
            FAIL() << "the claim waited on past its time-out";
        }
        try {
            claim.get();
            ADD_FAILURE() << "a claim went ahead while the claim file was held";
        } catch (const ClaimWaitTimeout& timeout) {
            const std::string text = timeout.what();
            EXPECT_NE(text.find(claimFile.string()), std::string::npos) << text;
            EXPECT_NE(text.find("занят другим процессом"), std::string::npos) << text;
        }
    }
    ::close(holder);
    auto claimed = slots.ClaimLowestFree();
    ASSERT_TRUE(claimed.has_value()) << "once the file is free, claims work again";
    EXPECT_EQ(claimed->Number(), 0);
}

} // namespace
} // namespace vexlor
