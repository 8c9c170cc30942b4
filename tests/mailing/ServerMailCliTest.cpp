// smsvexlor-cli mail on a PostgreSQL server shared by two data directories standing for two machines,
// each with its own simulated modem.
#include "lists/ListStorage.h"
#include "store/StoreLocation.h"
#include "support/CliRunner.h"
#include "support/TempDir.h"
#include "support/TestDatabases.h"
#include "support/WaitFor.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace vexlor {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

using test::WaitFor;

int LinesWith(const fs::path& file, const std::string& text) {
    std::ifstream in(file);
    int count = 0;
    for (std::string line; std::getline(in, line);)
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// One machine: its data directory, its settings and its modem.
struct Machine {
    test::TempDir dir;
    std::unique_ptr<test::ChildProcess> sim;

    std::map<std::string, std::string> Env() const {
        return {{"XDG_RUNTIME_DIR", dir.Path().string()},
                {"XDG_CONFIG_HOME", dir.Path().string()},
                {"HOME", dir.Path().string()}};
    }
    std::string Modem() const { return (dir / "modem").string(); }
    fs::path SimLog() const { return dir / "sim.log"; }
    void StartSimulator(const std::string& imei) {
        std::ofstream(dir / "scenario.json") << "{\"imei\": \"" << imei << "\"}";
        sim = std::make_unique<test::ChildProcess>(
            std::vector<std::string>{test::ModemSimProgram(), "--link", Modem(), "--scenario",
                                     (dir / "scenario.json").string(), "--log", SimLog().string()},
            Env(), dir.Path(), "sim");
        ASSERT_TRUE(WaitFor([this] { return fs::exists(Modem()); }));
    }
    ~Machine() {
        if (sim) {
            sim->Signal(SIGTERM);
            sim->Wait();
        }
    }
};

class ServerMailCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!store.Available())
            GTEST_SKIP() << test::kNoTestServer;
    }

    std::unique_ptr<test::ChildProcess> Start(Machine& machine, std::vector<std::string> args,
                                              const std::string& tag) {
        args.insert(args.begin(), {"--data-dir", machine.dir.Path().string(), "--database", store.Address()});
        return test::StartCli(args, machine.Env(), machine.dir.Path(), tag);
    }

    long long Count(const std::string& sql) {
        Database db = OpenServerStore(store.Address());
        auto query = db.Prepare(sql);
        query.Step();
        return query.IntAt(0);
    }

    test::TestDatabase store{test::Engine::Postgres};
    Machine first;
    Machine second;
};

TEST_F(ServerMailCliTest, TheOtherMachineIsRefusedWhileOneMailsAndContinuesAfterItsStop) {
    first.StartSimulator("356938035643801");
    second.StartSimulator("356938035643802");
    {
        std::ofstream file(first.dir / "list.txt");
        for (int i = 1; i <= 3; ++i)
            file << "791600000" << i << "0;Иван" << i << "\n";
    }
    auto import = Start(
        first,
        {"list", "import", (first.dir / "list.txt").string(), "--name", "Демо", "--text", "Привет, [№1]"},
        "import");
    ASSERT_EQ(import->Wait(), 0) << import->Err();

    auto mailing = Start(
        first, {"mail", "--name", "Демо", "--port", first.Modem(), "--pause", "30", "--no-report"}, "first");
    ASSERT_TRUE(WaitFor([this] { return LinesWith(first.SimLog(), "\"submit\"") >= 1; }));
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
    EXPECT_EQ(LinesWith(first.SimLog(), "\"submit\"") + LinesWith(second.SimLog(), "\"submit\""), 3);
    EXPECT_EQ(Count("select count(*) from NumberLog where SendResultOK<>0"), 3);
    EXPECT_EQ(Count("select count(distinct NumID) from NumberLog"), 3);
    EXPECT_EQ(Count("select count(*) from NumberLog where IMEI='356938035643801'"), 1);
    EXPECT_EQ(Count("select count(*) from NumberLog where IMEI='356938035643802'"), 2);
    EXPECT_EQ(Count("select count(*) from NumberLog where TextSMS like 'Привет, Иван_'"), 3);
    EXPECT_EQ(Count("select count(*) from NumberList where Processed=0"), 0);
}

} // namespace
} // namespace vexlor
