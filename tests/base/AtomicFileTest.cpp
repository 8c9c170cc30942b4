/*
 * Checks on real files in a temporary folder that WriteFileAtomically() replaces a file whole or
 * leaves the old one, and that no temporary file stays behind. AtomicFileTest supplies the folder
 * and the helpers that read a file back and count folder entries. MayFollowLink() is tested apart,
 * on a table of owners and modes passed as plain numbers. SharedFolderLinkTest brings the two
 * subjects together: it builds a folder like /tmp with a link in it and writes through that link.
 */
#include "base/AtomicFile.h"

#include "support/FileMode.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vexlor {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
protected:
    // Binary mode keeps "\r\n" as it is on disk. A file that cannot be opened reads as an empty
    // string, so a missing file shows up as a mismatch with the expected text.
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Counts the direct entries of the folder, whatever their kind: a subfolder or a link is one
    // entry, and the content of a subfolder is not counted. A forgotten temporary file raises the
    // number.
    std::size_t FileCount() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(m_dir), {}));
    }

    // Must stay declared before m_dir, which is initialised from it.
    test::TempDir m_temp;
    const fs::path m_dir = m_temp.Path();
};

TEST_F(AtomicFileTest, ReplacesTheFileWhole) {
    const auto path = m_dir / "out.csv";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the write under test begins.
    std::ofstream(path) << "old";
    WriteFileAtomically(path, [](std::ostream& out) { out << "new\r\n"; });
    EXPECT_EQ(Read(path), "new\r\n");
    EXPECT_EQ(FileCount(), 1u);
}

TEST_F(AtomicFileTest, FailureKeepsTheOldFileAndLeavesNoTemporary) {
    const auto path = m_dir / "out.csv";
    std::ofstream(path) << "old";
    EXPECT_THROW(WriteFileAtomically(path,
                                     [](std::ostream& out) {
                                         // Some output has already been accepted when the callback
                                         // throws, so the test covers a failure in the middle of
                                         // writing and not just one before it. The callback's own
                                         // exception has to reach the caller.
                                         out << "half";
                                         throw std::runtime_error("disk full");
                                     }),
                 std::runtime_error);
    EXPECT_EQ(Read(path), "old");
    EXPECT_EQ(FileCount(), 1u);
}

TEST_F(AtomicFileTest, MissingFolderIsAnError) {
    EXPECT_THROW(WriteFileAtomically(m_dir / "no" / "out.csv", [](std::ostream& out) { out << "x"; }),
                 std::runtime_error);
}

using test::ModeOf;

// The second mode is 0744, which differs from the 0600 that a new file gets. Replacing the file by
// a fresh one without copying the mode would pass the first round and fail the second.
TEST_F(AtomicFileTest, AReplacedFileKeepsItsPermissions) {
    for (const fs::perms mode : {fs::perms::owner_read | fs::perms::owner_write,
                                 fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read}) {
        const auto path = m_dir / "kept.csv";
        std::ofstream(path) << "old";
        fs::permissions(path, mode);
        WriteFileAtomically(path, "new");
        EXPECT_EQ(Read(path), "new");
        EXPECT_EQ(ModeOf(path), static_cast<mode_t>(mode));
        fs::remove(path);
    }
}

// With the common creation mode 0666 the three masks would give 0666, 0644 and 0600, so only the
// last round would pass. The mode must therefore not depend on the mask.
TEST_F(AtomicFileTest, ANewFileIsPrivateWhateverTheUmask) {
    for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
        // The umask belongs to the whole process, so it is put back before the checks and the
        // later file operations.
        const mode_t previous = ::umask(mask);
        WriteFileAtomically(m_dir / "new.csv", "x");
        ::umask(previous);
        EXPECT_EQ(ModeOf(m_dir / "new.csv"), mode_t{0600}) << "umask " << mask;
        // Without the removal the next round would replace an existing file, which keeps its
        // permissions, and would no longer test a new one.
        fs::remove(m_dir / "new.csv");
    }
}

