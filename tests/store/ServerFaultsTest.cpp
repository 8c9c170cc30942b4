// A connection to the server lost under the program: a session ended by the server (as in a restart).
#include "store/Database.h"
#include "store/StoreError.h"
#include "store/Transaction.h"
#include "support/TestDatabases.h"

#include <chrono>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

namespace vexlor {
namespace {

using ::testing::HasSubstr;

class ServerFaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!store.Available())
            GTEST_SKIP() << test::kNoTestServer;
        db = store.Open();
        db.Execute("CREATE TABLE T (V INTEGER)");
    }

    // Ends the session of `db` from another connection, as a server restart or an administrator does.
    void EndSession() {
        auto pid = db.Prepare("SELECT pg_backend_pid()");
        ASSERT_TRUE(pid.Step());
        Database admin = store.Open();
        auto end = admin.Prepare("SELECT pg_terminate_backend(:prmInt, 5000)",
                                 {Binding::Int("prmInt", pid.IntAt(0))});
        ASSERT_TRUE(end.Step());
        ASSERT_TRUE(end.BoolAt(0));
        // The end reaches the client a moment later.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    long long Rows() {
        auto count = db.Prepare("SELECT count(*) FROM T");
        count.Step();
        return count.IntAt(0);
    }

    test::TestDatabase store{test::Engine::Postgres};
    Database db{":memory:"};
};

// The session ended while the connection was idle: the next write goes to a new session, once.
TEST_F(ServerFaultsTest, AWriteAfterTheSessionEndedRunsOnANewConnectionOnce) {
    db.Execute("INSERT INTO T VALUES (1)");
    auto insert = db.Prepare("INSERT INTO T VALUES (:prmInt)");
    EndSession();
    insert.BindInt("prmInt", 2);
    EXPECT_EQ(insert.Execute(), 1);
    EXPECT_EQ(Rows(), 2);
}

TEST_F(ServerFaultsTest, ATransactionCutOffFailsAsAWholeAndNothingOfItRemains) {
    {
        Transaction transaction(db);
        db.Execute("INSERT INTO T VALUES (1)");
        EndSession();
        try {
            db.Execute("INSERT INTO T VALUES (2)");
            FAIL() << "the transaction went on after its session ended";
        } catch (const StoreError& error) {
            EXPECT_EQ(error.Code(), StoreError::kServerUnavailable) << error.what();
            EXPECT_EQ(StoreErrorText(error), "Ошибка базы данных: нет связи с сервером базы данных.");
        }
        EXPECT_TRUE(db.InTransaction());
        EXPECT_THROW(db.Execute("INSERT INTO T VALUES (3)"), StoreError)
            << "nothing runs outside the transaction";
        EXPECT_THROW(transaction.Commit(), StoreError);
    }
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(Rows(), 0);
    Transaction again(db);
    db.Execute("INSERT INTO T VALUES (4)");
    again.Commit();
    EXPECT_EQ(Rows(), 1);
}

TEST_F(ServerFaultsTest, AServerThatCannotBeReachedIsOneLineWithoutThePassword) {
    try {
        Database::Connect("postgresql://someone:secret@/nosuchdb?host=/nonexistent-folder&connect_timeout=2");
        FAIL() << "connected";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.Code(), StoreError::kServerUnavailable);
        EXPECT_THAT(error.what(), HasSubstr("/nonexistent-folder"));
        EXPECT_THAT(error.what(), HasSubstr("someone:***@"));
        EXPECT_THAT(error.what(), ::testing::Not(HasSubstr("secret")));
        EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos);
    }
}

} // namespace
} // namespace vexlor
