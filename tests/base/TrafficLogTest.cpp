/*
 * Exercises the modem traffic log at two levels: a TLogThread driven directly with a settable
 * clock, and the StartLogs, AddLog, FlushLogs and StopLogs functions used by the rest of the
 * program. Most direct tests never start the thread; they call WriteItem and compare the bytes of
 * the file right afterwards. ChooseLogDir has to come before the first write, and the functions
 * take their folder from SMSVEXLOR_DATA_DIR, so that variable is set before StartLogs. Line
 * format, rotation by size, the choice of folder, file permissions, queue order and the tick
 * arithmetic behind the size check are covered.
 */
#include "base/TrafficLog.h"

#include "support/FileMode.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vexlor {
namespace {

namespace fs = std::filesystem;

// Time stands still until a test changes a field. The two fields are independent: moving tick
// makes the size check due without changing the timestamps in the expected text.
class FakeClock : public Clock {
public:
    std::uint32_t tick = 100000;
    // Single-digit day, month, hour, minute and second, and two-digit milliseconds, make the
    // padding visible: the log must show 05.03.2024 09:05:07.042.
    TDateTime now = EncodeDateTime({2024, 3, 5, 9, 5, 7, 42});
    std::uint32_t Tick() override { return tick; }
    TDateTime Now() override { return now; }
    void Sleep(std::uint32_t) override {}
};

// Binary mode keeps each \r\n as it is on disk, so comparisons are byte for byte. A file that
// can't be opened reads as an empty string, not as an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test its own folder and a writer whose thread is not running, so WriteItem takes
// effect in the calling thread and the file can be read straight away.
class TrafficLogFile : public ::testing::Test {
protected:
    void SetUp() override {
        // A parameterised test's name holds a "/": keep it one folder, or TearDown leaves the parent.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        // The process id keeps simultaneous runs apart, and the test name keeps the tests of one
        // run apart.
        dir = fs::path(::testing::TempDir()) / ("tlog_" + std::to_string(getpid()) + "_" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The number 3 becomes the two-digit part of the file name, gate_03.log, which path()
        // relies on.
        writer = std::make_unique<TLogThread>(3, dir, clock);
        writer->ChooseLogDir();
    }
    void TearDown() override {
        // The writer goes first, so nothing can write into the folder while it is being removed.
        writer.reset();
        fs::remove_all(dir);
    }
    // The file after a first entry has set the day, with that first entry removed.
    std::string WrittenAfterFirst(const std::vector<std::pair<std::string, LogKind>>& items) {
        // This entry uses up the empty line and the full date that open a new day, so the cases
        // that follow need to spell out just the short time prefix. Its final \r also closes the
        // line; without it the first item would be appended to "start".
        writer->WriteItem("start\r", LogKind::PR_S, clock.now);
        const std::string head = ReadFile(path());
        for (const auto& [text, kind] : items)
            writer->WriteItem(text, kind, clock.now);
        // Cutting by length works because the log is append-only here: what was read into head is
        // still the start of the file.
        return ReadFile(path()).substr(head.size());
    }
    fs::path path() const { return dir / "gate_03.log"; }

    // Declared before writer, and so destroyed after it, because the writer keeps reading this
    // object: tests change tick after construction and expect it to notice.
    FakeClock clock;
    fs::path dir;
    std::unique_ptr<TLogThread> writer;
};

TEST_F(TrafficLogFile, FirstEntryCarriesTheDateAfterAnEmptyLine) {
    writer->WriteItem("Установить режим текста СМС: PDU\r", LogKind::PR_S, clock.now);
    EXPECT_EQ(ReadFile(path()), "\r\n05.03.2024 09:05:07.042[PR_S]: Установить режим текста СМС: PDU\r\n");
}

// A sequence of chunks for one writer and the exact bytes they must add after the fixture's first
// entry.
struct FormatCase {
    const char* name;
    std::vector<std::pair<std::string, LogKind>> items;
    std::string expected;
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << c.name;
}

class TrafficLogFormat : public TrafficLogFile, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(TrafficLogFormat, WritesTheExpectedLines) {
    EXPECT_EQ(WrittenAfterFirst(GetParam().items), GetParam().expected);
}

// The cases pin down three rules: \r ends an entry, \n is dropped, and the prefix is written just
// when a new line begins. "\r\nOK\r\n" thus gives two entries: the first \r closes an empty one,
// the \n vanishes, then OK is closed by the second \r. "+CSQ: 1" has no \r, so "7,0" joins it as
// 17,0 without a prefix, and a different kind on the continuation is ignored. Other control bytes
// become $ and two hex digits, while a literal $ stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrafficLogFormat,
    ::testing::Values(
        FormatCase{"ProgramNote",
                   {{"Установить режим текста СМС: PDU\r", LogKind::PR_S}},
                   "09:05:07.042[PR_S]: Установить режим текста СМС: PDU\r\n"},
        FormatCase{"ModemOkChunk",
                   {{"\r\nOK\r\n", LogKind::GT_S}},
                   "09:05:07.042[GT_S]: \r\n09:05:07.042[GT_S]: OK\r\n"},
        FormatCase{"LineContinuedAcrossChunks",
                   {{"+CSQ: 1", LogKind::GT_R}, {"7,0\r\n", LogKind::GT_R}},
                   "09:05:07.042[GT_R]: +CSQ: 17,0\r\n"},
        FormatCase{"ContinuationIgnoresTheKind",
                   {{"AT+CMGS=", LogKind::GT_S}, {"25\r", LogKind::PR_R}, {"x\r", LogKind::PR_R}},
                   "09:05:07.042[GT_S]: AT+CMGS=25\r\n09:05:07.042[PR_R]: x\r\n"},
        FormatCase{"ControlBytesEscaped",
                   {{std::string("0011\x1A", 5), LogKind::GT_S},
                    {"\r", LogKind::GT_S},
                    {std::string("a\tb\x01$c\x1f\r", 8), LogKind::PR_S}},
                   "09:05:07.042[GT_S]: 0011$1A\r\n09:05:07.042[PR_S]: a$09b$01$c$1F\r\n"},
        FormatCase{"LoneCarriageReturnIsAnEmptyEntry", {{"\r", LogKind::PR_R}}, "09:05:07.042[PR_R]: \r\n"},
        FormatCase{"LineFeedOnlyWritesNothing", {{"\n\n", LogKind::GT_R}}, ""},
        FormatCase{
            "HighBytesUnchanged", {{"\xC0\xFF\r", LogKind::GT_S}}, "09:05:07.042[GT_S]: \xC0\xFF\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The times are passed in directly, so the clock plays no part. The entries are 6 ms apart but on
// different dates, which is enough for a new empty line and full date; the third shares the
// second's date and gets the time alone.
TEST_F(TrafficLogFile, NewDayWritesTheFullDateAgain) {
    writer->WriteItem("late\r", LogKind::PR_S, EncodeDateTime({2024, 3, 5, 23, 59, 59, 999}));
    writer->WriteItem("early\r", LogKind::PR_S, EncodeDateTime({2024, 3, 6, 0, 0, 0, 5}));
    writer->WriteItem("same day\r", LogKind::PR_S, EncodeDateTime({2024, 3, 6, 0, 0, 1, 0}));
    EXPECT_EQ(ReadFile(path()), "\r\n05.03.2024 23:59:59.999[PR_S]: late\r\n"
                                "\r\n06.03.2024 00:00:00.005[PR_S]: early\r\n"
                                "00:00:01.000[PR_S]: same day\r\n");
}

// The log's size in bytes before the write, and whether that write must move the file to .bak.
struct RotationCase {
    const char* name;
    std::uintmax_t size;
    bool rotated;
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const RotationCase& c, std::ostream* out) {
    *out << c.name;
}

class TrafficLogRotation : public TrafficLogFile, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(TrafficLogRotation, MovesOnlyFilesOverTenMebibytes) {
    { std::ofstream(path().string() + ".bak") << "older generation"; }
    { std::ofstream create(path()); }
    // Growing the file this way fills it with zero bytes, so no ten mebibytes of text have to be
    // produced. The streams above are closed by their braces before this.
    fs::resize_file(path(), GetParam().size);
    writer->WriteItem("next\r", LogKind::PR_R, clock.now);
    const fs::path bak = path().string() + ".bak";
    if (GetParam().rotated) {
        EXPECT_EQ(fs::file_size(bak), GetParam().size);
        EXPECT_EQ(ReadFile(path()), "\r\n05.03.2024 09:05:07.042[PR_R]: next\r\n");
    } else {
        EXPECT_EQ(ReadFile(bak), "older generation");
        // Without rotation the entry is appended, so the old content is still there and the file
        // has grown.
        EXPECT_GT(fs::file_size(path()), GetParam().size);
    }
}

// The limit is 10 * 1024 * 1024 = 10485760 bytes and the comparison is strict: a file of exactly
// that size stays, one byte more moves it.
INSTANTIATE_TEST_SUITE_P(Sizes, TrafficLogRotation,
                         ::testing::Values(RotationCase{"OneByteOver", 10485761, true},
                                           RotationCase{"Exactly", 10485760, false},
                                           RotationCase{"Small", 100, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first write checks at tick 100000 and starts the interval. The second comes exactly one
// interval later and must not check, although the file is already too big; one tick more makes the
// third write rotate before it is written.
TEST_F(TrafficLogFile, SizeIsLookedAtOnlyEveryThirtySeconds) {
    writer->WriteItem("first\r", LogKind::PR_S, clock.now); // checks, nothing to rotate
    fs::resize_file(path(), kTrafficLogMaxSize + 1);
    clock.tick += kSizeCheckInterval; // not yet more than 30 s
    writer->WriteItem("second\r", LogKind::PR_S, clock.now);
    EXPECT_FALSE(fs::exists(path().string() + ".bak"));
    clock.tick += 1;
    writer->WriteItem("third\r", LogKind::PR_S, clock.now);
    EXPECT_TRUE(fs::exists(path().string() + ".bak"));
    // The new file starts with a plain time: rotation doesn't make the writer forget the day, so
    // neither the empty line nor the date is repeated.
    EXPECT_EQ(ReadFile(path()), "09:05:07.042[PR_S]: third\r\n");
}

// The log holds every number and text, so it stays in the data folder or is not written at all; the
// shared temporary folder is never used instead.
TEST(TrafficLogDirectory, AnUnusableDataFolderIsReportedAndNothingGoesElsewhere) {
    const fs::path temp = fs::temp_directory_path();
    const fs::path dir = fs::path(::testing::TempDir()) / ("tlog_unusable_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "a file") << "x";
    // A folder that cannot exist (its parent is a file), so that even root cannot write there.
    const fs::path unusable = dir / "a file" / "data";
    std::error_code none;
    // With an error code, file_size returns the largest uintmax_t for a missing file instead of
    // throwing. Comparing before and after therefore works whether or not such a file exists.
    const auto sizeBefore = fs::file_size(temp / "gate_07.log", none); // another run's file, if any
    setenv("SMSVEXLOR_DATA_DIR", unusable.c_str(), 1);
    StartLogs(7);
    AddLog("secret text\r", LogKind::GT_R);
    // Flushing first means the path and the problem are read after the queued text has been dealt
    // with, and both are read before StopLogs ends the log.
    FlushLogs();
    const fs::path used = TrafficLogPath();
    const std::string problem = TrafficLogProblem();
    StopLogs();
    unsetenv("SMSVEXLOR_DATA_DIR");

    EXPECT_TRUE(used.empty()) << used;
    std::error_code sizeError;
    EXPECT_EQ(fs::file_size(temp / "gate_07.log", sizeError), sizeBefore) << "the log went to " << temp;
    EXPECT_NE(problem.find("Журнал обмена с модемом не ведётся"), std::string::npos) << problem;
    EXPECT_NE(problem.find(unusable.string()), std::string::npos) << problem;
    fs::remove_all(dir);
}

TEST(TrafficLogDirectory, AUsableFolderLeavesNoProbeAndNoProblem) {
    FakeClock clock;
    const fs::path dir = fs::path(::testing::TempDir()) / ("tlog_usable_" + std::to_string(getpid()));
    fs::create_directories(dir);
    TLogThread writer(0, dir, clock);
    writer.ChooseLogDir();
    EXPECT_EQ(writer.LogPath(), dir / "gate_00.log");
    EXPECT_TRUE(writer.Problem().empty()) << writer.Problem();
    // symlink_status looks at the name itself, so even a link whose target is gone would count as
    // a leftover probe.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "proba.log")));
    fs::remove_all(dir);
}

// Whatever lies under the probe's name (a file left by a crash, or a link planted there) is neither
// written to nor followed: the probe is always a new file of its own.
TEST(TrafficLogDirectory, TheProbeNeverWritesThroughWhatItFinds) {
    FakeClock clock;
    const fs::path dir = fs::path(::testing::TempDir()) / ("tlog_probe_" + std::to_string(getpid()));
    fs::create_directories(dir / "data");
    const fs::path victim = dir / "victim.txt";
    // The first round puts a link to the victim under the probe's name, the second an ordinary
    // file. Both times the folder must be accepted, the victim unchanged and the name free
    // afterwards, which the second round also needs for a fresh start.
    for (const bool link : {true, false}) {
        std::ofstream(victim) << "keep me";
        if (link)
            fs::create_symlink(victim, dir / "data" / "proba.log");
        else
            std::ofstream(dir / "data" / "proba.log") << "left over";
        TLogThread writer(0, dir / "data", clock);
        writer.ChooseLogDir();
        EXPECT_EQ(writer.LogPath(), dir / "data" / "gate_00.log") << link;
        EXPECT_EQ(ReadFile(victim), "keep me") << link;
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "data" / "proba.log"))) << link;
    }
    fs::remove_all(dir);
}

using test::ModeOf;

TEST(TrafficLogDirectory, TheLogIsPrivateWhateverTheUmask) {
    FakeClock clock;
    const fs::path dir = fs::path(::testing::TempDir()) / ("tlog_mode_" + std::to_string(getpid()));
    fs::create_directories(dir);
    // With umask 0 a file created with the usual 0666 would be open to everyone, with 022 it would
    // be 0644. Getting 0600 under both shows that the mode doesn't depend on the umask.
    for (const mode_t mask : {mode_t{0}, mode_t{022}}) {
        // The umask belongs to the whole process, so it is put back right after the write that
        // creates the file, ahead of the checks.
        const mode_t previous = ::umask(mask);
        TLogThread writer(4, dir, clock);
        writer.ChooseLogDir();
        writer.WriteItem("AT+CMGL=4\r", LogKind::PR_R, clock.now);
        ::umask(previous);
        EXPECT_EQ(ModeOf(dir / "gate_04.log"), mode_t{0600}) << "umask " << mask;
        // The mode is set on creation, so the file has to go before the next mask can be tested.
        fs::remove(dir / "gate_04.log");
    }
    fs::remove_all(dir);
}

TEST_F(TrafficLogFile, KeepsQueueOrderUnderLoadFromSeveralThreads) {
    // The old writer is destroyed before its successor is built, so two never share gate_03.log.
    writer.reset();
    writer = std::make_unique<TLogThread>(3, dir, clock);
    writer->Start();
    constexpr int kThreads = 4;
    constexpr int kItems = 500;
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back([&, t] {
            for (int i = 0; i < kItems; ++i)
                writer->Enqueue("t" + std::to_string(t) + " " + std::to_string(i) + "\r", LogKind::PR_S);
        });
    for (auto& p : producers)
        p.join();
    // Joining the producers shows just that everything is queued; the file is complete once this
    // returns.
    writer->WaitUntilWritten();
    std::istringstream lines(ReadFile(path()));
    std::vector<int> next(kThreads, 0);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        // The label is searched for, since the first entry has a longer prefix with the date. The
        // empty line before it has no label and is skipped.
        const auto label = line.find("[PR_S]: t");
        if (label == std::string::npos)
            continue;
        int t = 0;
        int i = 0;
        // "[PR_S]: t" is 9 characters long, so for "t2 17" the scan starts at "2 17" and yields
        // thread 2, item 17.
        ASSERT_EQ(std::sscanf(line.c_str() + label + 9, "%d %d", &t, &i), 2) << line;
        // Producers may interleave freely, so just the order within each thread is fixed: its
        // numbers must come as 0, 1, 2 and so on, with no gap or repeat.
        ASSERT_EQ(i, next[t]) << "thread " << t << " out of order";
        ++next[t];
        ++count;
    }
    EXPECT_EQ(count, kThreads * kItems);
}

// Texts count just between StartLogs and StopLogs. The empty text in the middle must leave no
// entry either, which the final count of line feeds confirms.
TEST(TrafficLogUnit, StopLogsDropsLaterTexts) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("tlog_unit_" + std::to_string(getpid()));
    fs::create_directories(dir);
    setenv("SMSVEXLOR_DATA_DIR", dir.c_str(), 1);
    AddLog("before start\r", LogKind::PR_S); // no writer: dropped
    StartLogs(7);
    AddLog("written\r", LogKind::PR_S);
    AddLog("", LogKind::PR_S);
    FlushLogs();
    EXPECT_EQ(TrafficLogPath(), dir / "gate_07.log");
    StopLogs();
    AddLog("after stop\r", LogKind::PR_S);
    const std::string text = ReadFile(dir / "gate_07.log");
    EXPECT_NE(text.find("[PR_S]: written\r\n"), std::string::npos);
    EXPECT_EQ(text.find("before start"), std::string::npos);
    EXPECT_EQ(text.find("after stop"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2); // the empty line and one entry
    unsetenv("SMSVEXLOR_DATA_DIR");
    fs::remove_all(dir);
}

// Two readings of a 32-bit millisecond counter and the distance expected from start to stop.
struct TickCase {
    std::uint32_t start;
    std::uint32_t stop;
    std::uint32_t interval;
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const TickCase& c, std::ostream* out) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%X to 0x%X", c.start, c.stop);
    *out << text;
}

class TickInterval : public ::testing::TestWithParam<TickCase> {};

TEST_P(TickInterval, HandlesOneWrap) {
    EXPECT_EQ(GetTickInterval(GetParam().start, GetParam().stop), GetParam().interval);
}

// The distance is taken modulo 2^32. From 0xFFFFFFF0 it is 16 ticks to the wrap and 16 more to
// 0x10, so 32. A stop one below the start, as in 1 to 0, counts as almost a full turn, 0xFFFFFFFF,
// and not as -1.
INSTANTIATE_TEST_SUITE_P(Cases, TickInterval,
                         ::testing::Values(TickCase{0xFFFFFFF0u, 0x10u, 32}, TickCase{5, 5, 0},
                                           TickCase{5, 30005, 30000}, TickCase{0xFFFFFFFFu, 0, 1},
                                           TickCase{1, 0, 0xFFFFFFFFu}));

} // namespace
} // namespace vexlor
