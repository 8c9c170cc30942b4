/*
 * Lets twenty processes write to one SQLite file at the same time and then counts what arrived.
 * The parent forks the writers, and each opens the store for itself and mixes single inserts with
 * larger transactions. A writer reports back through its exit status and a text file, because a
 * failed check inside a child would not reach the parent's test result. The parent opens the store
 * only after all writers have ended.
 */
#include "store/Database.h"
#include "store/StoreLocation.h"
#include "store/Transaction.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vexlor {
namespace {

constexpr int kProcesses = 20;
constexpr int kJournalRowsEach = 100;
// Works as a step and not as a count: a list is saved at every fifth journal row, which makes 20
// lists for 100 rows.
constexpr int kListsEach = 5;
constexpr int kNumbersPerList = 40;

// One writer process: journal rows one statement at a time, and whole lists each in one transaction,
// as the mailing and the list save write them.
void WriteFromChild(const std::filesystem::path& file, int child) {
    // Opened after the fork, since an SQLite connection must not be carried from a parent into its
    // child.
    Database db = OpenStore(file);
    for (int i = 0; i < kJournalRowsEach; ++i) {
        // Outside a transaction each insert commits by itself, so the writers compete for the
        // write lock again at every row.
        db.Prepare(
              "INSERT INTO NumberLog (Number, MR, IMEI, SendResultOK) VALUES (:prmStr, :prmInt, :prmStr2, 1)")
            .BindText("prmStr", "+7900" + std::to_string(i))
            .BindInt("prmInt", i)
            .BindText("prmStr2", "imei" + std::to_string(child))
            .Execute();
        if (i % kListsEach != 0)
            continue;
        Transaction save(db);
        db.Prepare("INSERT INTO List (Name, TextSMS) VALUES (:prmStr, 't')")
            .BindText("prmStr", "list " + std::to_string(child) + "/" + std::to_string(i))
            .Execute();
        // Has to be read before the next insert, which replaces the last ID.
        const auto listId = db.LastInsertId();
        auto addNumber = db.Prepare("INSERT INTO NumberList (ListID, Number) VALUES (:prmInt, :prmStr)");
        auto addValue = db.Prepare("INSERT INTO UserValues (NumberID, Val) VALUES (:prmInt, 'v')");
        for (int n = 0; n < kNumbersPerList; ++n) {
            addNumber.BindInt("prmInt", listId).BindText("prmStr", std::to_string(n)).Execute();
            // SQLite refuses new bindings on a statement that has run until it is reset.
            addNumber.Reset();
            // Here the last ID is that of the number just added, so this insert must directly
            // follow the one above.
            addValue.BindInt("prmInt", db.LastInsertId()).Execute();
            addValue.Reset();
        }
        save.Commit();
    }
}

long long Count(Database& db, const std::string& sql) {
    auto count = db.Prepare(sql);
    count.Step();
    return count.IntAt(0);
}

TEST(ConcurrentWritersTest, TwentyProcessesLoseNothingAndNeverReportLocked) {
    test::TempDir dir;
    const auto file = dir / "Local Tables" / "shared.sqlite3";
    std::vector<pid_t> children;
    for (int child = 0; child < kProcesses; ++child) {
        const pid_t pid = fork();
        ASSERT_NE(pid, -1);
        if (pid == 0) {
            int status = 0;
            // An exception must not leave this block, or the child would carry on as a second copy
            // of the test runner.
            try {
                WriteFromChild(file, child);
            } catch (const std::exception& error) {
                std::ofstream(dir / ("error-" + std::to_string(child))) << error.what();
                status = 1;
            }
            // Ends the child without running destructors or exit handlers, which belong to the
            // parent: the child has its own copy of dir.
            _exit(status);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // WIFEXITED also catches a writer that was killed by a signal and so has no exit status.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer failed, see error files";
    }
    for (int child = 0; child < kProcesses; ++child) {
        // A writer without an error leaves no file, and a stream that did not open reads as empty
        // text.
        std::ifstream error(dir / ("error-" + std::to_string(child)));
        std::string text((std::istreambuf_iterator<char>(error)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(text.empty()) << "writer " << child << ": " << text;
    }
    Database db = OpenStore(file);
    // Rounded up because row 0 also saves a list: (100 + 5 - 1) / 5 = 20, for rows 0, 5 and so on
    // to 95.
    const int listsEach = (kJournalRowsEach + kListsEach - 1) / kListsEach;
    // Expected totals are 2000 journal rows, 400 lists, and 16000 each of numbers and values.
    EXPECT_EQ(Count(db, "SELECT count(*) FROM NumberLog"), kProcesses * kJournalRowsEach);
    EXPECT_EQ(Count(db, "SELECT count(DISTINCT IMEI) FROM NumberLog"), kProcesses);
    EXPECT_EQ(Count(db, "SELECT count(*) FROM List"), kProcesses * listsEach);
    EXPECT_EQ(Count(db, "SELECT count(*) FROM NumberList"), kProcesses * listsEach * kNumbersPerList);
    EXPECT_EQ(Count(db, "SELECT count(*) FROM UserValues"), kProcesses * listsEach * kNumbersPerList);
    // Every list got exactly its own numbers, none of another writer's.
    EXPECT_EQ(
        Count(db, "SELECT count(*) FROM (SELECT ListID FROM NumberList GROUP BY ListID HAVING count(*) <> " +
                      std::to_string(kNumbersPerList) + ")"),
        0);
}

} // namespace
} // namespace vexlor
