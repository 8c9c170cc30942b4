// The command line's conventions: Russian help, the status of a stopped mailing, CSV to a stream.
#include "cli/AutomationFixture.h"

#include <csignal>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <thread>

namespace vexlor::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Checks for Russian wording and for the absence of the English defaults, since a text left
// untranslated would otherwise go unnoticed. Option names such as --data-dir stay as they are
// typed.
TEST_F(AutomationCli, HelpIsRussianWithTheOptionNamesKept) {
    const auto help = RunCli({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_THAT(help.out, HasSubstr("Использование: smsvexlor-cli"));
    EXPECT_THAT(help.out, HasSubstr("Показать эту справку и выйти"));
    EXPECT_THAT(help.out, HasSubstr("--data-dir"));
    EXPECT_THAT(help.out, Not(HasSubstr("Print this help")));
    const auto mail = RunCli({"mail", "--help"});
    EXPECT_EQ(mail.exitStatus, 0);
    EXPECT_THAT(mail.out, HasSubstr("--resend-unknown"));
    EXPECT_THAT(mail.out, HasSubstr("Запросить отчеты о доставке"));
    // The third output comes from a nested command, so the translation must reach below the
    // top-level commands.
    for (const auto& shown : {help.out, mail.out, RunCli({"journal", "sent", "--help"}).out}) {
        EXPECT_THAT(shown, Not(HasSubstr("Options:")));
        EXPECT_THAT(shown, Not(HasSubstr("Print this help")));
    }

    // 99 lies above the limit of 60, and the message must name both the option and the allowed
    // range. Wrong usage ends with status 2, as does the missing --name below.
    const auto wrong = RunCli({"mail", "--pause", "99", "--name", "x"});
    EXPECT_EQ(wrong.exitStatus, 2);
    EXPECT_THAT(wrong.err, HasSubstr("--pause"));
    EXPECT_THAT(wrong.err, HasSubstr("вне диапазона от 0 до 60"));
    const auto missing = RunCli({"mail"});
    EXPECT_EQ(missing.exitStatus, 2);
    EXPECT_THAT(missing.err, HasSubstr("Не указан обязательный параметр --name"));
}

// The simulator is installed with the program: its help and usage errors are Russian too.
TEST(ModemSimulatorProgram, HelpAndUsageErrorsAreRussian) {
    // Runs the simulator as a child process with its output kept in a temporary folder. The folder
    // is declared before the child and so outlives it, and the texts are copied into the result
    // before either is gone.
    const auto run = [](std::vector<std::string> arguments) {
        TempDir output;
        arguments.insert(arguments.begin(), ModemSimProgram());
        ChildProcess child(arguments, {}, output.Path(), "sim");
        // The output is read after the child has ended; earlier it could be incomplete.
        const int status = child.Wait();
        return CliResult{status, child.Out(), child.Err()};
    };
    const auto help = run({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_THAT(help.out, HasSubstr("Использование: smsvexlor-modem-sim"));
    EXPECT_THAT(help.out, HasSubstr("--link"));
    EXPECT_THAT(help.out, Not(HasSubstr("Print this help")));
    const auto missing = run({});
    EXPECT_EQ(missing.exitStatus, 2);
    EXPECT_THAT(missing.err, HasSubstr("Не указан обязательный параметр --link"));
}

TEST_F(AutomationCli, AMailingStoppedBySigtermExitsWithThree) {
    ImportList("79161234567;Анна\n79262345678;Борис\n79363456789;Вера\n");
    // Three recipients and a pause of 20 leave ample time for the signal to arrive while numbers
    // are still waiting.
    auto mailing = StartCli(
        {"mail", "--name", "Клиенты", "--simulated-modem", "--yes", "--no-report", "--pause", "20"}, "mail");
    // Seeing the first number proves that the mailing is under way; a signal sent sooner could hit
    // the program while it is starting.
    ASSERT_TRUE(mailing->WaitForOutput("Текущий номер: 79161234567")) << mailing->Output();
    mailing->Signal(SIGTERM);
    // A stopped mailing has a status of its own, so a script can tell it from success (0), failure
    // (1) and wrong usage (2).
    EXPECT_EQ(mailing->Wait(), 3) << mailing->Output();
    EXPECT_THAT(mailing->Out(), HasSubstr("Рассылка остановлена."));
}

TEST_F(AutomationCli, CsvGoesToStandardOutputAndThroughAPipe) {
    // A dash as the file name stands for standard output.
    const auto toOut = RunCli({"journal", "received", "--csv", "-", "--encoding", "utf-8"});
    ASSERT_EQ(toOut.exitStatus, 0) << toOut.err;
    EXPECT_THAT(toOut.out, HasSubstr("Номер")) << "the header line of the CSV";

    const auto fifo = Dir() / "journal.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string read;
    // Opening a FIFO blocks until the other end is opened too, so the reader needs its own thread;
    // reading after RunCli would leave the command waiting for ever.
    std::thread reader([&] { read = Read(fifo); });
    const auto toFifo = RunCli({"journal", "sent", "--csv", fifo.string(), "--encoding", "utf-8"});
    // The join must come before read is looked at, because the other thread fills it.
    reader.join();
    ASSERT_EQ(toFifo.exitStatus, 0) << toFifo.err;
    EXPECT_THAT(read, HasSubstr("Номер"));
    struct stat status {};
    ASSERT_EQ(stat(fifo.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the pipe is written, not replaced by a file";
}

} // namespace
} // namespace vexlor::test
