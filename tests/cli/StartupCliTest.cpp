// The database as a command finds it at start: a damaged or empty file is set aside and the command goes
// on; a database it cannot write or cannot get at ends it with one line. Never an abort.
#include "store/StoreLocation.h"
#include "support/CliRunner.h"
#include "support/FaultyStores.h"
#include "support/PermissionChecks.h"
#include "support/TempDir.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>

namespace vexlor {
namespace {

namespace fs = std::filesystem;
using test::StoreFault;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

enum class Fault { Empty, Garbage, Truncated, ReadOnlyFile, ReadOnlyFolder, Locked, WritesCutShort };

// Files that take the one line on standard error and no more: writes past the first kilobyte fail, as
// on a full disk (where SQLite says "full" for some writes and "I/O error" for others).
void NoRoomForData() {
    test::PermissionChecksInChild();
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1024, 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
}

struct StartupCase {
    const char* name;
    Fault fault;
    int status;
    std::string err; // a regular expression for standard error, <file> for the database file
};

// Names the case in test listings.
void PrintTo(const StartupCase& c, std::ostream* os) {
    *os << c.name;
}

class StartupCliTest : public ::testing::TestWithParam<StartupCase> {
protected:
    std::map<std::string, std::string> Env() const {
        return {{"SMSVEXLOR_DATA_DIR", m_dir.Path().string()},
                {"XDG_RUNTIME_DIR", m_dir.Path().string()},
                {"XDG_CONFIG_HOME", (m_dir / "config").string()},
                {"SMSVEXLOR_BUSY_TIMEOUT_MS", "300"}};
    }
    fs::path Folder() const { return m_dir / "Local Tables"; }
    fs::path File() const { return Folder() / "vexlor.sqlite3"; }
    std::string Log(const std::string& name) const {
        std::ifstream in(m_dir / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static std::string Escaped(const std::string& text) {
        std::string out;
        for (const char c : text) {
            if (std::string("\\.^$|()[]{}*+?").find(c) != std::string::npos)
                out += '\\';
            out += c;
        }
        return out;
    }

    test::TempDir m_dir;
};

TEST_P(StartupCliTest, OneLineAndNoAbort) {
    const StartupCase& c = GetParam();
    std::optional<Database> holder;
    switch (c.fault) {
    case Fault::Empty:
        test::WriteFaultyStore(File(), StoreFault::Empty);
        break;
    case Fault::Garbage:
        test::WriteFaultyStore(File(), StoreFault::Garbage);
        break;
    case Fault::Truncated:
        test::WriteFaultyStore(File(), StoreFault::Truncated);
        break;
    case Fault::ReadOnlyFile:
        test::WriteSoundStore(File(), 2);
        chmod(File().c_str(), 0444);
        break;
    case Fault::ReadOnlyFolder:
        test::WriteSoundStore(File(), 2);
        // A folder the program has run in before: its instance-slot files are there.
        ASSERT_EQ(test::RunCli({"list", "ls"}, Env()).exitStatus, 0);
        chmod(Folder().c_str(), 0555);
        break;
    case Fault::Locked:
        test::WriteSoundStore(File(), 2);
        holder.emplace(File());
        holder->Execute("BEGIN IMMEDIATE");
        break;
    case Fault::WritesCutShort: // the first start: the new database cannot be written
        break;
    }

    const test::CliResult result =
        test::RunCli({"list", "ls"}, Env(),
                     c.fault == Fault::WritesCutShort ? &NoRoomForData : &test::PermissionChecksInChild);
    chmod(Folder().c_str(), 0755);

    EXPECT_EQ(result.exitStatus, c.status) << result.err;
    std::string pattern = c.err;
    pattern.replace(pattern.find("<file>"), 6, Escaped(File().string()));
    EXPECT_THAT(result.err, MatchesRegex(pattern + "\n"));
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.out, "");
    if (c.status == 0) {
        // The new database serves the next command without a word.
        holder.reset();
        const test::CliResult next = test::RunCli({"list", "ls"}, Env());
        EXPECT_EQ(next.exitStatus, 0);
        EXPECT_EQ(next.err, "");
    }
    if (c.fault == Fault::Garbage || c.fault == Fault::Locked) {
        // SQLite's own words are for the exception log.
        EXPECT_THAT(Log("exceptions.log"),
                    HasSubstr(c.fault == Fault::Locked ? "database is locked" : "not a database"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, StartupCliTest,
    ::testing::Values(
        StartupCase{"Empty", Fault::Empty, 0,
                    "Файл базы данных \"<file>\" пуст \\(0 байт\\); он переименован в "
                    "\".*/vexlor\\.sqlite3\\.повреждена-[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{4}\", создана новая "
                    "пустая база данных\\."},
        StartupCase{"Garbage", Fault::Garbage, 0,
                    "Файл базы данных \"<file>\" поврежден; он переименован в \".*повреждена-.*\", создана "
                    "новая пустая база данных\\."},
        StartupCase{"Truncated", Fault::Truncated, 0,
                    "Файл базы данных \"<file>\" поврежден; он переименован в \".*повреждена-.*\", создана "
                    "новая пустая база данных\\."},
        StartupCase{"ReadOnlyFile", Fault::ReadOnlyFile, 1, "Нет права записи в базу данных \"<file>\"\\."},
        StartupCase{"ReadOnlyFolder", Fault::ReadOnlyFolder, 1,
                    "Нет права записи в базу данных \"<file>\"\\."},
        StartupCase{"Locked", Fault::Locked, 1,
                    "Не удается открыть базу данных \"<file>\": база данных занята другой программой\\."},
        StartupCase{
            "WritesCutShort", Fault::WritesCutShort, 1,
            "Не удается открыть базу данных \"<file>\": ошибка чтения или записи файла базы данных\\."}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vexlor
