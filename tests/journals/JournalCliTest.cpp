/*
 * Runs the command-line program on a temporary data directory and checks its exit status, output,
 * error output and exported files. The fixture first puts three sent records into the store
 * through the library, and the program then works on that same store. A test that needs more data
 * opens the store again in an inner block, so that its connection is gone before the program
 * starts. The statuses expected are 0 for work done, 1 for a refusal and 2 for a wrong command
 * line.
 */
#include "base/Windows1251.h"
#include "journals/ReceivedStore.h"
#include "journals/SendJournal.h"
#include "store/StoreLocation.h"
#include "support/CliRunner.h"
#include "support/JournalFixture.h"
#include "support/TempDir.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexlor {
namespace {

using test::At;

// Runs smsvexlor-cli on the test's data directory, with the settings file of the folder "config" there;
// the arguments are written as on a command line.
test::CliResult Cli(const std::filesystem::path& dataDir, const std::string& arguments) {
    // The data directory goes ahead of the words of the command. Pointing XDG_CONFIG_HOME inside
    // the same directory keeps the settings of whoever runs the tests from changing the result.
    std::vector<std::string> argv{"--data-dir", dataDir.string()};
    for (std::string& word : test::SplitCommandLine(arguments))
        argv.push_back(std::move(word));
    return test::RunCli(argv, {{"XDG_CONFIG_HOME", (dataDir / "config").string()}});
}

std::string ReadWholeFile(const std::filesystem::path& file) {
    // Binary mode keeps the byte order mark and the "\r\n" line ends as written, which the
    // byte-for-byte comparisons need.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class JournalCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The connection ends with SetUp, before a test starts the program on the same store.
        Database db = OpenStore(m_dir / "Local Tables" / "vexlor.sqlite3");
        // The texts hold characters with a special meaning elsewhere: a semicolon separates CSV
        // fields, an apostrophe ends an SQL string, and a percent sign is a wildcard in a filter.
        const std::vector<std::pair<std::string, std::string>> records = {
            {"79161234567", "Привет; мир"}, {"79161234568", "it's"}, {"79261234567", "100%"}};
        // The send times run 17:00, 17:01 and 17:02 in the order of the list, so a test can tell a
        // record by its minute: "it's" is the one at 17:01.
        int minute = 0;
        for (const auto& [number, text] : records)
            InsertSendRecord(db, {number, text, 5, At(2016, 5, 12, 17, minute++), "list",
                                  At(2016, 5, 12, 17, 0), true, 1, 1, "351234567890123"});
    }
    // Counts through the program's own listing, less the header and the total line: three records
    // print five lines, which gives 3. A failed run gives -1, which no test expects.
    int CountRows() {
        return Cli(m_dir.Path(), "journal sent").exitStatus == 0
                   ? Lines(Cli(m_dir.Path(), "journal sent").out) - 2
                   : -1;
    }
    static int Lines(const std::string& text) {
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }

    test::TempDir m_dir;
};

TEST_F(JournalCliTest, PrintsTheFilteredViewAsATable) {
    // The pattern fits the two numbers that begin with 7916 and leaves 79261234567 out. Header,
    // two rows and total make the four lines.
    const test::CliResult run = Cli(m_dir.Path(), "journal sent --number '7916%'");
    ASSERT_EQ(run.exitStatus, 0);
    EXPECT_EQ(Lines(run.out), 4);
    // The two tabs in a row enclose the empty delivery time: no report has come for this record.
    EXPECT_NE(run.out.find("7-916-123-45-68\t12.05.2016 17:01:00\tУспех\t\tОтчет не получен\tit's\tlist\t"
                           "12.05.2016 17:00:00\t351234567890123\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Всего записей: 2\n"), std::string::npos);
}

TEST_F(JournalCliTest, DeletionNeedsConfirmation) {
    // Without --yes the command ends with 1. The count between the two runs shows that the refusal
    // left the records alone, and the second run then removes just one.
    EXPECT_EQ(Cli(m_dir.Path(), "journal sent --text \"it's\" --delete").exitStatus, 1);
    EXPECT_EQ(CountRows(), 3);
    const test::CliResult run = Cli(m_dir.Path(), "journal sent --text \"it's\" --delete --yes");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, "Удалено записей: 1\n");
    EXPECT_EQ(CountRows(), 2);
}

