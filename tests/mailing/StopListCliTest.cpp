// smsvexlor-cli stoplist with mail and receive, in processes of their own against smsvexlor-modem-sim: a
// listed number is never sent, and replies from the simulator put their sender on the list and take it off.
#include "support/JournalFixture.h"
#include "support/SimulatedModemCli.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace vexlor {
namespace {

namespace fs = std::filesystem;

// Each test drives the program as a user would, running commands one after another and checking
// exit status, output and what the simulated modem was given to send. The commands share nothing
// in memory, so whatever a later one sees has come through the data directory or the modem. A
// modem must be started before a command that names it with Modem(), and a new scenario needs the
// old modem stopped first. Protected inheritance lets the test bodies call the helpers
// unqualified.
class StopListCli : public ::testing::Test, protected test::SimulatedModemCli {};

// The date and hour are fixed, so replies from one sender differ in time only by the minute given
// here.
std::string Reply(const std::string& sender, const std::string& text, int minute) {
    return test::MakeDeliverPdu({sender, text, test::At(2027, 1, 4, 10, minute), 12});
}

TEST_F(StopListCli, ListedNumberIsNeverSentAndTheJournalSaysWhy) {
    ImportList("79160000001\n79160000002\n79160000003\n", "demo", "Hello");
    // Typed in the 8 form with punctuation but stored as 79160000002, the form the imported list
    // uses; the skip below depends on the two matching.
    const test::CliResult added = RunCli({"stoplist", "add", "8 (916) 000-00-02", "--note", "просил"});
    ASSERT_EQ(added.exitStatus, 0) << added.err;
    EXPECT_EQ(added.out, "Номер 79160000002 добавлен в стоп-лист.\n");
    EXPECT_EQ(RunCli({"stoplist", "add", "MTS"}).err, "\"MTS\" не является номером телефона.\n");

    StartModem();
    const test::CliResult mailed =
        RunCli({"mail", "--name", "demo", "--port", Modem(), "--yes", "--pause", "0", "--no-report"});
    ASSERT_EQ(mailed.exitStatus, 0) << mailed.err;
    // A skipped number counts as processed but not as sent: 3 of 3 gives 100%, 2 of 3 gives 67%.
    EXPECT_NE(mailed.out.find("Итог: Всего номеров: 3; Обработано: 3 (100%); Успешно отправлено: 2 (67%)"),
              std::string::npos)
        << mailed.out;
    EXPECT_NE(mailed.out.find("; Пропущено (стоп-лист): 1;"), std::string::npos) << mailed.out;
    EXPECT_EQ(SubmittedNumbers(), (std::vector<std::string>{"79160000001", "79160000003"}));

    const test::CliResult journal = RunCli({"journal", "sent"});
    ASSERT_EQ(journal.exitStatus, 0) << journal.err;
    EXPECT_NE(journal.out.find("В стоп-листе"), std::string::npos) << journal.out;

    const test::CliResult summary = RunCli({"journal", "summary", "--list", "demo"});
    ASSERT_EQ(summary.exitStatus, 0) << summary.err;
    // The three numbers split into 2 sent and 1 skipped, so a skip is not a sending error. Both
    // sent messages stand as without a report because the mailing ran with --no-report.
    EXPECT_NE(
        summary.out.find("Номеров: 3\nОтправлено: 2\nОшибки отправки: 0\nДоставлено: 0\nНе доставлено: 0\n"
                         "Временные ошибки: 0\nОтчет не получен: 2\nРезультат неизвестен: 0\n"
                         "Пропущено (стоп-лист): 1\nОтправлено СМС по часам:\n"),
        std::string::npos)
        << summary.out;
    const test::CliResult json = RunCli({"journal", "summary", "--list", "demo", "--json"});
    ASSERT_EQ(json.exitStatus, 0) << json.err;
    const auto figures = nlohmann::json::parse(json.out);
    EXPECT_EQ(figures["numbers"], 3);
    EXPECT_EQ(figures["sent"], 2);
    EXPECT_EQ(figures["stop_listed"], 1);
    // Summed over the hours, since a run that crosses an hour boundary splits its two messages
    // between two entries.
    int perHour = 0;
    for (const auto& hour : figures["per_hour"])
        perHour += hour["messages"].get<int>();
    EXPECT_EQ(perHour, 2);
    // A well-formed start that matches no run exits with 1; the unreadable one below exits with 2.
    const test::CliResult unknown =
        RunCli({"journal", "summary", "--list", "demo", "--start", "01.01.2020 00:00:00"});
    EXPECT_EQ(unknown.exitStatus, 1);
    EXPECT_EQ(unknown.err,
              "В журнале отправки нет рассылки списка \"demo\" со стартом 01.01.2020 00:00:00.\n");
    EXPECT_EQ(RunCli({"journal", "summary", "--list", "demo", "--start", "yesterday"}).exitStatus, 2);

    // A run that starts the list over skips it again.
    const test::CliResult again = RunCli(
        {"mail", "--name", "demo", "--port", Modem(), "--restart", "--yes", "--pause", "0", "--no-report"});
    ASSERT_EQ(again.exitStatus, 0) << again.err;
    const std::vector<std::string> sent = SubmittedNumbers();
    // The modem was not restarted, so its record covers both runs: 2 + 2 submissions.
    EXPECT_EQ(sent.size(), 4u);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "79160000002"), 0);
}

