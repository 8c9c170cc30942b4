// The commands run on events: the split of the command line, and a run's input, environment and end.
#include "base/EventCommand.h"

#include "support/TempDir.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vexlor {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

struct SplitCase {
    std::string line;
    std::vector<std::string> words;
};

class CommandLineSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommandLineSplit, AsAShellSplitsPlainWords) {
    EXPECT_EQ(SplitCommandLine(GetParam().line), GetParam().words) << GetParam().line;
}

// The cases fix the quoting rules. Inside double quotes a backslash escapes a quote, a dollar sign
// or another backslash, but \n stays two characters. Empty quotes add nothing to a word they touch
// (x''y gives xy), yet standing alone they make an empty word. A backslash before a line break
// removes both. Variables, wildcards, backquotes and operators stay plain text, since no shell is
// involved.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineSplit,
    ::testing::Values(
        SplitCase{"/usr/bin/notify", {"/usr/bin/notify"}}, SplitCase{"  a\tb \n c  ", {"a", "b", "c"}},
        SplitCase{"sh -c 'echo \"$SMS_TEXT\" >> /tmp/x'", {"sh", "-c", "echo \"$SMS_TEXT\" >> /tmp/x"}},
        SplitCase{R"("a b" c)", {"a b", "c"}},
        SplitCase{R"("say \"hi\" \$HOME \\ \n")", {R"(say "hi" $HOME \ \n)"}},
        SplitCase{R"(a\ b c\'d)", {"a b", "c'd"}}, SplitCase{R"(x''y "" '')", {"xy", "", ""}},
        SplitCase{"$HOME * `id` $(id) ;|&", {"$HOME", "*", "`id`", "$(id)", ";|&"}},
        SplitCase{"'Привет мир' скрипт", {"Привет мир", "скрипт"}}, SplitCase{"a\\\nb", {"ab"}}));

TEST(CommandLineSplitRefusals, UnclosedQuotesAndNothingToRun) {
    // In the third line the only quote after the opening one is escaped, so the word is still
    // unclosed. Empty and blank lines are refused too, because they name no program.
    for (const char* line : {"a 'b", "a \"b", "\"a\\\"", "", "   "})
        EXPECT_THROW(SplitCommandLine(line), EventCommandLineError) << line;
}

// The event text is fixed because the expected log line in the first run test quotes it.
EventCommandJob Job(std::vector<std::string> argv, std::string input = {}) {
    EventCommandJob job;
    job.event = "при проверке";
    job.argv = std::move(argv);
    job.input = std::move(input);
    return job;
}

TEST(EventCommandRun, GivesTheInputAndTheEnvironmentAndTellsHowItEnded) {
    test::TempDir dir;
    // The second "sh" becomes $0 and the path becomes $1, so the path never has to be quoted
    // inside the script. The script copies its input to "in" and the variable to "in.env", then
    // writes two error lines and exits with 7, so each part of the outcome has a distinct value to
    // check.
    EventCommandJob job = Job({"sh", "-c",
                               "cat > \"$1\"; printf '%s' \"$SMS_TEXT\" > \"$1.env\"; echo 'first "
                               "line' >&2; echo second >&2; exit 7",
                               "sh", (dir / "in").string()},
                              "{\"text\":\"ввод\"}\n");
    // Quotes, $(id) and a line break must arrive byte for byte; a value that passed through shell
    // parsing would come out changed.
    job.environment = {{"SMS_TEXT", "a \"b\" $(id)\nв"}};
    const EventCommandOutcome outcome = RunEventCommand(job, std::chrono::seconds(10));
    ASSERT_TRUE(outcome.started) << outcome.startError;
    EXPECT_EQ(outcome.exitStatus, 7);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.firstErrorLine, "first line");
    std::ifstream in(dir / "in");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{\"text\":\"ввод\"}\n");
    std::ifstream env(dir / "in.env");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(env), {}), "a \"b\" $(id)\nв");
    EXPECT_EQ(EventCommandLogLine(job, outcome),
              "Команда при проверке \"sh\": код завершения 7; stderr: first line");
}

TEST(EventCommandRun, ACommandThatReadsNothingOfABigInputEnds) {
    // 1 MiB is far more than a Linux pipe holds by default (64 KiB), and "true" exits without
    // reading. A run that insisted on delivering all the input would hang here or fail on the
    // broken pipe.
    const EventCommandOutcome outcome =
        RunEventCommand(Job({"true"}, std::string(1 << 20, 'x')), std::chrono::seconds(10));
    EXPECT_TRUE(outcome.started);
    EXPECT_EQ(outcome.exitStatus, 0);
}