TEST_F(JournalCliTest, ExportsCsv) {
    const auto file = m_dir / "out.csv";
    // As a pattern, 100% takes any text that begins with 100; among the three records that is one.
    const test::CliResult run = Cli(m_dir.Path(), "journal sent --text '100%' --csv '" + file.string() + "'");
    ASSERT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
    // The number and the IMEI are written as the formula ="...", with its quotes doubled inside a
    // quoted field, so that a spreadsheet keeps the digits as text. Fields with a space are
    // quoted, while 100%, 1 and list stay bare, and the missing delivery time is an empty field.
    EXPECT_EQ(
        ReadWholeFile(file),
        "\xEF\xBB\xBFНомер;Время отправки;Результат отправки;Время доставки;Результат доставки;Текст СМС;"
        "ИД номера;Имя списка;Время старта рассылки;IMEI шлюза\r\n"
        "\"=\"\"79261234567\"\"\";\"12.05.2016 17:02:00\";Успех;;\"Отчет не получен\";100%;1;list;"
        "\"12.05.2016 17:00:00\";\"=\"\"351234567890123\"\"\"\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file type but keeps the set-id and sticky bits along with the
    // permissions, so the file must have read and write for its owner and nothing more.
    EXPECT_EQ(info.st_mode & 07777, mode_t{0600}) << "the journal is the user's alone";
}

// Another user's link in a folder like /tmp, under the name the user exports to, pointing to one of the
// user's files: the export is refused with the reason, and the file stays as it was.
TEST_F(JournalCliTest, ExportRefusesAnotherUsersLinkInASharedFolder) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving the link another owner needs root";
    const auto shared = m_dir / "tmp";
    std::filesystem::create_directory(shared);
    // The same mode as /tmp usually has: everyone may create entries, and the sticky bit keeps
    // users from removing or renaming those of others.
    std::filesystem::permissions(shared, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    const auto victim = m_dir / ".bashrc";
    std::ofstream(victim) << "alias ls='ls -F'\n";
    const auto link = shared / "journal.csv";
    std::filesystem::create_symlink(victim, link);
    // lchown changes the owner of the link itself; chown would follow it and change the target
    // instead.
    ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);

    const test::CliResult run = Cli(m_dir.Path(), "journal sent --csv '" + link.string() + "'");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("символическая ссылка"), std::string::npos) << run.err;
    // An export that went through the link would have left CSV here in place of the alias.
    std::ifstream in(victim, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "alias ls='ls -F'\n");
}

// --encoding chooses the file's encoding; without it the setting the desktop's save dialog keeps decides.
// A character Windows-1251 lacks is written as "?" and said on standard error.
TEST_F(JournalCliTest, CsvEncodingOptionAndSetting) {
    {
        // A fourth record beside the three of SetUp, with two characters that Windows-1251 lacks.
        // Only this record has the number the exports below ask for.
        Database db = OpenStore(m_dir / "Local Tables" / "vexlor.sqlite3");
        InsertSendRecord(db, {"79161234569", "Ок 😀👍", 5, At(2016, 5, 12, 18, 0), "list",
                              At(2016, 5, 12, 17, 0), true, 1, 1, "351234567890123"});
    }
    const auto file = m_dir / "out.csv";
    // The name ends in an underscore because export is a C++ keyword.
    const std::string export_ = "journal sent --number 79161234569 --csv '" + file.string() + "'";
    const std::string line = "\"=\"\"79161234569\"\"\";\"12.05.2016 18:00:00\";";

    test::CliResult run = Cli(m_dir.Path(), export_ + " --encoding cp1251");
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "В кодировке Windows-1251 нет некоторых символов, они записаны в файл знаком \"?\". "
                       "Заменено символов: 2\n");
    std::string written = ReadWholeFile(file);
    // The Windows-1251 file begins with the header at once; the byte order mark is expected in the
    // UTF-8 file only.
    EXPECT_TRUE(written.starts_with(Utf8ToWindows1251("Номер;"))) << written;
    EXPECT_NE(written.find(Utf8ToWindows1251("\"Ок ??\"")), std::string::npos) << written;

    run = Cli(m_dir.Path(), export_ + " --encoding utf-8");
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    written = ReadWholeFile(file);
    EXPECT_TRUE(written.starts_with("\xEF\xBB\xBFНомер;")) << written;
    EXPECT_NE(written.find(line + "Успех;;\"Отчет не получен\";\"Ок 😀👍\";"), std::string::npos) << written;

    // The setting, as the desktop writes it after a Windows-1251 file was chosen.
    std::filesystem::create_directories(m_dir / "config" / "SMS Vexlor");
    // This is the place Cli points the program to through XDG_CONFIG_HOME. The runs above named
    // their encoding; the next one doesn't, so the value 1 must bring the same two replacements as
    // cp1251 did.
    std::ofstream(m_dir / "config" / "SMS Vexlor" / "SMS Vexlor.ini") << "[General]\nJournalCsvEncoding=1\n";
    run = Cli(m_dir.Path(), export_);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.err.find("Заменено символов: 2"), std::string::npos) << run.err;
    EXPECT_TRUE(ReadWholeFile(file).starts_with(Utf8ToWindows1251("Номер;")));
    // The option over the setting.
    run = Cli(m_dir.Path(), export_ + " --encoding utf-8");
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(ReadWholeFile(file).starts_with("\xEF\xBB\xBF"));
}