TEST_F(StopListCli, RepliesFromTheModemFeedTheListOnlyWhenSwitchedOn) {
    // Three wordings: the bare keyword, the keyword with more text, and a Latin one in capitals
    // with spaces around it. The delays, at most 400 ms, let all three arrive within the two
    // seconds of receiving.
    const nlohmann::json scenario{
        {"incoming",
         {{{"pdu", Reply("79161112233", "стоп", 0)}, {"after_command", "AT+CNMI"}, {"delay_ms", 200}},
          {{"pdu", Reply("79162223344", "Стоп, спасибо", 1)},
           {"after_command", "AT+CNMI"},
           {"delay_ms", 300}},
          {{"pdu", Reply("79163334455", " STOP ", 2)}, {"after_command", "AT+CNMI"}, {"delay_ms", 400}}}}};
    // Off by default: the replies are stored and nothing else happens.
    StartModem(scenario);
    ASSERT_EQ(RunCli({"receive", "--port", Modem(), "--seconds", "2"}).exitStatus, 0);
    StopModem();
    EXPECT_EQ(RunCli({"stoplist", "ls"}).out, "");

    const test::CliResult on = RunCli({"stoplist", "auto", "on"});
    ASSERT_EQ(on.exitStatus, 0) << on.err;
    EXPECT_EQ(on.out, "Стоп-лист по ответам включен.\n");
    fs::remove(DataDir() / "Local Tables" / "vexlor.sqlite3"); // the same replies count as new messages
    // The side files go with the database, or SQLite could meet a write-ahead log left from the
    // deleted one. The switch turned on above has to outlive this removal, or the second receive
    // would list nobody.
    fs::remove(DataDir() / "Local Tables" / "vexlor.sqlite3-wal");
    fs::remove(DataDir() / "Local Tables" / "vexlor.sqlite3-shm");
    StartModem(scenario);
    const test::CliResult received = RunCli({"receive", "--port", Modem(), "--seconds", "2"});
    ASSERT_EQ(received.exitStatus, 0) << received.err;
    StopModem();
    const std::string listed = RunCli({"stoplist", "ls"}).out;
    EXPECT_NE(listed.find("79161112233\t"), std::string::npos) << listed << received.out;
    EXPECT_NE(listed.find("79163334455\t"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("79162223344"), std::string::npos) << "\"Стоп, спасибо\" is no opt-out\n" << listed;
    // The source column tells entries made by a reply from those added by hand.
    EXPECT_NE(listed.find("\tОтвет\t"), std::string::npos) << listed;

    // Only the sender of this later reply comes off the list; the other number must stay.
    StartModem(
        {{"incoming",
          {{{"pdu", Reply("79161112233", "СТАРТ", 5)}, {"after_command", "AT+CNMI"}, {"delay_ms", 200}}}}});
    ASSERT_EQ(RunCli({"receive", "--port", Modem(), "--seconds", "2"}).exitStatus, 0);
    StopModem();
    const std::string after = RunCli({"stoplist", "ls"}).out;
    EXPECT_EQ(after.find("79161112233"), std::string::npos) << after;
    EXPECT_NE(after.find("79163334455"), std::string::npos) << after;

    EXPECT_EQ(RunCli({"stoplist", "auto", "off"}).out, "Стоп-лист по ответам выключен.\n");
}

TEST_F(StopListCli, ImportExportAndRemove) {
    // One row with a note, one bare number in the 8 form, and one that is no number, which is
    // reported without failing the import.
    std::ofstream(Dir() / "in.csv") << "79161234567;жалоба\n89031112233\nnumber?\n";
    const test::CliResult imported = RunCli({"stoplist", "import", (Dir() / "in.csv").string()});
    ASSERT_EQ(imported.exitStatus, 0) << imported.err;
    EXPECT_EQ(imported.out,
              "Добавлено в стоп-лист: 2; уже были в стоп-листе: 0; не номера: 1\nНе номер: number?\n");
    ASSERT_EQ(RunCli({"stoplist", "export", (Dir() / "out.txt").string()}).exitStatus, 0);
    std::ifstream in(Dir() / "out.txt", std::ios::binary);
    // The 8 form comes out as 79031112233, rows are parted by CRLF with none after the last, and
    // the note is in Windows-1251, one byte a letter.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "79031112233;;\r\n79161234567;\xE6\xe0\xeb\xee\xe1\xe0;");
    // Part of the note in capitals finds the lower-case one; 12 characters are the 11 digits and
    // the tab.
    EXPECT_EQ(RunCli({"stoplist", "ls", "--search", "ЖАЛОБ"}).out.substr(0, 12), "79161234567\t");
    const test::CliResult removed = RunCli({"stoplist", "rm", "+7 916 123 45 67"});
    EXPECT_EQ(removed.out, "Номер 79161234567 удален из стоп-листа.\n");
    const test::CliResult missing = RunCli({"stoplist", "rm", "79161234567"});
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_EQ(missing.err, "Номера 79161234567 нет в стоп-листе.\n");
    EXPECT_EQ(RunCli({"stoplist", "auto", "maybe"}).exitStatus, 2);
    fs::remove(Dir() / "out.txt");
    // The other number was removed above, so this empties the list, and exporting it must then
    // fail.
    RunCli({"stoplist", "rm", "79031112233"});
    const test::CliResult empty = RunCli({"stoplist", "export", (Dir() / "out.txt").string()});
    EXPECT_EQ(empty.exitStatus, 1);
    EXPECT_EQ(empty.err, "Стоп-лист пуст: файл не записан.\n");
}

} // namespace
} // namespace vexlor