TEST(EventCommandRun, TheTimeLimitEndsTheCommandAndWhatItStarted) {
    test::TempDir dir;
    const auto started = std::chrono::steady_clock::now();
    const std::string marker = (dir / "late").string();
    // The shell waits in "sleep 30" while a background subshell would create the marker after 2
    // seconds. Killing only the shell at 300 ms would leave that subshell alive to create it.
    const EventCommandOutcome outcome = RunEventCommand(
        Job({"sh", "-c", "(sleep 2; touch " + marker + ") & sleep 30"}), std::chrono::milliseconds(300));
    EXPECT_TRUE(outcome.timedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    // The marker would be due 2 seconds after the start, so 2.5 more seconds make its absence
    // proof that the subshell was ended, not merely that it was still sleeping.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_FALSE(std::filesystem::exists(marker)) << "the background child went with the group";
    EXPECT_THAT(EventCommandLogLine(Job({"sh"}), outcome), HasSubstr("прервана по истечении времени"));
}

TEST(EventCommandRun, AProgramThatIsNotThereIsNotStarted) {
    const EventCommandOutcome outcome = RunEventCommand(Job({"/no/such/program"}), std::chrono::seconds(5));
    EXPECT_FALSE(outcome.started);
    EXPECT_THAT(outcome.startError, HasSubstr("Не удалось запустить команду \"/no/such/program\""));
}

TEST(EventCommandRunner, RunsInOrderOffTheCallersThreadAndTellsWhatCouldNotStart) {
    test::TempDir dir;
    std::vector<std::string> lines;
    std::vector<std::string> refused;
    // Guards both vectors, as the callbacks may run on the runner's thread. They are read without
    // it only after the inner block has destroyed the runner.
    std::mutex lock;
    {
        EventCommandRunner::Options options;
        options.limit = std::chrono::seconds(10);
        options.log = [&](const std::string& line) {
            const std::lock_guard guard(lock);
            lines.push_back(line);
        };
        options.cannotStart = [&](const std::string& text) {
            const std::lock_guard guard(lock);
            refused.push_back(text);
        };
        EventCommandRunner runner(options);
        const auto before = std::chrono::steady_clock::now();
        // The one-second sleep serves two checks: commands run side by side would write 2 before
        // 1, and a Post that waited for its command would break the 500 ms bound below.
        runner.Post(Job({"sh", "-c", "sleep 1; echo 1 >> " + (dir / "order").string()}));
        runner.Post(Job({"/no/such/program"}));
        runner.Post(Job({"sh", "-c", "echo 2 >> " + (dir / "order").string()}));
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500))
            << "Post never waits";
        runner.Drain();
    }
    std::ifstream order(dir / "order");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(order), {}), "1\n2\n");
    // Each of the three jobs gives one log line, including the one that could not start; only that
    // one also reaches cannotStart.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_THAT(refused, ElementsAre(HasSubstr("/no/such/program")));
}

TEST(EventCommandRunner, EndingWithoutWaitingEndsTheRunningCommandAndRunsNoMore) {
    test::TempDir dir;
    std::vector<std::string> lines;
    {
        EventCommandRunner::Options options;
        options.waitAtEnd = false;
        options.log = [&](const std::string& line) { lines.push_back(line); };
        EventCommandRunner runner(options);
        runner.Post(Job({"sh", "-c", "echo started > " + (dir / "first").string() + "; sleep 30"}));
        runner.Post(Job({"sh", "-c", "touch " + (dir / "second").string()}));
        // Waits up to 5 seconds (500 times 10 ms) until the first command is really running.
        // Without this the runner could be destroyed while both jobs were still queued, and the
        // count of commands not run would be 2 instead of 1.
        for (int i = 0; i < 500 && !std::filesystem::exists(dir / "first"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(std::filesystem::exists(dir / "first"));
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "second"));
    ASSERT_EQ(lines.size(), 2u);
    // The order matters: the count of dropped jobs is logged before the end of the interrupted
    // command.
    EXPECT_EQ(lines[0], "Команды событий не запущены при завершении программы: 1");
    EXPECT_THAT(lines[1], HasSubstr("прервана при завершении программы"));
}

} // namespace
} // namespace vexlor
