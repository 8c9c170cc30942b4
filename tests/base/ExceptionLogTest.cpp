/*
 * Checks the exception log from its text pieces to the file on disk: the banner, the entries, the
 * file's permissions and the call stack recorded at a throw. The file tests write through
 * ExceptionLog and read the result back with ReadAll(). Stack capture is switched by
 * SetExceptionTracking(), so its test turns tracking on before the first throw and off before the
 * last.
 */
#include "base/ExceptionLog.h"

#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

namespace vexlor {
namespace {

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

TEST(ExceptionLogTest, BannerLinesAreAsWideAsTheirText) {
    const std::string banner = ExceptionLogBanner(42, "19.09.2016 16:18:23");
    // The text "Rev #42 of 19.09.2016 16:18:23" has 30 characters and two spaces on each side,
    // which makes 34 dashes, or 36 with the corner signs.
    const std::string border = "+" + std::string(34, '-') + "+";
    EXPECT_EQ(banner, border + "\r\n|  Rev #42 of 19.09.2016 16:18:23  |\r\n" + border + "\r\n\r\n");
    EXPECT_EQ(border.size(), 36u);
    EXPECT_EQ(CharDup('-', 0), "");
    EXPECT_EQ(CharDup('x', 3), "xxx");
}

TEST(ExceptionLogTest, BuildStampHasTheDayFirstFormat) {
    EXPECT_TRUE(std::regex_match(BuildStamp(), std::regex(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d)")))
        << BuildStamp();
}

// The last byte is compared with "." (0x2E), and only a greater one gets the full stop. The
// comparison has to be unsigned: the final Cyrillic letter ends in the byte 0xB0, which would be
// negative as a signed char and seem to lie below.
TEST(ExceptionLogTest, ErrorBoxAddsAFullStopOnlyAfterCharactersAboveIt) {
    const struct {
        std::string message;
        std::string shown;
    } cases[] = {
        {"", ""},
        {"Disk full.", "Disk full."},
        {"Disk full", "Disk full."},
        {"Code 7", "Code 7."},         // digits lie above "."
        {"What?", "What?."},           // so does "?"
        {"Done!", "Done!"},            // "!" lies below "."
        {"Path /tmp/", "Path /tmp/."}, // "/" lies above "."
        {"Нет файла", "Нет файла."},   // UTF-8 bytes lie above "."
        {"A-", "A-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.message;
}

TEST(ExceptionLogTest, BannerOncePerRunEntriesAppended) {
    test::TempDir dir;
    const auto file = dir / "exceptions.log";
    {
        ExceptionLog log(file);
        EXPECT_TRUE(log.HeaderPending());
        log.WriteLog("first\r\n");
        EXPECT_FALSE(log.HeaderPending());
        log.WriteLog("second\r\n");
    }
    std::string text = ReadAll(file);
    EXPECT_EQ(Count(text, "|  Rev #"), 1u);
    EXPECT_EQ(Count(text, "--<== "), 2u);
    // Pins the layout around the first entry: an empty line after the banner, the stamp with
    // milliseconds, the text, and two empty lines before the next stamp.
    EXPECT_TRUE(std::regex_search(
        text, std::regex("\\+-+\\+\r\n\r\n--<== \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d\\.\\d{3} "
                         "==>--\r\nfirst\r\n\r\n\r\n--<== ")));
    EXPECT_TRUE(text.ends_with("==>--\r\nsecond\r\n\r\n\r\n"));

    // A new run writes its banner below the old entries.
    ExceptionLog next(file);
    // A run here means one ExceptionLog object: the new one writes its banner at its first entry
    // even though the file already has content.
    next.WriteLog("third\r\n");
    text = ReadAll(file);
    EXPECT_EQ(Count(text, "|  Rev #"), 2u);
    EXPECT_LT(text.find("second"), text.rfind("|  Rev #"));
}

// The entries carry error texts with numbers and message texts in them.
TEST(ExceptionLogTest, TheLogIsPrivateWhateverTheUmask) {
    // A file created with the common mode 0666 would end up as 0666 or 0644 under these masks, so
    // both rounds demand that the log sets its own mode.
    for (const mode_t mask : {mode_t{0}, mode_t{022}}) {
        test::TempDir dir;
        const mode_t previous = ::umask(mask);
        ExceptionLog(dir / "exceptions.log").WriteLog("entry\r\n");
        ::umask(previous);
        struct stat info {};
        ASSERT_EQ(::stat((dir / "exceptions.log").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode_t{0600}) << "umask " << mask;
        EXPECT_NE(ReadAll(dir / "exceptions.log").find("entry"), std::string::npos);
    }
}

// WriteLog() must neither throw nor create the missing folder. The banner counts as written only
// once it has reached the file, so it stays pending here.
TEST(ExceptionLogTest, UnwritableLogIsIgnoredAndKeepsTheBannerPending) {
    test::TempDir dir;
    ExceptionLog log(dir / "missing folder" / "exceptions.log");
    log.WriteLog("lost\r\n");
    EXPECT_TRUE(log.HeaderPending());
    EXPECT_FALSE(std::filesystem::exists(dir / "missing folder"));
}

// Must not be inlined, or the function might have no frame of its own and its name could be
// missing from the stack.
[[gnu::noinline]] void ThrowFromHere() {
    throw std::runtime_error("thrown for the stack");
}

TEST(ExceptionLogTest, StackIsCapturedAtTheThrowWhileTrackingIsOn) {
    SetExceptionTracking(true);
    try {
        ThrowFromHere();
    } catch (const std::exception&) {
        const auto stack = CapturedThrowStack();
        ASSERT_FALSE(stack.empty());
        std::string all;
        for (const auto& line : stack)
            all += line + "\n";
        EXPECT_NE(all.find("ThrowFromHere"), std::string::npos) << all;
        EXPECT_NE(all.find("ExceptionLogTest.cpp:"), std::string::npos) << all;
        EXPECT_NE(all.find("base_tests"), std::string::npos) << all; // the module
    }
    // Each thread keeps its own: a throw on another thread does not replace this one's.
    std::thread([] {
        try {
            throw std::logic_error("other thread");
        } catch (...) {
        }
    }).join();
    // Read outside any handler and after the other thread has ended: the stack of this thread's
    // last tracked throw is still kept.
    const auto stack = CapturedThrowStack();
    std::string all;
    for (const auto& line : stack)
        all += line + "\n";
    EXPECT_NE(all.find("ThrowFromHere"), std::string::npos) << all;

    // Tracking off: a new throw records nothing new.
    SetExceptionTracking(false);
    // The throw leaves the earlier stack in place and does not clear it, which is why the
    // comparison is with the stack read before.
    try {
        throw std::runtime_error("untracked");
    } catch (...) {
    }
    EXPECT_EQ(CapturedThrowStack(), stack);
    EXPECT_EQ(ExceptionEntryText("Boom", {"a", "b"}), "Boom\r\na\r\nb\r\n");
}

} // namespace
} // namespace vexlor
