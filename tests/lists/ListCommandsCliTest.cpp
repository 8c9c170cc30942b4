/*
 * Runs the program's `list` commands as real child processes against temporary directories and
 * checks their exit status, standard output and standard error. The fixture builds the
 * environment, writes the input files and starts the program; the parameterised fixtures derive
 * from it and feed it tables of refused or odd input. State passes from one command to the next
 * through the data directory, which holds the SQLite database, the slot files, the settings and
 * the log. Several tests open that database or claim a slot themselves to stage a running mailing
 * or another copy, so the staging has to be finished before the command under test starts.
 */
#include "base/InstanceSlots.h"
#include "store/Database.h"
#include "support/CliRunner.h"
#include "support/TempDir.h"

#include <chrono>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <ostream>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace vexlor {
namespace {

using ::testing::HasSubstr;

// What one finished command left behind; the tests compare whole strings, so a stray extra line in
// either stream fails them.
struct Result {
    int status;
    std::string out;
    std::string err;
};

// A test gets its own fixture object and so its own empty directories: no list, setting or slot
// carries over from one test to the next, and the order of the tests does not matter.
class ListCommandsCliTest : public ::testing::Test {
protected:
    // The configuration directory lies inside the data directory, so a test can write a settings
    // file there before it runs a command. The runtime directory is a separate one, which lets a
    // test start a copy that shares the database but not the runtime directory.
    std::map<std::string, std::string> Env() const {
        return {{"SMSVEXLOR_DATA_DIR", data.Path().string()},
                {"XDG_RUNTIME_DIR", slots.Path().string()},
                {"XDG_CONFIG_HOME", (data / "config").string()}};
    }
    // Returns without waiting, so several copies can run at once. The counter is raised for every
    // start, which gives each child a number of its own within the shared output directory.
    std::unique_ptr<test::ChildProcess> Start(std::vector<std::string> args) {
        return test::StartCli(args, Env(), output.Path(), std::to_string(++runs));
    }
    // Waits for the exit first and reads the two streams afterwards, so the output is complete
    // when it is compared.
    Result Run(std::vector<std::string> args) {
        auto child = Start(std::move(args));
        const int status = child->Wait();
        return {status, child->Out(), child->Err()};
    }
    // The stream is a temporary that is closed at the end of its statement, so the bytes are on
    // disk before the path is handed to a child. Binary mode keeps CR, LF and Ctrl+Z as given.
    std::string File(const std::string& name, const std::string& bytes) {
        std::ofstream(data / name, std::ios::binary) << bytes;
        return (data / name).string();
    }
    // A failed ASSERT in here leaves this helper but not the calling test, which then goes on
    // without the list; the later failures of such a test are consequences of the first one.
    void Import(const std::string& name, const std::string& bytes, const std::string& text = "Привет, [№1]") {
        const Result result =
            Run({"list", "import", File(name + ".csv", bytes), "--name", name, "--text", text});
        ASSERT_EQ(result.status, 0) << result.err;
    }

    // The slots of the copies that share the database live beside it.
    std::filesystem::path SlotFolder() const {
        // A test may claim a slot before any command has run, when the folder does not exist yet.
        // Creating a folder that is already there is not an error, so the call can be repeated.
        std::filesystem::create_directories(data / "Local Tables");
        return data / "Local Tables";
    }