// The chain is link2.csv, link.csv, real/list.csv. The relative target of link.csv counts from the
// folder that holds the link, not from the working directory. Both links must survive, so the
// replacement has to happen at the end of the chain and not at the name the caller passed.
TEST_F(AtomicFileTest, WritesThroughASymbolicLinkToItsTarget) {
    fs::create_directories(m_dir / "real");
    const auto target = m_dir / "real" / "list.csv";
    std::ofstream(target) << "old";
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    // A relative link, and a link to that link.
    fs::create_symlink(fs::path("real") / "list.csv", m_dir / "link.csv");
    fs::create_symlink(m_dir / "link.csv", m_dir / "link2.csv");

    WriteFileAtomically(m_dir / "link2.csv", "new");

    EXPECT_TRUE(fs::is_symlink(m_dir / "link.csv"));
    EXPECT_TRUE(fs::is_symlink(m_dir / "link2.csv"));
    EXPECT_EQ(Read(target), "new");
    EXPECT_EQ(ModeOf(target), static_cast<mode_t>(0600));
    EXPECT_EQ(FileCount(), 3u); // real/, link.csv, link2.csv: no temporary left beside the links
    // Only list.csv may be in the target's folder, so no temporary is left there either.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "real"), {}), 1);
}

// The link is made before its target exists. Writing must create made.csv beside the link and must
// not put a regular file in the link's place.
TEST_F(AtomicFileTest, ADanglingLinkGetsItsTargetCreated) {
    fs::create_symlink("made.csv", m_dir / "link.csv");
    WriteFileAtomically(m_dir / "link.csv", "x");
    EXPECT_TRUE(fs::is_symlink(m_dir / "link.csv"));
    EXPECT_EQ(Read(m_dir / "made.csv"), "x");
}

TEST_F(AtomicFileTest, AFolderInTheWayIsAnErrorAndStays) {
    fs::create_directories(m_dir / "folder.csv");
    EXPECT_THROW(WriteFileAtomically(m_dir / "folder.csv", "x"), std::system_error);
    EXPECT_TRUE(fs::is_directory(m_dir / "folder.csv"));
    EXPECT_EQ(FileCount(), 1u);
}

// Each link names the other, so following them never arrives at a file; the call has to give up
// with an error instead of going round for ever.
TEST_F(AtomicFileTest, ALinkLoopIsAnError) {
    fs::create_symlink("b", m_dir / "a");
    fs::create_symlink("a", m_dir / "b");
    EXPECT_THROW(WriteFileAtomically(m_dir / "a", "x"), std::system_error);
}

TEST_F(AtomicFileTest, WritesMoreThanItsBufferHolds) {
    std::string big(300000, 'x');
    // Every seventh byte becomes a letter that depends on its position: 'a' at 0, 'h' at 7, 'o' at
    // 14. The pattern repeats only after 182 bytes, so blocks written in the wrong order show up
    // as well as lost ones.
    for (std::size_t i = 0; i < big.size(); i += 7)
        big[i] = static_cast<char>('a' + i % 26);
    // A short piece of 100 bytes goes first and the other 299,900 follow in a single write, so the
    // large write does not start at the beginning of the file.
    WriteFileAtomically(m_dir / "big.csv", [&big](std::ostream& out) {
        out << big.substr(0, 100);
        out.write(big.data() + 100, static_cast<std::streamsize>(big.size() - 100));
    });
    EXPECT_EQ(Read(m_dir / "big.csv"), big);
}

// The place is listed as folder owner, folder mode, link owner and the user who follows the link.
struct LinkCase {
    const char* name;
    LinkPlace place;
    bool followed;
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const LinkCase& c, std::ostream* out) {
    *out << c.name;
}

// These owners are only compared as numbers in the table below; no account with such a number has
// to exist.
constexpr uid_t kUser = 1000;
constexpr uid_t kOther = 1001;
constexpr uid_t kRoot = 0;

class MayFollowLinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(MayFollowLinkTest, FollowsTheKernelsProtectedLinkRule) {
    EXPECT_EQ(MayFollowLink(GetParam().place), GetParam().followed);
}

