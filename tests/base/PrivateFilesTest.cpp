/*
 * Checks on real files in a temporary folder that the helpers create private folders (0700) and
 * files (0600), and that they leave alone what was already there or belongs to another user. The
 * parameterised tests run once for each umask. They prepare their files first, hold the umask only
 * around the calls under test, and read the modes after it is restored. The remaining tests cover
 * the tightening of files and folders left open, and the errors for paths that cannot be created.
 */
#include "base/PrivateFiles.h"

#include "support/FileMode.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexlor {
namespace {

namespace fs = std::filesystem;

using test::ModeOf;

// Restores the process's umask when it goes.
class Umask {
public:
    // umask() installs the new mask and returns the old one, so a single call both sets and saves
    // it. The mask belongs to the whole process, so without the restore it would leak into later
    // tests.
    explicit Umask(mode_t mask) : m_previous(::umask(mask)) {}
    ~Umask() { ::umask(m_previous); }
    // A copy would restore the mask a second time, at the end of its own life.
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t m_previous;
};

class PrivateFilesTest : public ::testing::TestWithParam<mode_t> {
protected:
    test::TempDir m_temp;
};

TEST_P(PrivateFilesTest, NewFoldersArePrivateAndExistingOnesKeepTheirMode) {
    fs::create_directories(m_temp / "shared");
    // Set explicitly, because the mode a new folder gets depends on the umask the tests were
    // started with.
    fs::permissions(m_temp / "shared", fs::perms(0755));
    const fs::path data = m_temp / "shared" / "SMS Vexlor" / "Local Tables";
    {
        const Umask umask(GetParam());
        CreatePrivateDirectories(data);
        CreatePrivateDirectories(data); // a second start finds it all there
    }
    EXPECT_EQ(ModeOf(m_temp / "shared"), mode_t{0755});
    // Both missing levels must be private, not just the last one. A plain mkdir with mode 0777
    // would give 0777 under umask 0 and 0755 under 022.
    EXPECT_EQ(ModeOf(m_temp / "shared" / "SMS Vexlor"), mode_t{0700});
    EXPECT_EQ(ModeOf(data), mode_t{0700});
}

TEST_P(PrivateFilesTest, ANewFileIsPrivateAndAnExistingOneUntouched) {
    // "Local Tables" does not exist yet, so CreatePrivateFile has to make the parent folder as
    // well.
    const fs::path file = m_temp / "Local Tables" / "vexlor.sqlite3";
    const fs::path old = m_temp / "old.sqlite3";
    std::ofstream(old) << "kept";
    fs::permissions(old, fs::perms(0640));
    {
        const Umask umask(GetParam());
        CreatePrivateFile(file);
        CreatePrivateFile(old);
    }
    EXPECT_EQ(ModeOf(m_temp / "Local Tables"), mode_t{0700});
    EXPECT_EQ(ModeOf(file), mode_t{0600});
    EXPECT_EQ(fs::file_size(file), 0u);
    EXPECT_EQ(ModeOf(old), mode_t{0640});
    // "kept" is 4 bytes long; a size of 0 would mean the existing file had been truncated.
    EXPECT_EQ(fs::file_size(old), 4u);
}

TEST_P(PrivateFilesTest, AppendingCreatesAPrivateFileAndKeepsWhatIsThere) {
    const fs::path file = m_temp / "exceptions.log";
    // The first pass creates the file and the second finds it there. A descriptor that did not
    // append would write at offset 0 and leave only "two".
    for (const char* text : {"one", "two"}) {
        const Umask umask(GetParam());
        const int fd = OpenPrivateForAppend(file);
        ASSERT_NE(fd, -1);
        ASSERT_EQ(::write(fd, text, 3), 3);
        ::close(fd);
    }
    EXPECT_EQ(ModeOf(file), mode_t{0600});
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "onetwo");
}

// What an older version left readable by others: the logs are made private when next written, the
// program's own folder when next used; what belongs to someone else is not touched.
TEST(PrivateFilesOlderVersion, OwnFilesAndFoldersLeftOpenAreMadePrivate) {
    test::TempDir temp;
    const fs::path log = temp / "gate_00.log";
    std::ofstream(log) << "old entries";
    fs::permissions(log, fs::perms(0644));
    const int fd = OpenPrivateForAppend(log);
    ASSERT_NE(fd, -1);
    ::close(fd);
    EXPECT_EQ(ModeOf(log), mode_t{0600});

    const fs::path folder = temp / "Local Tables";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms(0755));
    MakeOwnFolderPrivate(folder);
    EXPECT_EQ(ModeOf(folder), mode_t{0700});
    MakeOwnFolderPrivate(temp / "missing"); // nothing there, nothing done
    EXPECT_FALSE(fs::exists(temp / "missing"));
}

TEST(PrivateFilesOlderVersion, SomeoneElsesFolderIsLeftAsItIs) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder another owner needs root";
    test::TempDir temp;
    const fs::path folder = temp / "shared";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms(0755));
    // Root could change the mode of this folder too, so an unchanged 0755 shows that the helper
    // held back because of the owner, not because a chmod failed.
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    MakeOwnFolderPrivate(folder);
    EXPECT_EQ(ModeOf(folder), mode_t{0755});
}

// to_string writes decimal, so the octal mask 022 appears in the test name as "umask018".
INSTANTIATE_TEST_SUITE_P(Umasks, PrivateFilesTest, ::testing::Values(mode_t{0}, mode_t{022}),
                         [](const auto& info) { return "umask0" + std::to_string(info.param); });

TEST(PrivateFilesErrors, AFolderThatCannotBeMadeIsAnError) {
    test::TempDir temp;
    std::ofstream(temp / "a file") << "x";
    // A regular file in the path stops root as well, which a folder without write permission would
    // not.
    EXPECT_THROW(CreatePrivateDirectories(temp / "a file" / "data"), fs::filesystem_error);
    EXPECT_THROW(CreatePrivateDirectories(temp / "a file"), fs::filesystem_error);
    EXPECT_THROW(CreatePrivateFile(temp / "a file" / "vexlor.sqlite3"), fs::filesystem_error);
}

} // namespace
} // namespace vexlor