    // Doubles as the home of the settings file, the log and the CSV files written by File().
    test::TempDir data;
    test::TempDir slots; // the runtime directory of the copies this test starts
    test::TempDir output;
    int runs = 0;
};

// Takes one list through its whole life. The last input row has no line break and still counts,
// and the semicolon that ends a row adds no empty column. The list is addressed in lower and in
// upper case to show that Cyrillic names are matched without regard to case.
TEST_F(ListCommandsCliTest, ImportListShowExportRenameRemove) {
    Import("Клиенты", "+79001234567;Иван;100;\r\n+79007654321;Пётр;200;");
    EXPECT_EQ(Run({"list", "ls"}).out, "Клиенты\t2\t0\n");
    EXPECT_EQ(Run({"list", "show", "клиенты"}).out, "+79001234567\tИван\t100\n+79007654321\tПётр\t200\n");

    const Result exported = Run({"list", "export", "КЛИЕНТЫ", (data / "out.csv").string()});
    ASSERT_EQ(exported.status, 0) << exported.err;
    std::ifstream in(data / "out.csv", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The names come out in Windows-1251, one byte a letter, although they went in as UTF-8. Rows
    // are separated by CR LF with none after the last row, so the layout equals that of the
    // imported file.
    EXPECT_EQ(bytes, "+79001234567;\xC8\xE2\xE0\xED;100;\r\n+79007654321;\xCF\xB8\xF2\xF0;200;");
    EXPECT_EQ(std::filesystem::status(data / "out.csv").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << "an exported list is the user's alone";

    // The blanks around the new name are dropped: the listing below shows it without them.
    EXPECT_EQ(Run({"list", "rename", "Клиенты", "  Партнёры "}).status, 0);
    EXPECT_EQ(Run({"list", "ls"}).out, "Партнёры\t2\t0\n");
    EXPECT_EQ(Run({"list", "rm", "ПАРТНЁРЫ"}).status, 0);
    EXPECT_EQ(Run({"list", "ls"}).out, "");
}

// One command that must fail. The arguments may hold "@bad" or "@good", which stand for files
// whose paths are known only once the test has its directory; the reason is given without its
// final line break.
struct Refusal {
    const char* name;
    std::vector<std::string> args;
    std::string reason;
};

// Names the case in test listings.
void PrintTo(const Refusal& c, std::ostream* os) {
    *os << c.name;
}

// The base fixture is already a gtest Test, so the parameter is added with WithParamInterface;
// TestWithParam would bring in Test a second time.
class ListRefusalTest : public ListCommandsCliTest, public ::testing::WithParamInterface<Refusal> {};

// "Taken" is a free list and "Busy" one with a mailing, so a case can pick either. With both
// present, a refusal for a name in use can be told from a refusal for a running mailing.
TEST_P(ListRefusalTest, RefusesWithAOneLineReason) {
    Import("Taken", "1;\r\n2;");
    Import("Busy", "3;");
    // A mailing runs over "Busy".
    {
        // Works on a copy because the parameter is const and the placeholders have to be replaced.
        std::vector<std::string> args = GetParam().args;
        for (auto& arg : args)
            if (arg == "@bad")
                arg = File("bad.csv", "+7900;\r\n7--900;");
            else if (arg == "@good")
                arg = File("good.csv", "+7900;");
        // The flag is set straight in the table, since no real mailing runs here. The Database
        // object is a temporary and is gone before the command opens the same file.
        Database(data / "Local Tables" / "vexlor.sqlite3")
            .Execute("update List set Active=1 where Name='Busy'");
        // Another copy keeps running, so the flag is not taken for one left by a dead copy.
        const auto other = InstanceSlots(SlotFolder()).CheckFreeMutex(19);
        const Result result = Run(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, GetParam().reason + "\n");
    }
}

// When a save is refused the message repeats the name as typed ("busy"), but when a removal is
// refused it shows the stored spelling ("Busy"). RenameToTaken renames the free list to "BUSY", so
// it fails on the name alone and shows that names differing only in case count as equal. BadNumber
// has a good first row, which is why its message speaks of row 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListRefusalTest,
    ::testing::Values(
        Refusal{"BadNumber",
                {"list", "import", "@bad", "--name", "New", "--text", "t"},
                "В строке №2 содержится неправильный номер!"},
        Refusal{"NoText", {"list", "import", "@good", "--name", "New"}, "Не указан текст СМС."},
        Refusal{"BlankName", {"list", "import", "@good", "--name", "  ", "--text", "t"}, "Укажите имя."},
        Refusal{"SaveOverBusy",
                {"list", "import", "@good", "--name", "busy", "--text", "t"},
                "Список \"busy\" нельзя изменять, т.к. по нему идет рассылка."},
        Refusal{"RenameBusy",
                {"list", "rename", "Busy", "Other"},
                "Список \"Busy\" нельзя изменять, т.к. по нему идет рассылка."},
        Refusal{"RemoveBusy",
                {"list", "rm", "busy"},
                "Список \"Busy\" нельзя изменять, т.к. по нему идет рассылка."},
        Refusal{"RenameToTaken", {"list", "rename", "Taken", "BUSY"}, "Такое имя уже существует."},
        Refusal{"ShowUnknown", {"list", "show", "None"}, "Список \"None\" не найден."},
        Refusal{"ExportUnknown", {"list", "export", "None", "x.csv"}, "Список \"None\" не найден."}),
    [](const auto& info) { return std::string(info.param.name); });

// A spreadsheet's CSV: the titles are left out and said so, the numbers are stored in the form the modem
// sends; the trunk 8 as the settings file says.
TEST_F(ListCommandsCliTest, ImportOfASpreadsheetFileSaysTheTitlesWereLeftOut) {
    // Starts with a UTF-8 byte order mark, uses commas as separators and has a quoted name with a
    // comma inside, which must stay one field.
    const std::string csv =
        "\xEF\xBB\xBF"
        "Телефон,Имя\r\n\"+7 (916) 123-45-67\",\"Иванов, Иван\"\r\n8 916 765-43-21,Пётр\r\n";
    // The same file is imported under both settings. The number written with +7 gives +79161234567
    // either way, while 8 916 765-43-21 gives 79167654321 with the setting on and 89167654321 with
    // it off.
    for (const bool russian : {true, false}) {
        std::filesystem::create_directories(data / "config");
        std::ofstream(data / "config" / "SMS Vexlor.ini")
            << "[General]\nTrunkEightIsRussian=" << (russian ? 1 : 0) << "\n";
        // A different name for each pass, so the second import does not meet the list saved by the
        // first.
        const std::string name = russian ? "Россия" : "Восьмёрка";
        const Result result =
            Run({"list", "import", File("sheet.csv", csv), "--name", name, "--text", "Привет"});
        // Leaving out the titles is a notice and not a failure: the status stays 0 and the text
        // goes to standard output.
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "Первая строка файла не содержит номера и пропущена как строка заголовков.\n");
        EXPECT_EQ(Run({"list", "show", name}).out,
                  std::string("+79161234567\tИванов, Иван\n") + (russian ? "7" : "8") + "9167654321\tПётр\n");
    }
}

// The file name has to appear in the message, and the reason must be the Russian wording with no
// trace of the system's English one.
TEST_F(ListCommandsCliTest, ImportOfAMissingFileFails) {
    const Result result =
        Run({"list", "import", (data / "missing.csv").string(), "--name", "x", "--text", "t"});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("missing.csv"));
    // The system's reason in the user's words.
    EXPECT_THAT(result.err, HasSubstr("Нет такого файла или папки"));
    EXPECT_THAT(result.err, ::testing::Not(HasSubstr("No such file")));
}

