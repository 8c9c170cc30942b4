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
#include <cstdlib>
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

// A server restart under a mailing ends every session and so the copy's hold on its server slot. The copy
// takes the slot again with its next numbers, not only at the end of the list: once the restart's grace
// is over, the copies that judge its run by the slot must see it alive.
TEST(ServerRestartMailCliTest, TheMailingCopyTakesItsSlotAgainWithItsNextNumbers) {
    if (!test::TestServer())
        GTEST_SKIP() << test::kNoTestServer;
    const std::string script = (fs::path(VEXLOR_SOURCE_DIR) / "scripts/pg-test-server.sh").string();
    char folder[] = "/tmp/vexlor-sr.XXXXXX"; // short: the server's socket lives in it
    ASSERT_NE(mkdtemp(folder), nullptr);
    struct OwnServer {
        std::string stop;
        ~OwnServer() { std::system(stop.c_str()); }
    } server{script + " stop " + folder + " >/dev/null 2>&1"};
    Machine machine;
    const fs::path addressFile = machine.dir / "server.address";
    ASSERT_EQ(std::system((script + " start " + folder + " >" + addressFile.string()).c_str()), 0);
    std::string address;
    std::ifstream(addressFile) >> address;
    const auto slotsHeld = [&address] {
        Database db = OpenServerStore(address);
        auto held =
            db.Prepare("select count(*) from pg_locks where locktype='advisory' and classid=1448627282 "
                       "and objid>=100 and objid<120 and objsubid=2 and granted");
        held.Step();
        return held.IntAt(0);
    };
    const auto cli = [&](std::vector<std::string> args, const std::string& tag) {
        args.insert(args.begin(), {"--data-dir", machine.dir.Path().string(), "--database", address});
        return test::StartCli(args, machine.Env(), machine.dir.Path(), tag);
    };

    machine.StartSimulator("356938035643801");
    constexpr int kNumbers = 14;
    {
        std::ofstream file(machine.dir / "list.txt");
        for (int i = 1; i <= kNumbers; ++i)
            file << "79160000" << 100 + i << "\n";
    }
    auto import = cli(
        {"list", "import", (machine.dir / "list.txt").string(), "--name", "demo", "--text", "Hi"}, "import");
    ASSERT_EQ(import->Wait(), 0) << import->Err();
    auto mailing =
        cli({"mail", "--name", "demo", "--port", machine.Modem(), "--pause", "0", "--no-report"}, "mail");
    ASSERT_TRUE(WaitFor([&] { return LinesWith(machine.SimLog(), "\"submit\"") >= 3; }));
    ASSERT_EQ(slotsHeld(), 1);
    ASSERT_EQ(std::system((script + " restart " + folder).c_str()), 0);
    const int sent = LinesWith(machine.SimLog(), "\"submit\"");
    ASSERT_TRUE(WaitFor([&] { return LinesWith(machine.SimLog(), "\"submit\"") >= sent + 4; }));
    ASSERT_LT(LinesWith(machine.SimLog(), "\"submit\""), kNumbers) << "the list must not be done yet";
    EXPECT_EQ(slotsHeld(), 1) << "the slot was not taken again while the copy mails";

    EXPECT_EQ(mailing->Wait(), 0) << mailing->Out() << mailing->Err();
    EXPECT_EQ(LinesWith(machine.SimLog(), "\"submit\""), kNumbers);
    Database db = OpenServerStore(address);
    auto records = db.Prepare("select count(distinct Number) from NumberLog where SendResultOK<>0");
    records.Step();
    EXPECT_EQ(records.IntAt(0), kNumbers);
}

} // namespace
} // namespace vexlor
