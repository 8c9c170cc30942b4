#include "store/Transaction.h"

#include "store/Database.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace vexlor {
namespace {

class TransactionTest : public ::testing::TestWithParam<test::Engine> {
protected:
    void SetUp() override {
        if (!store.Available())
            GTEST_SKIP() << test::kNoTestServer;
        db = store.Open();
        db.Execute("CREATE TABLE T (V INTEGER)");
    }
    long long Rows() {
        auto count = db.Prepare("SELECT count(*) FROM T");
        count.Step();
        return count.IntAt(0);
    }
    test::TestDatabase store{GetParam()};
    Database db{":memory:"};
};

INSTANTIATE_TEST_SUITE_P(Engines, TransactionTest,
                         ::testing::Values(test::Engine::Sqlite, test::Engine::Postgres),
                         test::EngineNamer());

TEST_P(TransactionTest, CommitKeepsTheChanges) {
    Transaction transaction(db);
    db.Execute("INSERT INTO T VALUES (1)");
    transaction.Commit();
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(Rows(), 1);
}

TEST_P(TransactionTest, AnExceptionUndoesEverything) {
    try {
        Transaction transaction(db);
        db.Execute("INSERT INTO T VALUES (1)");
        db.Execute("INSERT INTO T VALUES (2)");
        throw std::runtime_error("failure half way");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(Rows(), 0);
}

TEST_P(TransactionTest, InnerGuardUndoesOnlyItsOwnPart) {
    Transaction outer(db);
    db.Execute("INSERT INTO T VALUES (1)");
    {
        Transaction inner(db);
        db.Execute("INSERT INTO T VALUES (2)");
    }
    {
        Transaction inner(db);
        db.Execute("INSERT INTO T VALUES (3)");
        inner.Commit();
    }
    EXPECT_TRUE(db.InTransaction());
    outer.Commit();
    EXPECT_EQ(Rows(), 2);
}

} // namespace
} // namespace vexlor