// A Ctrl+Z after row 500 of 1,001 refuses the file with its reason, rather than saving half of it; one
// after the last row is the old end-of-file mark and the whole list is saved.
TEST_F(ListCommandsCliTest, AnEndOfFileMarkNeverCutsTheImport) {
    std::string head;
    std::string tail;
    // Rows 1 to 500 go to the head and 501 to 1001 to the tail. The numbers run from +79001000001
    // to +79001001001, so no two are the same.
    for (int i = 1; i <= 1001; ++i)
        (i <= 500 ? head : tail) += "+7900" + std::to_string(1000000 + i) + ";\r\n";
    // The mark stands where row 501 begins, directly before its number, and so the message names
    // row 501.
    const Result joined =
        Run({"list", "import", File("joined.csv", head + "\x1A" + tail), "--name", "Joined", "--text", "t"});
    EXPECT_EQ(joined.status, 1);
    EXPECT_EQ(joined.err, "В строке №501 файла стоит знак конца файла (Ctrl+Z), а после него есть данные.\n");
    // The 500 good rows before the mark must not have been saved either.
    EXPECT_EQ(Run({"list", "ls"}).out, "");

    Import("Whole", head + tail + "\x1A");
    EXPECT_EQ(Run({"list", "ls"}).out, "Whole\t1001\t0\n");
}

