/*
 * Checks how a database file is judged before use, how a damaged one is moved out of the way and
 * what the user is told when the store fails. Test files with a chosen fault, or sound ones with a
 * given number of lists, are written to temporary folders and passed to the functions under test.
 * Locks, permissions and full databases are produced for real with further connections and file
 * modes, so the errors carry SQLite's own result codes. The last group maps those codes to the
 * single Russian line shown to the user.
 */
#include "store/StoreFileCheck.h"

#include "store/StoreError.h"
#include "store/StoreLocation.h"
#include "support/FaultyStores.h"
#include "support/PermissionChecks.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vexlor {
namespace {

namespace fs = std::filesystem;
using test::StoreFault;
using ::testing::HasSubstr;

// Reads the bytes unchanged in binary mode. A file that cannot be opened gives an empty string.
std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The tests use this number to tell whether rows were kept.
long long ListCount(Database& db) {
    auto count = db.Prepare("SELECT count(*) FROM List");
    count.Step();
    return count.IntAt(0);
}

// 15 December 2026, 02:07.
TDateTime When() {
    // The 30 seconds are there to show that the set-aside name stops at the minute.
    return EncodeDateTime({2026, 12, 15, 2, 7, 30, 0});
}

// Pairs a way of spoiling the file with the state the check must report for it.
struct CheckCase {
    const char* name;
    StoreFault fault;
    StoreFileState state;
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const CheckCase& c, std::ostream* out) {
    *out << c.name;
}

class CheckStoreFileTest : public ::testing::TestWithParam<CheckCase> {};

// The bytes are compared before and after, because opening a file with SQLite can change it, and a
// damaged file must stay as it was found.
TEST_P(CheckStoreFileTest, FindsTheFault) {
    test::TempDir dir;
    const fs::path file = dir / "vexlor.sqlite3";
    test::WriteFaultyStore(file, GetParam().fault);
    const std::string before = Read(file);
    EXPECT_EQ(CheckStoreFile(file).state, GetParam().state);
    EXPECT_EQ(Read(file), before) << "only looked at";
}

// An empty file has a state of its own: SQLite takes a file of zero length as a new database and
// not as a broken one.
INSTANTIATE_TEST_SUITE_P(Faults, CheckStoreFileTest,
                         ::testing::Values(CheckCase{"Empty", StoreFault::Empty, StoreFileState::Empty},
                                           CheckCase{"Garbage", StoreFault::Garbage, StoreFileState::Damaged},
                                           CheckCase{"Truncated", StoreFault::Truncated,
                                                     StoreFileState::Damaged}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StoreFileCheck, ASoundOrMissingFileIsNotDamage) {
    test::TempDir dir;
    // Opening with SQLite's defaults would create the file, so the check below makes sure that
    // asking about a missing file leaves nothing behind.
    EXPECT_EQ(CheckStoreFile(dir / "none.sqlite3").state, StoreFileState::Missing);
    EXPECT_FALSE(fs::exists(dir / "none.sqlite3"));
    test::WriteSoundStore(dir / "sound.sqlite3");
    EXPECT_EQ(CheckStoreFile(dir / "sound.sqlite3").state, StoreFileState::Sound);
}

// A lock held beyond the busy time-out says nothing about the file: it is no reason to set it aside.
TEST(StoreFileCheck, AFileLockedAgainstReadingIsAnErrorNotDamage) {
    // Shortens the wait for a lock to a tenth of a second, and is set before any connection opens.
    setenv("SMSVEXLOR_BUSY_TIMEOUT_MS", "100", 1);
    test::TempDir dir;
    test::WriteSoundStore(dir / "db");
    Database holder(dir / "db");
    // In WAL mode BEGIN EXCLUSIVE alone still lets others read. The exclusive locking mode shuts
    // readers out as well, which this test needs.
    holder.Execute("PRAGMA locking_mode=EXCLUSIVE");
    holder.Execute("BEGIN EXCLUSIVE");
    holder.Execute("UPDATE List SET Active=1");
    try {
        CheckStoreFile(dir / "db");
        // ADD_FAILURE lets the function go on, whereas FAIL would return at once and skip the
        // unsetenv at the end.
        ADD_FAILURE() << "no error";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.PrimaryCode(), 5) << error.what(); // SQLITE_BUSY
    }
    unsetenv("SMSVEXLOR_BUSY_TIMEOUT_MS");
}

// The suffix is added after the full name, extension included, and the time is written as 0207
// without a separator.
TEST(StoreFileCheck, TheSetAsideNameCarriesTheDateAndTime) {
    EXPECT_EQ(SetAsideName("/data/Local Tables/vexlor.sqlite3", When()),
              fs::path("/data/Local Tables/vexlor.sqlite3.повреждена-2026-12-15-0207"));
}

// The companions move with the file and keep its name, so the set-aside file is read whole with its log;
// a second file set aside in the same minute gets a name of its own.
TEST(StoreFileCheck, SetAsideMovesTheFileWithItsCompanions) {
    test::TempDir dir;
    test::TempDir live;
    // Three lists go into the main file here, and the one inserted below stays in the log.
    test::WriteSoundStore(live / "db", 3);
    {
        // The connection stays open while the files are copied. Closing the last connection would
        // move the log into the main file and delete it, and there would be no crash to imitate.
        Database db(live / "db");
        db.Execute("PRAGMA wal_autocheckpoint=0");
        db.Execute("INSERT INTO List (Name) VALUES ('only in the log')");
        // The files as a crash leaves them: the last change still in the log.
        for (const char* suffix : {"", "-wal", "-shm"})
            fs::copy_file(live.Path().string() + "/db" + suffix, (dir / "vexlor.sqlite3").string() + suffix);
    }
    const fs::path file = dir / "vexlor.sqlite3";

    const fs::path aside = SetAsideStoreFile(file, When());

    EXPECT_EQ(aside, SetAsideName(file, When()));
    // All three files must have moved under the new name, because SQLite finds a log only by the
    // name of its database.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        EXPECT_FALSE(fs::exists(file.string() + suffix)) << suffix;
        EXPECT_TRUE(fs::exists(aside.string() + suffix)) << suffix;
    }
    Database kept(aside);
    // 3 lists from the main file and 1 from the log. A log left behind or named differently would
    // give 3.
    EXPECT_EQ(ListCount(kept), 4);

