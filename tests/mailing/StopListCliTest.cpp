// smsvexlor-cli stoplist with mail and receive, in processes of their own against smsvexlor-modem-sim: a
// listed number is never sent, and replies from the simulator put their sender on the list and take it off.
#include "support/CliRunner.h"
#include "support/JournalFixture.h"
#include "support/TempDir.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>

namespace vexlor {
namespace {

namespace fs = std::filesystem;

class StopListCli : public ::testing::Test {
protected:
    StopListCli() {
        m_env = {{"XDG_RUNTIME_DIR", m_dir.Path().string()},
                 {"XDG_CONFIG_HOME", m_dir.Path().string()},
                 {"HOME", m_dir.Path().string()}};
    }
    ~StopListCli() override { StopSimulator(); }

    void StartSimulator(const nlohmann::json& scenario) {
        std::ofstream(m_dir / "scenario.json") << scenario.dump();
        m_sim = std::make_unique<test::ChildProcess>(
            std::vector<std::string>{test::ModemSimProgram(), "--link", Modem(), "--scenario",
                                     (m_dir / "scenario.json").string(), "--log",
                                     (m_dir / "sim.log").string()},
            m_env, m_dir.Path(), "sim");
        for (int i = 0; i < 500 && !fs::is_symlink(Modem()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(fs::is_symlink(Modem()));
    }
    void StopSimulator() {
        if (!m_sim)
            return;
        m_sim->Signal(SIGTERM);
        m_sim->Wait();
        m_sim.reset();
    }
    std::string Modem() const { return (m_dir / "modem").string(); }

    struct Result {
        int status;
        std::string out;
        std::string err;
    };
    Result Cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"--data-dir", m_dir.Path().string()});
        auto child = test::StartCli(args, m_env, m_dir.Path(), "cli" + std::to_string(++m_runs));
        const int status = child->Wait();
        return {status, child->Out(), child->Err()};
    }

    // The numbers the simulator was asked to send to, in order.
    std::vector<std::string> SentTo() {
        std::vector<std::string> numbers;
        std::ifstream in(m_dir / "sim.log");
        for (std::string line; std::getline(in, line);) {
            const auto entry = nlohmann::json::parse(line, nullptr, false);
            if (entry.is_object() && entry.contains("submit"))
                numbers.push_back(entry["submit"]["number"].get<std::string>());
        }
        return numbers;
    }