// The counterpart of the refusals above: the flag is set in the same way, but no other copy holds
// a slot, so the command may take it for a leftover and remove the list.
TEST_F(ListCommandsCliTest, AFlagLeftByACopyThatDiedIsClearedWhenAlone) {
    Import("Stuck", "1;");
    Database(data / "Local Tables" / "vexlor.sqlite3").Execute("update List set Active=1");
    EXPECT_EQ(Run({"list", "rm", "Stuck"}).status, 0);
    EXPECT_EQ(Run({"list", "ls"}).out, "");
}

// A copy started with another runtime directory (a `mail` from cron beside a desktop session) holds a slot
// of the same database; a list command must not take the mailing's "Active" flag for a dead copy's.
TEST_F(ListCommandsCliTest, AFlagOfACopyWithAnotherRuntimeDirectoryIsKept) {
    Import("Mailing", "1;");
    Database(data / "Local Tables" / "vexlor.sqlite3").Execute("update List set Active=1");
    test::TempDir otherRuntime;
    // The child reports through this pipe once it has tried to claim a slot. Without that wait the
    // command could run before the slot is held and the test would depend on timing.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t copy = fork();
    ASSERT_GE(copy, 0);
    if (copy == 0) {
        // The environment has to be set before the slot calls below, as this child is to share the
        // database while having a runtime directory of its own.
        setenv("SMSVEXLOR_DATA_DIR", data.Path().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", otherRuntime.Path().c_str(), 1);
        const auto held = InstanceSlots(DefaultInstanceSlotDirectory()).ClaimLowestFree();
        // A failed claim is reported as 0 rather than by silence, so the parent can tell it from a
        // child that died.
        const char answer = held ? 1 : 0;
        if (write(ready[1], &answer, 1) != 1)
            _exit(2);
        // Keeps the slot held until the parent kills this process. _exit is used so that the child
        // cannot run the fixture's cleanup, which belongs to the parent.
        pause();
        _exit(0);
    }
    // The parent must close its own writing end: otherwise the read below would wait forever if
    // the child ended without writing, because the pipe would still have a writer.
    close(ready[1]);
    char claimed = 0;
    ASSERT_EQ(read(ready[0], &claimed, 1), 1);
    close(ready[0]);
    // An EXPECT and not an ASSERT, so that the child is still killed and reaped below when the
    // claim has failed.
    EXPECT_EQ(claimed, 1);

    const Result removed = Run({"list", "rm", "Mailing"});
    // The child is killed as soon as the command has ended and before its result is checked. The
    // wait makes sure it is really gone by the time the lists are read again.
    kill(copy, SIGKILL);
    waitpid(copy, nullptr, 0);
    EXPECT_EQ(removed.status, 1);
    EXPECT_EQ(removed.err, "Список \"Mailing\" нельзя изменять, т.к. по нему идет рассылка.\n");
    EXPECT_EQ(Run({"list", "ls"}).out, "Mailing\t1\t0\n");
}

// The program of a bad-file case, run under a memory limit (except in AddressSanitizer builds, whose
// shadow memory needs far more address space than any limit worth testing).
struct LimitedRun {
    // Stays -1 when the program did not exit by itself, for example when a signal ended it, and so
    // matches no expected status.
    int status = -1;
    std::string out;
    std::string err;
    double seconds = 0;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryLimited = false;
#else
constexpr bool kMemoryLimited = true;
#endif
// 256 MB, which is 268,435,456 bytes. It limits address space and not memory in use, so a large
// reservation counts even if it is never touched.
constexpr rlim_t kAddressSpaceLimit = 256u * 1024 * 1024;

// One input file and the outcome of importing it. The file is made by a function because its path
// depends on the test's directory; the function may also return a path outside it, as the device
// case does.
struct BadFile {
    const char* name;
    std::function<std::string(const test::TempDir& dir)> make; // gives the path to import
    int status;
    std::string err;  // the whole of standard error; "@path" stands for the path in quotes
    std::string show; // `list show` after an import that succeeded
};

// Names the case in test listings.
void PrintTo(const BadFile& c, std::ostream* os) {
    *os << c.name;
}

// Does the same as the fixture's File(), but as a free function, because the lambdas in the table
// of cases have no fixture object to call.
std::string WriteFile(const test::TempDir& dir, const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).string();
}

class BadListFileTest : public ListCommandsCliTest, public ::testing::WithParamInterface<BadFile> {
protected:
    // Starts the program by hand instead of through Start(), because the limit has to be set
    // between fork and exec: there it binds the program under test and leaves the test process
    // alone. Output goes to files, so a child that prints a lot cannot block on a full pipe.
    LimitedRun RunLimited(const std::vector<std::string>& args) {
        const auto outFile = output / "limited.out";
        const auto errFile = output / "limited.err";
        const auto started = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            for (const auto& [name, value] : Env())
                setenv(name.c_str(), value.c_str(), 1);
            if (kMemoryLimited) {
                // Both the soft and the hard limit are set, and they stay in force across execv.
                const rlimit limit{kAddressSpaceLimit, kAddressSpaceLimit};
                setrlimit(RLIMIT_AS, &limit);
            }
            const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(err, 2);
            const std::string program = test::CliProgram();
            // execv wants pointers to non-const characters but does not change the strings. They
            // belong to `program` and `args`, which are alive until the process image is replaced.
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const auto& arg : args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only if execv fails. The value 127 differs from the 0 and 1 that the cases
            // expect, so a program that could not be started is not mistaken for a refusal.
            _exit(127);
        }
        LimitedRun run;
        int status = 0;
        // An exit code exists only after a normal exit; in other cases the -1 is kept.
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            run.status = WEXITSTATUS(status);
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const auto read = [](const std::filesystem::path& file) {
            std::ifstream in(file, std::ios::binary);
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        };
        run.out = read(outFile);
        run.err = read(errFile);
        return run;
    }
    // Input files are kept out of the data directory, so nothing made for a case lies among the
    // program's own files.
    test::TempDir files;
};