    test::WriteFaultyStore(file, StoreFault::Garbage);
    // The same time gives the same name, which is taken by now, so "-2" is added instead of
    // replacing the first file.
    const fs::path second = SetAsideStoreFile(file, When());
    EXPECT_EQ(second.string(), aside.string() + "-2");
    EXPECT_FALSE(fs::exists(file));
}

// Without write permission on the file, or on its folder, the database is still opened for reading.
TEST(StoreFileCheck, AReadOnlyFileOrFolderOpensForReading) {
    test::TempDir dir;
    test::WriteSoundStore(dir / "file" / "db", 2);
    test::WriteSoundStore(dir / "folder" / "db", 2);
    chmod((dir / "file" / "db").c_str(), 0444);
    // The file itself may be written here, but nothing can be created in its folder, and SQLite
    // needs to create its companion files there to write in WAL mode.
    chmod((dir / "folder").c_str(), 0555);
    {
        // Lives only in this block, so it has ended when the folder's mode is put back below.
        const test::PermissionChecksInThisThread checks;
        for (const fs::path& file : {dir / "file" / "db", dir / "folder" / "db"}) {
            // OpenStore must succeed here and report the state through ReadOnly; only the later
            // write raises an error.
            Database db = OpenStore(file);
            EXPECT_TRUE(db.ReadOnly()) << file;
            EXPECT_EQ(ListCount(db), 2) << file;
            try {
                db.Execute("UPDATE List SET Active=1");
                ADD_FAILURE() << "written: " << file;
            } catch (const StoreError& error) {
                EXPECT_EQ(
                    StoreErrorText(error),
                    "Ошибка базы данных: нет права записи в базу данных, она открыта только для чтения.");
            }
        }
    }
    // Deleting files needs write permission on their folder, so it is given back before the
    // temporary folder is cleaned up.
    chmod((dir / "folder").c_str(), 0755);
}

