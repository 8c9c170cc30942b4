// smsvexlor-cli mail on a PostgreSQL server shared by two data directories standing for two machines,
// each with its own simulated modem.
#include "lists/ListStorage.h"
#include "store/StoreLocation.h"
#include "support/SimulatedModemCli.h"
#include "support/TestDatabases.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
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

// Two machines on a server of the test's own, which the test restarts; a freshly started server is within
// the program's restart grace as after a restart.
class ServerRestartMailCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::TestServer())
            GTEST_SKIP() << test::kNoTestServer;
        ASSERT_NE(mkdtemp(m_folder), nullptr);
        const std::filesystem::path addressFile = first.Dir() / "server.address";
        ASSERT_EQ(Script("start", " >" + addressFile.string()), 0);
        std::ifstream(addressFile) >> address;
        first.UseServer(address);
        second.UseServer(address);
    }
    void TearDown() override {
        if (m_folder[std::size(m_folder) - 2] != 'X')
            Script("stop", " >/dev/null 2>&1");
    }
    int Script(const std::string& action, const std::string& redirect = {}) {
        const std::filesystem::path script =
            std::filesystem::path(VEXLOR_SOURCE_DIR) / "scripts/pg-test-server.sh";
        return std::system((script.string() + " " + action + " " + m_folder + redirect).c_str());
    }

    // The one with --database, the other by SMSVEXLOR_DATABASE (UseServer).
    std::unique_ptr<test::ChildProcess> Cli(test::SimulatedModemCli& machine, std::vector<std::string> args,
                                            const std::string& tag) {
        if (&machine == &first)
            args.insert(args.begin(), {"--database", address});
        return machine.StartCli(args, tag);
    }
    int Count(const std::string& sql) { return first.QueryInt(sql); }
    void ImportList(int numbers) {
        std::string lines;
        for (int i = 1; i <= numbers; ++i)
            lines += "79160000" + std::to_string(100 + i) + "\n";
        first.ImportList(lines, "demo", "Hi");
    }
    int Submits() const { return first.SubmitCount() + second.SubmitCount(); }

    // The copies' server slots held now.
    static constexpr const char* kSlotsHeld =
        "select count(*) from pg_locks where locktype='advisory' and classid=1448627282 and objid>=100 and "
        "objid<120 and objsubid=2 and granted";

    test::SimulatedModemCli first;
    test::SimulatedModemCli second;
    std::string address;

private:
    char m_folder[24] = "/tmp/vexlor-sr.XXXXXX"; // short: the server's socket lives in it
};

// A server restart under a mailing ends every session and so the copy's hold on its server slot. The copy
// takes the slot again with its next numbers, not only at the end of the list: once the restart's grace
// is over, the copies that judge its run by the slot must see it alive.
TEST_F(ServerRestartMailCliTest, TheMailingCopyTakesItsSlotAgainWithItsNextNumbers) {
    first.StartModem({{"imei", "356938035643801"}});
    constexpr int kNumbers = 14;
    ImportList(kNumbers);
    auto mailing = Cli(
        first, {"mail", "--name", "demo", "--port", first.Modem(), "--pause", "0", "--no-report"}, "mail");
    ASSERT_TRUE(WaitFor([&] { return Submits() >= 3; }));
    ASSERT_EQ(Count(kSlotsHeld), 1);
    ASSERT_EQ(Script("restart"), 0);
    const int sent = Submits();
    ASSERT_TRUE(WaitFor([&] { return Submits() >= sent + 4; }));
    ASSERT_LT(Submits(), kNumbers) << "the list must not be done yet";
    EXPECT_EQ(Count(kSlotsHeld), 1) << "the slot was not taken again while the copy mails";

    EXPECT_EQ(mailing->Wait(), 0) << mailing->Out() << mailing->Err();
    EXPECT_EQ(Submits(), kNumbers);
    EXPECT_EQ(Count("select count(distinct Number) from NumberLog where SendResultOK<>0"), kNumbers);
}

// So does a pause between numbers longer than the grace.
TEST_F(ServerRestartMailCliTest, APauseLongerThanTheGraceTakesTheSlotAgainToo) {
    first.StartModem({{"imei", "356938035643801"}});
    ImportList(3);
    auto mailing = Cli(
        first, {"mail", "--name", "demo", "--port", first.Modem(), "--pause", "50", "--no-report"}, "mail");
    ASSERT_TRUE(WaitFor([&] { return Submits() >= 1; }));
    ASSERT_EQ(Script("restart"), 0);
    EXPECT_TRUE(WaitFor([&] { return Count(kSlotsHeld) == 1; }, milliseconds(15000)))
        << "the slot was not taken again during the pause";
    EXPECT_EQ(Submits(), 1) << "the pause must still go on";
    mailing->Signal(SIGINT);
    EXPECT_EQ(mailing->Wait(), 3) << mailing->Out() << mailing->Err();
    EXPECT_EQ(Count("select count(*) from NumberLog where SendResultOK<>0"), 1);
}

// A copy killed just before a server restart leaves a run whose slot is free while the server is young: a
// copy that has not come back yet, or a dead one. A continuation on the other machine started then is not
// refused as if the list were being mailed: it waits out the grace, takes the dead run's place and
// settles its numbers.
TEST_F(ServerRestartMailCliTest, AContinuationRightAfterARestartWaitsForTheCopiesThatMailed) {
    first.StartModem({{"imei", "356938035643801"}});
    second.StartModem({{"imei", "356938035643802"}});
    constexpr int kNumbers = 8;
    ImportList(kNumbers);
    auto killed = Cli(
        first, {"mail", "--name", "demo", "--port", first.Modem(), "--pause", "0", "--no-report"}, "mail");
    ASSERT_TRUE(WaitFor([&] { return Submits() >= 2; }));
    killed->Signal(SIGKILL);
    killed->Wait();
    ASSERT_EQ(Script("restart"), 0);
    ASSERT_EQ(Count("select count(*) from MailingRun"), 1);

    auto rest =
        Cli(second,
            {"mail", "--name", "demo", "--port", second.Modem(), "--pause", "0", "--no-report", "--continue"},
            "rest");
    EXPECT_EQ(rest->Wait(), 0) << rest->Out() << rest->Err();
    EXPECT_NE(rest->Out().find("Сервер базы данных перезапущен: ожидание копий (до 45 с)"), std::string::npos)
        << rest->Out();

    // Every number accepted once, or once and reported in doubt; nothing left locked.
    std::map<std::string, int> accepted;
    for (const test::SimulatedModemCli* machine : {&first, &second})
        for (const std::string& number : machine->SubmittedNumbers())
            ++accepted[number];
    EXPECT_EQ(accepted.size(), static_cast<std::size_t>(kNumbers));
    for (const auto& [number, times] : accepted)
        EXPECT_EQ(times, 1) << number;
    EXPECT_EQ(Count("select count(*) from NumberLog where SendResultOK<>0 or MR=257"), kNumbers);
    EXPECT_EQ(Count("select count(*) from NumberList where Processed=0 or SendingMark is not null"), 0);
    EXPECT_EQ(Count("select count(*) from List where Active<>0"), 0);
    EXPECT_EQ(Count("select count(*) from MailingRun"), 0);
}

} // namespace
} // namespace vexlor