// "Old" is saved first so that a refusal can be shown to leave existing lists as they were, and an
// import to add to them.
TEST_P(BadListFileTest, RefusedWithOneLineOrImportedCorrectly) {
    Import("Old", "+79000000000;kept;");
    const std::string path = GetParam().make(files);
    const LimitedRun run = RunLimited({"list", "import", path, "--name", "New", "--text", "t"});
    // The time of each case, for the record (not asserted). Memory is held by the limit: a case that
    // needed more than 256 MB of address space would end with the out-of-memory line instead.
    RecordProperty("seconds", std::to_string(run.seconds));
    std::cout << "[ figures  ] " << GetParam().name << ": " << run.seconds << " s"
              << (kMemoryLimited ? " (address space limited to 256 MB)" : " (no limit: sanitizer build)")
              << std::endl;

    std::string expectedErr = GetParam().err;
    // Puts the real path, in quotes, in place of the marker. A case without the marker, such as
    // the device, is compared as written.
    if (const auto at = expectedErr.find("@path"); at != std::string::npos)
        expectedErr.replace(at, 5, "\"" + path + "\"");
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    EXPECT_EQ(run.err, expectedErr);
    if (GetParam().status == 0) {
        // Every case that succeeds must hold exactly two rows, as the count 2 is fixed here.
        EXPECT_EQ(Run({"list", "ls"}).out, "Old\t1\t0\nNew\t2\t0\n");
        EXPECT_EQ(Run({"list", "show", "New"}).out, GetParam().show);
    } else {
        EXPECT_EQ(Run({"list", "ls"}).out, "Old\t1\t0\n") << "a refused file changed the lists";
    }
}

