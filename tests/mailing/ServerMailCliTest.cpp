// smsvexlor-cli mail on a PostgreSQL server shared by two data directories standing for two machines,
// each with its own simulated modem.
#include "lists/ListStorage.h"
#include "store/StoreLocation.h"
#include "support/SimulatedModemCli.h"
#include "support/TestDatabases.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace vexlor {
namespace {

using std::chrono::milliseconds;

using test::WaitFor;

class ServerMailCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!store.Available())
            GTEST_SKIP() << test::kNoTestServer;
    }

    std::unique_ptr<test::ChildProcess> Start(test::SimulatedModemCli& machine, std::vector<std::string> args,
                                              const std::string& tag) {
        args.insert(args.begin(), {"--database", store.Address()});
        return machine.StartCli(args, tag);
    }

    int Count(const std::string& sql) {
        Database db = OpenServerStore(store.Address());
        auto query = db.Prepare(sql);
        query.Step();
        return static_cast<int>(query.IntAt(0));
    }

    test::TestDatabase store{test::Engine::Postgres};
    // Two machines: each its data directory, its settings and its modem.
    test::SimulatedModemCli first;
    test::SimulatedModemCli second;
};

TEST_F(ServerMailCliTest, TheOtherMachineIsRefusedWhileOneMailsAndContinuesAfterItsStop) {
    first.StartModem({{"imei", "356938035643801"}});
    second.StartModem({{"imei", "356938035643802"}});
    std::ofstream(first.Dir() / "list.txt") << "79160000010;Иван1\n79160000020;Иван2\n79160000030;Иван3\n";
    auto import = Start(
        first,
        {"list", "import", (first.Dir() / "list.txt").string(), "--name", "Демо", "--text", "Привет, [№1]"},
        "import");
    ASSERT_EQ(import->Wait(), 0) << import->Err();

    auto mailing = Start(
        first, {"mail", "--name", "Демо", "--port", first.Modem(), "--pause", "30", "--no-report"}, "first");
    ASSERT_TRUE(WaitFor([this] { return first.SubmitCount() >= 1; }));
    std::this_thread::sleep_for(milliseconds(1500));
    EXPECT_EQ(Count("select count(*) from List where Active<>0"), 1);

    // The name in other letter case finds the same list on the server.
    auto refused = Start(second,
                         {"mail", "--name", "ДЕМО", "--port", second.Modem(), "--pause", "0", "--yes",
                          "--continue", "--no-report"},
                         "refused");
    EXPECT_EQ(refused->Wait(), 1);
    EXPECT_NE(refused->Out().find("нельзя использовать, т.к. по нему идет рассылка"), std::string::npos)
        << refused->Out();

    mailing->Signal(SIGINT);
    EXPECT_EQ(mailing->Wait(), 3) << mailing->Err(); // stopped
    EXPECT_EQ(Count("select count(*) from List where Active<>0"), 0);

    auto rest = Start(second,
                      {"mail", "--name", "Демо", "--port", second.Modem(), "--pause", "0", "--yes",
                       "--continue", "--no-report"},
                      "rest");
    EXPECT_EQ(rest->Wait(), 0) << rest->Out() << rest->Err();

    // Every number sent once, through one modem or the other, and journalled once.
    EXPECT_EQ(first.SubmitCount() + second.SubmitCount(), 3);
    EXPECT_EQ(Count("select count(*) from NumberLog where SendResultOK<>0"), 3);
    EXPECT_EQ(Count("select count(distinct NumID) from NumberLog"), 3);
    EXPECT_EQ(Count("select count(*) from NumberLog where IMEI='356938035643801'"), 1);
    EXPECT_EQ(Count("select count(*) from NumberLog where IMEI='356938035643802'"), 2);
    EXPECT_EQ(Count("select count(*) from NumberLog where TextSMS like 'Привет, Иван_'"), 3);
    EXPECT_EQ(Count("select count(*) from NumberList where Processed=0"), 0);
}

} // namespace
} // namespace vexlor