// ---- What the user is told --------------------------------------------------------------------------

struct ErrorCase {
    const char* name;
    // Gets the open store and its path, so a case can use the given connection or open another.
    std::function<void(Database&, const fs::path&)> fail; // raises the store's error
    std::string text;
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const ErrorCase& c, std::ostream* out) {
    *out << c.name;
}

class StoreErrorTextTest : public ::testing::TestWithParam<ErrorCase> {};

// Real failures of SQLite, told by their result code; no English and no statement in the line.
TEST_P(StoreErrorTextTest, OneRussianLineByTheResultCode) {
    // Keeps the case with a locked database short, and has to come before OpenStore.
    setenv("SMSVEXLOR_BUSY_TIMEOUT_MS", "100", 1);
    test::TempDir dir;
    test::WriteSoundStore(dir / "db", 2);
    Database db = OpenStore(dir / "db");
    try {
        GetParam().fail(db, dir / "db");
        ADD_FAILURE() << "no error";
    } catch (const StoreError& error) {
        EXPECT_EQ(StoreErrorText(error), GetParam().text) << error.what();
    }
    unsetenv("SMSVEXLOR_BUSY_TIMEOUT_MS");
}

// Each case provokes one failure and names the line expected for it. An error without a line of
// its own, such as a missing table, gets the general text about an operation that was not carried
// out.
INSTANTIATE_TEST_SUITE_P(
    Codes, StoreErrorTextTest,
    ::testing::Values(
        ErrorCase{"Full",
                  [](Database& db, const fs::path&) {
                      // Caps the database at its present size, so the first insert that needs a
                      // new page fails. Each insert doubles the rows, and twenty rounds would turn
                      // 2 into about two million, so the limit is certain to be reached.
                      auto pages = db.Prepare("PRAGMA page_count");
                      pages.Step();
                      db.Execute("PRAGMA max_page_count=" + std::to_string(pages.IntAt(0)));
                      for (int i = 0; i < 20; ++i)
                          db.Execute("INSERT INTO List (Name, TextSMS) SELECT Name, TextSMS FROM List");
                  },
                  "Ошибка базы данных: на диске нет места."},
        ErrorCase{"Busy",
                  [](Database& db, const fs::path& file) {
                      // The second connection takes the write lock and keeps it until the lambda
                      // is left, so the update below runs into the time-out.
                      Database other(file);
                      other.Execute("BEGIN IMMEDIATE");
                      db.Execute("UPDATE List SET Active=1");
                  },
                  "Ошибка базы данных: база данных занята другой программой."},
        ErrorCase{"ReadOnly",
                  [](Database&, const fs::path& file) {
                      // Opens a second connection without write access to a file that could be
                      // written, so the refusal comes from the access mode alone.
                      Database reader(file, Database::Access::ReadOnly);
                      reader.Execute("UPDATE List SET Active=1");
                  },
                  "Ошибка базы данных: нет права записи в базу данных, она открыта только для чтения."},
        ErrorCase{"NotADatabase",
                  [](Database&, const fs::path& file) {
                      test::WriteFaultyStore(file.string() + ".bad", StoreFault::Garbage);
                      // Opening must raise the error by itself, because no statement follows.
                      // SQLite reads the header only on first use, so the constructor has to touch
                      // the file.
                      Database bad(file.string() + ".bad");
                  },
                  "Ошибка базы данных: файл базы данных поврежден."},
        ErrorCase{"RefusedByATrigger",
                  [](Database& db, const fs::path&) {
                      // The trigger's message copies SQLite's wording for a full disk, while its
                      // code is that of a constraint. The expected line about a refused change
                      // proves that the code decides and not the text.
                      db.Execute("CREATE TRIGGER refuse BEFORE UPDATE ON List BEGIN SELECT raise(abort, "
                                 "'database or disk is full'); END");
                      db.Execute("UPDATE List SET Active=1");
                  },
                  "Ошибка базы данных: база данных отклонила изменение."},
        ErrorCase{"NoSuchTable", [](Database& db, const fs::path&) { db.Execute("SELECT * FROM Nowhere"); },
                  "Ошибка базы данных: операция не выполнена."}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vexlor
