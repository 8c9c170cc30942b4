// The stop list's statements on both engines: SQLite and, when the test server is there, PostgreSQL.
#include "lists/StopList.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

namespace vexlor {
namespace {

class StopListEngineTest : public ::testing::TestWithParam<test::Engine> {
protected:
    void SetUp() override {
        if (!m_store.Available())
            GTEST_SKIP() << test::kNoTestServer;
    }
    test::TestDatabase m_store{GetParam()};
};

TEST_P(StopListEngineTest, KeepsReadsSearchesAndRemoves) {
    Database db = m_store.OpenProgramStore();
    const TDateTime when = EncodeDateTime({2027, 1, 4, 10, 30, 15, 0});
    ASSERT_TRUE(AddToStopList(db, {"79161234567", when, StopListSource::Manual, std::nullopt, "Жалоба"}));
    ASSERT_FALSE(AddToStopList(db, {"79161234567", when, StopListSource::Import, std::nullopt, ""}));
    EXPECT_EQ(ApplyReply(db, "79031112233", "стоп", -2147483647, {{"СТОП"}, {"СТАРТ"}}, when),
              ReplyOutcome::Added);
    const auto entries = ReadStopList(db);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], (StopListEntry{"79031112233", when, StopListSource::Reply, -2147483647, ""}));
    EXPECT_EQ(entries[1],
              (StopListEntry{"79161234567", when, StopListSource::Manual, std::nullopt, "Жалоба"}));
    EXPECT_EQ(ReadStopList(db, "жалоба").size(), 1u);
    EXPECT_TRUE(IsOnStopList(db, "79031112233"));
    EXPECT_EQ(ApplyReply(db, "79031112233", "Старт", 5, {{"СТОП"}, {"СТАРТ"}}, when), ReplyOutcome::Removed);
    EXPECT_EQ(CountStopList(db), 1);
    // A second opening finds the table and keeps its rows.
    Database again = m_store.OpenProgramStore();
    EXPECT_EQ(CountStopList(again), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, StopListEngineTest,
                         ::testing::Values(test::Engine::Sqlite, test::Engine::Postgres),
                         test::EngineNamer());

} // namespace
} // namespace vexlor