// The cases cover paths that are not regular files, lines and rows beyond the limits, and unusual
// but valid layouts. The two imports that succeed show 89001234567 as 79001234567: no settings
// file is written here, so this is what the default does with a leading 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadListFileTest,
    ::testing::Values(
        BadFile{"Device", [](const test::TempDir&) { return std::string("/dev/zero"); }, 1,
                "Файл \"/dev/zero\" не является обычным файлом.\n", ""},
        BadFile{"Fifo",
                [](const test::TempDir& dir) {
                    // Nothing ever opens this pipe for writing, so a program that simply opened it
                    // for reading would hang; the kind of file has to be checked first.
                    const auto path = (dir / "fifo").string();
                    mkfifo(path.c_str(), 0600);
                    return path;
                },
                1, "Файл @path не является обычным файлом.\n", ""},
        BadFile{"Directory", [](const test::TempDir& dir) { return dir.Path().string(); }, 1,
                "Файл @path не является обычным файлом.\n", ""},
        BadFile{"HugeFirstLine",
                [](const test::TempDir& dir) {
                    // The name alone is 1,048,576 characters against a limit of 64 KB, and the
                    // fault lies in the first row, before any row could be accepted.
                    return WriteFile(dir, "wide.csv",
                                     "+79001234567;" + std::string(1 << 20, 'x') + "\r\n+7900;b");
                },
                1, "Строка №1 файла длиннее 64 КБ.\n", ""},
        BadFile{"FiftyMegabyteLine",
                [](const test::TempDir& dir) {
                    return WriteFile(dir, "long.csv",
                                     "+79001234567;a\r\n+7900" + std::string(50'000'000, '7'));
                },
                1, "Строка №2 файла длиннее 64 КБ.\n", ""},
        BadFile{"CarriageReturnsOnly",
                [](const test::TempDir& dir) {
                    // A lone CR has to end a row as well: read as one line, this file would give
                    // one row and not two.
                    return WriteFile(dir, "cr.csv", "+79001234567;a;\r89001234567;b;\r");
                },
                0, "", "+79001234567\ta\n79001234567\tb\n"},
        BadFile{"BlankPaddedNumbers",
                [](const test::TempDir& dir) {
                    return WriteFile(dir, "padded.csv", " +79001234567 ;a\r\n\t89001234567\t;b\r\n");
                },
                0, "", "+79001234567\ta\n79001234567\tb\n"},
        BadFile{
            "HexNumbers",
            [](const test::TempDir& dir) { return WriteFile(dir, "hex.csv", "+79001234567;a\r\n0x1F;b"); }, 1,
            "В строке №2 содержится неправильный номер!\n", ""},
        BadFile{"NoNumberAtAll",
                [](const test::TempDir& dir) { return WriteFile(dir, "none.csv", "\r\n;a;\r\n"); }, 1,
                "Файл @path не содержит номеров.\n", ""},
        BadFile{"TooManyColumns",
                [](const test::TempDir& dir) {
                    std::string line = "+79001234567";
                    // One number and 300 values make 301 fields in about 600 characters, far below
                    // the limit on line length, so the refusal can come only from the count of
                    // fields.
                    for (int i = 0; i < 300; ++i)
                        line += ";v";
                    return WriteFile(dir, "columns.csv", line);
                },
                1, "В строке №1 файла больше 255 полей.\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The listing separates its fields with tabs and its lists with line breaks, so a name holding
// either would break it. The same bad names are tried through import and through rename, because
// both can set a name.
TEST_F(ListCommandsCliTest, ListNamesMustBeOneLineAndNotBlank) {
    const std::string file = File("good.csv", "+7900;");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"   ", "Укажите имя."},
        {"Два\tслова", "Имя списка не может содержать табуляцию или перевод строки."},
        {"Две\nстроки", "Имя списка не может содержать табуляцию или перевод строки."},
    };
    for (const auto& [name, reason] : cases) {
        const Result result = Run({"list", "import", file, "--name", name, "--text", "t"});
        EXPECT_EQ(result.status, 1) << name;
        EXPECT_EQ(result.err, reason + "\n");
    }
    Import("Клиенты", "+7900;");
    for (const auto& [name, reason] : cases) {
        const Result result = Run({"list", "rename", "Клиенты", name});
        EXPECT_EQ(result.status, 1) << name;
        EXPECT_EQ(result.err, reason + "\n");
    }
    // The earlier refused imports left no list behind, and the refused renames left the name as it
    // was.
    EXPECT_EQ(Run({"list", "ls"}).out, "Клиенты\t1\t0\n");
    // A change of letter case alone is carried out.
    EXPECT_EQ(Run({"list", "rename", "Клиенты", "КЛИЕНТЫ"}).status, 0);
    EXPECT_EQ(Run({"list", "ls"}).out, "КЛИЕНТЫ\t1\t0\n");
}

