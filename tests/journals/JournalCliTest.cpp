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

// Runs smsvexlor-cli on the test's data directory; the arguments are written as on a command line.
test::CliResult Cli(const std::filesystem::path& dataDir, const std::string& arguments) {
    std::vector<std::string> argv{"--data-dir", dataDir.string()};
    for (std::string& word : test::SplitCommandLine(arguments))
        argv.push_back(std::move(word));
    return test::RunCli(argv);
}

class JournalCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        Database db = OpenStore(m_dir / "Local Tables" / "vexlor.sqlite3");
        const std::vector<std::pair<std::string, std::string>> records = {
            {"79161234567", "Привет; мир"}, {"79161234568", "it's"}, {"79261234567", "100%"}};
        int minute = 0;
        for (const auto& [number, text] : records)
            InsertSendRecord(db, {number, text, 5, At(2016, 5, 12, 17, minute++), "list",
                                  At(2016, 5, 12, 17, 0), true, 1, 1, "351234567890123"});
    }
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
    const test::CliResult run = Cli(m_dir.Path(), "journal sent --number '7916%'");
    ASSERT_EQ(run.exitStatus, 0);
    EXPECT_EQ(Lines(run.out), 4);
    EXPECT_NE(run.out.find("7-916-123-45-68\t12.05.2016 17:01:00\tУспех\t\tОтчет не получен\tit's\tlist\t"
                           "12.05.2016 17:00:00\t351234567890123\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Всего записей: 2\n"), std::string::npos);
}

TEST_F(JournalCliTest, DeletionNeedsConfirmation) {
    EXPECT_EQ(Cli(m_dir.Path(), "journal sent --text \"it's\" --delete").exitStatus, 1);
    EXPECT_EQ(CountRows(), 3);
    const test::CliResult run = Cli(m_dir.Path(), "journal sent --text \"it's\" --delete --yes");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, "Удалено записей: 1\n");
    EXPECT_EQ(CountRows(), 2);
}

TEST_F(JournalCliTest, ExportsCsv) {
    const auto file = m_dir / "out.csv";
    ASSERT_EQ(Cli(m_dir.Path(), "journal sent --text '100%' --csv '" + file.string() + "'").exitStatus, 0);
    std::ifstream in(file, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in), {}};
    const auto body = written.substr(written.find("\r\n") + 2);
    EXPECT_EQ(body, "79261234567;\"12.05.2016 17:02:00\";\xD3\xF1\xEF\xE5\xF5;;"
                    "\"\xCE\xF2\xF7\xE5\xF2 \xED\xE5 \xEF\xEE\xEB\xF3\xF7\xE5\xED\";100%;1;list;"
                    "\"2016.05.12 17:00:00\";351234567890123\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode_t{0600}) << "the journal is the user's alone";
}

// Another user's link in a folder like /tmp, under the name the user exports to, pointing to one of the
// user's files: the export is refused with the reason, and the file stays as it was.
TEST_F(JournalCliTest, ExportRefusesAnotherUsersLinkInASharedFolder) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving the link another owner needs root";
    const auto shared = m_dir / "tmp";
    std::filesystem::create_directory(shared);
    std::filesystem::permissions(shared, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    const auto victim = m_dir / ".bashrc";
    std::ofstream(victim) << "alias ls='ls -F'\n";
    const auto link = shared / "journal.csv";
    std::filesystem::create_symlink(victim, link);
    ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);

    const test::CliResult run = Cli(m_dir.Path(), "journal sent --csv '" + link.string() + "'");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("символическая ссылка"), std::string::npos) << run.err;
    std::ifstream in(victim, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "alias ls='ls -F'\n");
}

TEST_F(JournalCliTest, WrongUsage) {
    const std::vector<std::string> cases = {
        "journal sent --status sometimes",
        "journal sent --send-to 31.02.2016",
        "journal sent --csv x.csv --delete --yes",
        "journal received --result success",
    };
    for (const auto& arguments : cases)
        EXPECT_EQ(Cli(m_dir.Path(), arguments).exitStatus, 2) << arguments;
    EXPECT_EQ(CountRows(), 3);
}

TEST_F(JournalCliTest, ReceivedJournalViews) {
    const test::CliResult shortView = Cli(m_dir.Path(), "journal received");
    EXPECT_EQ(shortView.exitStatus, 0);
    EXPECT_EQ(shortView.out, "Номер\tВремя получения\tТекст СМС\nВсего записей: 0\n");
    const test::CliResult fullView = Cli(m_dir.Path(), "journal received --full --sc-from 2016-05-12");
    EXPECT_EQ(fullView.exitStatus, 0);
    EXPECT_EQ(fullView.out.substr(0, fullView.out.find('\n')),
              "Номер\tВремя получения\tВремя получения СЦ\tВремя старта приема\tНомер СЦ\tIMEI\tТекст СМС");
}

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
        for (const test::DeliverSpec& spec :
             std::vector<test::DeliverSpec>{{"79161234567", "Привет", At(2016, 5, 12, 11, 0)},
                                            {"79161234567", "Текст1", At(2016, 5, 12, 11, 0), 12, 9, 3, 1},
                                            {"79161234567", "Текст3", At(2016, 5, 12, 11, 0), 12, 9, 3, 3}}) {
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
    std::ifstream in(file, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(written.substr(written.find("\r\n") + 2),
              Utf8ToWindows1251(
                  "79161234567;\"12.05.2016 12:01:00\";\"Текст1[часть 2 из 3 не получена]Текст3\"\r\n"));

    const test::CliResult deleted =
        Cli(m_dir.Path(), "journal received --text '%не получена%' --delete --yes");
    EXPECT_EQ(deleted.exitStatus, 0);
    EXPECT_EQ(deleted.out, "Удалено записей: 2\n");
    EXPECT_EQ(Cli(m_dir.Path(), "journal received").out,
              "Номер\tВремя получения\tТекст СМС\n7-916-123-45-67\t12.05.2016 12:00:00\tПривет\nВсего "
              "записей: 1\n");
}

} // namespace
} // namespace vexlor