    test::TempDir m_dir;
    std::map<std::string, std::string> m_env;
    std::unique_ptr<test::ChildProcess> m_sim;
    int m_runs = 0;
};

std::string Reply(const std::string& sender, const std::string& text, int minute) {
    return test::MakeDeliverPdu({sender, text, test::At(2027, 1, 4, 10, minute), 12});
}

TEST_F(StopListCli, ListedNumberIsNeverSentAndTheJournalSaysWhy) {
    std::ofstream(m_dir / "list.txt") << "79160000001\n79160000002\n79160000003\n";
    ASSERT_EQ(
        Cli({"list", "import", (m_dir / "list.txt").string(), "--name", "demo", "--text", "Hello"}).status,
        0);
    const Result added = Cli({"stoplist", "add", "8 (916) 000-00-02", "--note", "просил"});
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(added.out, "Номер 79160000002 добавлен в стоп-лист.\n");
    EXPECT_EQ(Cli({"stoplist", "add", "MTS"}).err, "\"MTS\" не является номером телефона.\n");

    StartSimulator(nlohmann::json::object());
    const Result mailed =
        Cli({"mail", "--name", "demo", "--port", Modem(), "--yes", "--pause", "0", "--no-report"});
    ASSERT_EQ(mailed.status, 0) << mailed.err;
    EXPECT_NE(mailed.out.find("Итог: Всего номеров: 3; Обработано: 3 (100%); Успешно отправлено: 2 (67%)"),
              std::string::npos)
        << mailed.out;
    EXPECT_NE(mailed.out.find("; Пропущено (стоп-лист): 1;"), std::string::npos) << mailed.out;
    EXPECT_EQ(SentTo(), (std::vector<std::string>{"79160000001", "79160000003"}));

    const Result journal = Cli({"journal", "sent"});
    ASSERT_EQ(journal.status, 0) << journal.err;
    EXPECT_NE(journal.out.find("В стоп-листе"), std::string::npos) << journal.out;

    const Result summary = Cli({"journal", "summary", "--list", "demo"});
    ASSERT_EQ(summary.status, 0) << summary.err;
    EXPECT_NE(
        summary.out.find("Номеров: 3\nОтправлено: 2\nОшибки отправки: 0\nДоставлено: 0\nНе доставлено: 0\n"
                         "Временные ошибки: 0\nОтчет не получен: 2\nРезультат неизвестен: 0\n"
                         "Пропущено (стоп-лист): 1\nОтправлено СМС по часам:\n"),
        std::string::npos)
        << summary.out;
    const Result json = Cli({"journal", "summary", "--list", "demo", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto figures = nlohmann::json::parse(json.out);
    EXPECT_EQ(figures["numbers"], 3);
    EXPECT_EQ(figures["sent"], 2);
    EXPECT_EQ(figures["stop_listed"], 1);
    int perHour = 0;
    for (const auto& hour : figures["per_hour"])
        perHour += hour["messages"].get<int>();
    EXPECT_EQ(perHour, 2);
    const Result unknown = Cli({"journal", "summary", "--list", "demo", "--start", "01.01.2020 00:00:00"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.err,
              "В журнале отправки нет рассылки списка \"demo\" со стартом 01.01.2020 00:00:00.\n");
    EXPECT_EQ(Cli({"journal", "summary", "--list", "demo", "--start", "yesterday"}).status, 2);

    // A run that starts the list over skips it again.
    const Result again = Cli(
        {"mail", "--name", "demo", "--port", Modem(), "--restart", "--yes", "--pause", "0", "--no-report"});
    ASSERT_EQ(again.status, 0) << again.err;
    const std::vector<std::string> sent = SentTo();
    EXPECT_EQ(sent.size(), 4u);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "79160000002"), 0);
}

TEST_F(StopListCli, RepliesFromTheModemFeedTheListOnlyWhenSwitchedOn) {
    const nlohmann::json scenario{
        {"incoming",
         {{{"pdu", Reply("79161112233", "стоп", 0)}, {"after_command", "AT+CNMI"}, {"delay_ms", 200}},
          {{"pdu", Reply("79162223344", "Стоп, спасибо", 1)},
           {"after_command", "AT+CNMI"},
           {"delay_ms", 300}},
          {{"pdu", Reply("79163334455", " STOP ", 2)}, {"after_command", "AT+CNMI"}, {"delay_ms", 400}}}}};
    // Off by default: the replies are stored and nothing else happens.
    StartSimulator(scenario);
    ASSERT_EQ(Cli({"receive", "--port", Modem(), "--seconds", "2"}).status, 0);
    StopSimulator();
    EXPECT_EQ(Cli({"stoplist", "ls"}).out, "");

    const Result on = Cli({"stoplist", "auto", "on"});
    ASSERT_EQ(on.status, 0) << on.err;
    EXPECT_EQ(on.out, "Стоп-лист по ответам включен.\n");
    fs::remove(m_dir / "Local Tables" / "vexlor.sqlite3"); // the same replies count as new messages
    fs::remove(m_dir / "Local Tables" / "vexlor.sqlite3-wal");
    fs::remove(m_dir / "Local Tables" / "vexlor.sqlite3-shm");
    StartSimulator(scenario);
    const Result received = Cli({"receive", "--port", Modem(), "--seconds", "2"});
    ASSERT_EQ(received.status, 0) << received.err;
    StopSimulator();
    const std::string listed = Cli({"stoplist", "ls"}).out;
    EXPECT_NE(listed.find("79161112233\t"), std::string::npos) << listed << received.out;
    EXPECT_NE(listed.find("79163334455\t"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("79162223344"), std::string::npos) << "\"Стоп, спасибо\" is no opt-out\n" << listed;
    EXPECT_NE(listed.find("\tОтвет\t"), std::string::npos) << listed;

    StartSimulator(
        {{"incoming",
          {{{"pdu", Reply("79161112233", "СТАРТ", 5)}, {"after_command", "AT+CNMI"}, {"delay_ms", 200}}}}});
    ASSERT_EQ(Cli({"receive", "--port", Modem(), "--seconds", "2"}).status, 0);
    StopSimulator();
    const std::string after = Cli({"stoplist", "ls"}).out;
    EXPECT_EQ(after.find("79161112233"), std::string::npos) << after;
    EXPECT_NE(after.find("79163334455"), std::string::npos) << after;

    EXPECT_EQ(Cli({"stoplist", "auto", "off"}).out, "Стоп-лист по ответам выключен.\n");
}

TEST_F(StopListCli, ImportExportAndRemove) {
    std::ofstream(m_dir / "in.csv") << "79161234567;жалоба\n89031112233\nnumber?\n";
    const Result imported = Cli({"stoplist", "import", (m_dir / "in.csv").string()});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out,
              "Добавлено в стоп-лист: 2; уже были в стоп-листе: 0; не номера: 1\nНе номер: number?\n");
    ASSERT_EQ(Cli({"stoplist", "export", (m_dir / "out.txt").string()}).status, 0);
    std::ifstream in(m_dir / "out.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "79031112233;;\r\n79161234567;\xE6\xe0\xeb\xee\xe1\xe0;");
    EXPECT_EQ(Cli({"stoplist", "ls", "--search", "ЖАЛОБ"}).out.substr(0, 12), "79161234567\t");
    const Result removed = Cli({"stoplist", "rm", "+7 916 123 45 67"});
    EXPECT_EQ(removed.out, "Номер 79161234567 удален из стоп-листа.\n");
    const Result missing = Cli({"stoplist", "rm", "79161234567"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Номера 79161234567 нет в стоп-листе.\n");
    EXPECT_EQ(Cli({"stoplist", "auto", "maybe"}).status, 2);
    fs::remove(m_dir / "out.txt");
    Cli({"stoplist", "rm", "79031112233"});
    const Result empty = Cli({"stoplist", "export", (m_dir / "out.txt").string()});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, "Стоп-лист пуст: файл не записан.\n");
}

} // namespace
} // namespace vexlor