TEST_F(JournalCliTest, WrongUsage) {
    // In turn: an unknown encoding, an encoding without a CSV file, an unknown status, a day that
    // February doesn't have, export and deletion at once, and a filter of the sent journal used on
    // the received one.
    const std::vector<std::string> cases = {
        "journal sent --csv x.csv --encoding koi8-r",
        "journal sent --encoding cp1251",
        "journal sent --status sometimes",
        "journal sent --send-to 31.02.2016",
        "journal sent --csv x.csv --delete --yes",
        "journal received --result success",
    };
    for (const auto& arguments : cases)
        EXPECT_EQ(Cli(m_dir.Path(), arguments).exitStatus, 2) << arguments;
    // One of the cases carries --delete --yes, so the count shows that a rejected command line
    // deletes nothing.
    EXPECT_EQ(CountRows(), 3);
}

TEST_F(JournalCliTest, ReceivedJournalViews) {
    // SetUp stores sent records only, so the received journal is its header and a total of 0.
    const test::CliResult shortView = Cli(m_dir.Path(), "journal received");
    EXPECT_EQ(shortView.exitStatus, 0);
    EXPECT_EQ(shortView.out, "Номер\tВремя получения\tТекст СМС\nВсего записей: 0\n");
    const test::CliResult fullView = Cli(m_dir.Path(), "journal received --full --sc-from 2016-05-12");
    EXPECT_EQ(fullView.exitStatus, 0);
    EXPECT_EQ(fullView.out.substr(0, fullView.out.find('\n')),
              "Номер\tВремя получения\tВремя получения СЦ\tВремя старта приема\tНомер СЦ\tIMEI\tТекст СМС");
}

// The store's constructor takes a notifier; this one drops the calls, as the tests look at the
// journal alone.
class NoNotifier : public ArrivalNotifier {
public:
    void NotifyArrival(const std::string&, const std::string&) override {}
};

// A message with its middle part missing is printed, exported and deleted as one record.
TEST_F(JournalCliTest, ReceivedJournalShowsAnIncompleteMessage) {
    {
        Database db = OpenStore(m_dir / "Local Tables" / "vexlor.sqlite3");
        NoNotifier notifier;
        int minute = 0;
        // The last three numbers are reference, part count and part number: parts 1 and 3 of a
        // three-part message with reference 9, after a single message.
        for (const test::DeliverSpec& spec :
             std::vector<test::DeliverSpec>{{"79161234567", "Привет", At(2016, 5, 12, 11, 0)},
                                            {"79161234567", "Текст1", At(2016, 5, 12, 11, 0), 12, 9, 3, 1},
                                            {"79161234567", "Текст3", At(2016, 5, 12, 11, 0), 12, 9, 3, 3}}) {
            // The clock is fixed at the minute of this arrival, so the three arrive at 12:00,
            // 12:01 and 12:02, and the incomplete message is listed at 12:01, when its first part
            // came.
            ReceivedStore store(db, notifier, {}, [minute] { return At(2016, 5, 12, 12, minute); });
            TSMSDeliver sms;
            ASSERT_EQ(ParseReceivedSMS(test::MakeDeliverPdu(spec), 2026, sms), DeliverResult::Parsed);
            store.StoreReceivedSMS(sms, {12, At(2016, 5, 12, 9, 0), "351234567890123"});
            ++minute;
        }
    }
    const test::CliResult shown = Cli(m_dir.Path(), "journal received");
    EXPECT_EQ(shown.exitStatus, 0);
    EXPECT_EQ(shown.out, "Номер\tВремя получения\tТекст СМС\n"
                         "7-916-123-45-67\t12.05.2016 12:00:00\tПривет\n"
                         "7-916-123-45-67\t12.05.2016 12:01:00\tТекст1[часть 2 из 3 не получена]Текст3\n"
                         "Всего записей: 2\n");

    const auto file = m_dir / "received.csv";
    ASSERT_EQ(
        Cli(m_dir.Path(), "journal received --text '%не получена%' --csv '" + file.string() + "'").exitStatus,
        0);
    const std::string written = ReadWholeFile(file);
    // The text after the first "\r\n" is everything but the header line, so the filter must have
    // left exactly one row.
    EXPECT_EQ(
        written.substr(written.find("\r\n") + 2),
        "\"=\"\"79161234567\"\"\";\"12.05.2016 12:01:00\";\"Текст1[часть 2 из 3 не получена]Текст3\"\r\n");

    const test::CliResult deleted =
        Cli(m_dir.Path(), "journal received --text '%не получена%' --delete --yes");
    EXPECT_EQ(deleted.exitStatus, 0);
    // Deletion reports stored rows, not records as listed: the one incomplete message was kept as
    // two parts, hence 2.
    EXPECT_EQ(deleted.out, "Удалено записей: 2\n");
    EXPECT_EQ(Cli(m_dir.Path(), "journal received").out,
              "Номер\tВремя получения\tТекст СМС\n7-916-123-45-67\t12.05.2016 12:00:00\tПривет\nВсего "
              "записей: 1\n");
}

} // namespace
} // namespace vexlor