// A database that refuses a write ends the command with one line in the user's words; SQLite's message
// and the statement go to the traffic log.
TEST_F(ListCommandsCliTest, ADatabaseFailureIsOneLineWithTheStatementInTheLog) {
    Import("Клиенты", "+7900;");
    // The list must be imported first, as the import creates the table that the trigger is
    // attached to. The trigger then makes any later update of List fail, which is what a rename
    // does.
    Database(data / "Local Tables" / "vexlor.sqlite3")
        .Execute(
            "create trigger refuse before update on List begin select raise(abort, 'write refused'); end");
    const Result result = Run({"list", "rename", "Клиенты", "Партнёры"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Ошибка базы данных: база данных отклонила изменение.\n");
    std::ifstream in(data / "gate_00.log", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The user's line above is matched whole, so SQLite's own words cannot be in it; here they
    // must be found in the log, together with the statement.
    EXPECT_THAT(log, HasSubstr("write refused"));
    EXPECT_THAT(log, HasSubstr("update list set name=:prmStr"));
    EXPECT_EQ(Run({"list", "ls"}).out, "Клиенты\t1\t0\n");
}

TEST_F(ListCommandsCliTest, TheTwentyFirstCopyIsRefused) {
    std::vector<InstanceSlot> held;
    // Takes every slot in this process, so the command is the one copy too many. The claims are
    // moved into the vector because a slot is held only as long as its object lives.
    for (int slot = 0; slot < kInstanceSlotCount; ++slot) {
        auto claimed = InstanceSlots(SlotFolder()).CheckFreeMutex(slot);
        ASSERT_TRUE(claimed.has_value());
        held.push_back(std::move(*claimed));
    }
    const Result refused = Run({"list", "ls"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Нельзя запускать более 20 экземпляров программы. \n");
    EXPECT_FALSE(std::filesystem::exists(data / "Local Tables" / "vexlor.sqlite3"))
        << "the database is not even opened";
    // Frees a single slot from the middle, number 5; one free place anywhere is enough for a copy
    // to start.
    held.erase(held.begin() + 5);
    EXPECT_EQ(Run({"list", "ls"}).status, 0);
}

// Twenty copies are as many as may run together, so none is refused for want of a slot and all of
// them compete for the database.
TEST_F(ListCommandsCliTest, TwentyCopiesSavingListsAtOnceLoseNothing) {
    constexpr int kCopies = 20;
    constexpr int kNumbers = 500;
    std::string bytes;
    for (int i = 0; i < kNumbers; ++i)
        bytes += "+7900" + std::to_string(1000000 + i) + ";v" + std::to_string(i) + ";w;\r\n";
    const std::string file = File("big.csv", bytes);
    // All copies are started before the first is waited for; waiting inside the starting loop
    // would run them one after another and test nothing.
    std::vector<std::unique_ptr<test::ChildProcess>> children;
    for (int copy = 0; copy < kCopies; ++copy)
        children.push_back(
            Start({"list", "import", file, "--name", "list " + std::to_string(copy), "--text", "t"}));
    for (auto& child : children) {
        EXPECT_EQ(child->Wait(), 0);
        EXPECT_EQ(child->Err(), "");
    }
    const Result listed = Run({"list", "ls"});
    std::vector<std::string> lines;
    std::istringstream in(listed.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kCopies));
    for (const std::string& line : lines)
        EXPECT_THAT(line, ::testing::EndsWith("\t" + std::to_string(kNumbers) + "\t0"));
    Database db(data / "Local Tables" / "vexlor.sqlite3");
    auto count = db.Prepare("select count(*) from UserValues");
    ASSERT_TRUE(count.Step());
    // Each row has two values beside its number, so 20 copies of 500 rows must leave 20 * 500 * 2
    // = 20,000 stored values. A lost or doubled write shows here even if the listing looks right.
    EXPECT_EQ(count.IntAt(0), kCopies * kNumbers * 2);
}

} // namespace
} // namespace vexlor
