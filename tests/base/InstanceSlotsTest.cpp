#include "base/InstanceSlots.h"

#include "support/TempDir.h"

#include <array>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <signal.h>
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

} // namespace
} // namespace vexlor