// A link is refused only when three things hold together: the folder is sticky (01000), others may
// write to it (0002), and the link's owner is neither the user nor the folder's owner. Thus 01773
// still counts as shared, while 0777 lacks the sticky bit and 01775 lets only owner and group
// write. The case names become parts of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, MayFollowLinkTest,
    ::testing::Values(
        LinkCase{"AnotherUsersLinkInTmpIsRefused", {kRoot, 01777, kOther, kUser}, false},
        LinkCase{"RootFollowsNoStrangersLinkThereEither", {kRoot, 01777, kOther, kRoot}, false},
        LinkCase{"ThreeDifferentOwnersAreRefused", {kOther, 01773, 1002, kUser}, false},
        LinkCase{"TheUsersOwnLinkInTmpIsFollowed", {kRoot, 01777, kUser, kUser}, true},
        LinkCase{"TheFolderOwnersLinkIsFollowed", {kOther, 01777, kOther, kUser}, true},
        LinkCase{"AFolderOnlyTheUserWritesIsTrusted", {kUser, 0700, kOther, kUser}, true},
        LinkCase{"WorldWritableButNotStickyIsNotTheSharedCase", {kRoot, 0777, kOther, kUser}, true},
        LinkCase{"StickyButNotWorldWritableIsNotTheSharedCase", {kRoot, 01775, kOther, kUser}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder like /tmp (everyone writes, sticky) with a link in it to a file of the user's own.
class SharedFolderLinkTest : public AtomicFileTest {
protected:
    // The mode is set in a separate step because the umask may take bits away when a folder is
    // created, and the rule needs both the sticky bit and the write bit for others.
    void SetUp() override {
        fs::create_directories(m_shared);
        fs::permissions(m_shared, fs::perms::all | fs::perms::sticky_bit);
        std::ofstream(m_victim) << "export PATH=/usr/bin\n";
        fs::create_symlink(m_victim, m_link);
    }
    // Gives the link (and the folder) other owners; only root may.
    void Chown(const fs::path& path, uid_t owner) {
        if (::geteuid() != 0)
            GTEST_SKIP() << "giving a file another owner needs root";
        // lchown changes the link itself; chown would follow it and change the owner of the target
        // instead.
        ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0) << path;
    }

    const fs::path m_shared = m_dir / "tmp";
    const fs::path m_victim = m_dir / ".bashrc";
    const fs::path m_link = m_shared / "export.csv";
};

constexpr uid_t kNobody = 65534;

TEST_F(SharedFolderLinkTest, AnotherUsersLinkIsRefusedAndTheTargetStays) {
    Chown(m_link, kNobody);
    // The exception is caught by hand because its text is checked too: it must say that a symbolic
    // link is the cause and give the link's path.
    try {
        WriteFileAtomically(m_link, "Номер;Текст\r\n");
        FAIL() << "wrote through another user's link";
    } catch (const RefusedLinkError& refused) {
        const std::string text = refused.what();
        EXPECT_NE(text.find("символическая ссылка"), std::string::npos) << text;
        EXPECT_NE(text.find(m_link.string()), std::string::npos) << text;
    }
    EXPECT_EQ(Read(m_victim), "export PATH=/usr/bin\n");
    EXPECT_TRUE(fs::is_symlink(m_link));
    EXPECT_EQ(FileCount(), 2u); // tmp/ and .bashrc: no temporary beside the target
    EXPECT_EQ(std::distance(fs::directory_iterator(m_shared), {}), 1);
}

TEST_F(SharedFolderLinkTest, ALinkFurtherDownTheChainIsCheckedToo) {
    // The user's own link leads to a stranger's link in the shared folder.
    Chown(m_link, kNobody);
    // The first link lies outside the shared folder and belongs to the user, so it may be
    // followed. Only the second step, from tmp/export.csv to .bashrc, breaks the rule; checking
    // just the name passed in would miss it.
    fs::create_symlink(m_link, m_dir / "mine.csv");
    EXPECT_THROW(WriteFileAtomically(m_dir / "mine.csv", "x"), RefusedLinkError);
    EXPECT_EQ(Read(m_victim), "export PATH=/usr/bin\n");
}

TEST_F(SharedFolderLinkTest, TheUsersOwnLinkThereIsFollowed) {
    WriteFileAtomically(m_link, "new");
    EXPECT_EQ(Read(m_victim), "new");
    EXPECT_TRUE(fs::is_symlink(m_link));
}

// Folder and link get the same owner, who is not the user running the test, so only the rule about
// the folder's owner allows this link.
TEST_F(SharedFolderLinkTest, TheFolderOwnersLinkIsFollowed) {
    Chown(m_shared, kNobody);
    Chown(m_link, kNobody);
    WriteFileAtomically(m_link, "new");
    EXPECT_EQ(Read(m_victim), "new");
}

} // namespace
} // namespace vexlor
