#include "JournalFixture.h"
#include "journals/SendJournal.h"
#include "store/StoreLocation.h"
#include "support/TempDir.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace vexlor {
namespace {

using test::At;

struct CliRun {
    int status;
    std::string out;
};

// Runs smsvexlor-cli on the test's data directory; standard error is dropped.
CliRun Cli(const std::filesystem::path& dataDir, const std::string& arguments) {
    const char* binaryDir = std::getenv("VEXLOR_BINARY_DIR");
    const std::string cli = std::string(binaryDir ? binaryDir : ".") + "/src/cli/smsvexlor-cli";
    const std::string command =
        "'" + cli + "' --data-dir '" + dataDir.string() + "' " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    CliRun run{-1, {}};
    if (!pipe)
        return run;
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.out.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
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
        return Cli(m_dir.Path(), "journal sent").status == 0
                   ? Lines(Cli(m_dir.Path(), "journal sent").out) - 2
                   : -1;
    }
    static int Lines(const std::string& text) {
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }

    test::TempDir m_dir;
};

TEST_F(JournalCliTest, PrintsTheFilteredViewAsATable) {
    const CliRun run = Cli(m_dir.Path(), "journal sent --number '7916%'");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(Lines(run.out), 4);
    EXPECT_NE(run.out.find("7-916-123-45-68\t12.05.2016 17:01:00\tУспех\t\tОтчет не получен\tit's\tlist\t"
                           "12.05.2016 17:00:00\t351234567890123\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Всего записей: 2\n"), std::string::npos);
}

TEST_F(JournalCliTest, DeletionNeedsConfirmation) {
    EXPECT_EQ(Cli(m_dir.Path(), "journal sent --text \"it's\" --delete").status, 1);
    EXPECT_EQ(CountRows(), 3);
    const CliRun run = Cli(m_dir.Path(), "journal sent --text \"it's\" --delete --yes");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Удалено записей: 1\n");
    EXPECT_EQ(CountRows(), 2);
}

TEST_F(JournalCliTest, ExportsCsv) {
    const auto file = m_dir / "out.csv";
    ASSERT_EQ(Cli(m_dir.Path(), "journal sent --text '100%' --csv '" + file.string() + "'").status, 0);
    std::ifstream in(file, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in), {}};
    const auto body = written.substr(written.find("\r\n") + 2);
    EXPECT_EQ(body, "79261234567;\"12.05.2016 17:02:00\";\xD3\xF1\xEF\xE5\xF5;;"
                    "\"\xCE\xF2\xF7\xE5\xF2 \xED\xE5 \xEF\xEE\xEB\xF3\xF7\xE5\xED\";100%;1;list;"
                    "\"2016.05.12 17:00:00\";351234567890123\r\n");
}

TEST_F(JournalCliTest, WrongUsage) {
    const std::vector<std::string> cases = {
        "journal sent --status sometimes",
        "journal sent --send-to 31.02.2016",
        "journal sent --csv x.csv --delete --yes",
        "journal received --result success",
    };
    for (const auto& arguments : cases)
        EXPECT_EQ(Cli(m_dir.Path(), arguments).status, 2) << arguments;
    EXPECT_EQ(CountRows(), 3);
}

TEST_F(JournalCliTest, ReceivedJournalViews) {
    const CliRun shortView = Cli(m_dir.Path(), "journal received");
    EXPECT_EQ(shortView.status, 0);
    EXPECT_EQ(shortView.out, "Номер\tВремя получения\tТекст СМС\nВсего записей: 0\n");
    const CliRun fullView = Cli(m_dir.Path(), "journal received --full --sc-from 2016-05-12");
    EXPECT_EQ(fullView.status, 0);
    EXPECT_EQ(fullView.out.substr(0, fullView.out.find('\n')),
              "Номер\tВремя получения\tВремя получения СЦ\tВремя старта приема\tНомер СЦ\tIMEI\tТекст СМС");
}

} // namespace
} // namespace vexlor
