#include "base/InstanceSlots.h"
#include "store/Database.h"
#include "support/CliRunner.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <signal.h>

namespace vexlor {
namespace {

using ::testing::HasSubstr;

struct Result {
    int status;
    std::string out;
    std::string err;
};

class ListCommandsCliTest : public ::testing::Test {
protected:
    std::map<std::string, std::string> Env() const {
        return {{"SMSVEXLOR_DATA_DIR", data.Path().string()}, {"XDG_RUNTIME_DIR", slots.Path().string()}};
    }
    std::unique_ptr<test::ChildProcess> Start(std::vector<std::string> args) {
        return test::StartCli(args, Env(), output.Path(), std::to_string(++runs));
    }
    Result Run(std::vector<std::string> args) {
        auto child = Start(std::move(args));
        const int status = child->Wait();
        return {status, child->Out(), child->Err()};
    }
    std::string File(const std::string& name, const std::string& bytes) {
        std::ofstream(data / name, std::ios::binary) << bytes;
        return (data / name).string();
    }
    void Import(const std::string& name, const std::string& bytes, const std::string& text = "Привет, [№1]") {
        const Result result =
            Run({"list", "import", File(name + ".csv", bytes), "--name", name, "--text", text});
        ASSERT_EQ(result.status, 0) << result.err;
    }

    test::TempDir data;
    test::TempDir slots;
    test::TempDir output;
    int runs = 0;
};

TEST_F(ListCommandsCliTest, ImportListShowExportRenameRemove) {
    Import("Клиенты", "+79001234567;Иван;100;\r\n+79007654321;Пётр;200;");
    EXPECT_EQ(Run({"list", "ls"}).out, "Клиенты\t2\t0\n");
    EXPECT_EQ(Run({"list", "show", "клиенты"}).out, "+79001234567\tИван\t100\n+79007654321\tПётр\t200\n");

    const Result exported = Run({"list", "export", "КЛИЕНТЫ", (data / "out.csv").string()});
    ASSERT_EQ(exported.status, 0) << exported.err;
    std::ifstream in(data / "out.csv", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "+79001234567;\xC8\xE2\xE0\xED;100;\r\n+79007654321;\xCF\xB8\xF2\xF0;200;");

    EXPECT_EQ(Run({"list", "rename", "Клиенты", "  Партнёры "}).status, 0);
    EXPECT_EQ(Run({"list", "ls"}).out, "Партнёры\t2\t0\n");
    EXPECT_EQ(Run({"list", "rm", "ПАРТНЁРЫ"}).status, 0);
    EXPECT_EQ(Run({"list", "ls"}).out, "");
}

struct Refusal {
    const char* name;
    std::vector<std::string> args;
    std::string reason;
};

// Names the case in test listings.
void PrintTo(const Refusal& c, std::ostream* os) {
    *os << c.name;
}

class ListRefusalTest : public ListCommandsCliTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ListRefusalTest, RefusesWithAOneLineReason) {
    Import("Taken", "1;\r\n2;");
    Import("Busy", "3;");
    // A mailing runs over "Busy".
    {
        std::vector<std::string> args = GetParam().args;
        for (auto& arg : args)
            if (arg == "@bad")
                arg = File("bad.csv", "+7900;\r\n7 900;");
            else if (arg == "@good")
                arg = File("good.csv", "+7900;");
        Database(data / "Local Tables" / "vexlor.sqlite3")
            .Execute("update List set Active=1 where Name='Busy'");
        // Another copy keeps running, so the flag is not taken for one left by a dead copy.
        const auto other = InstanceSlots(slots.Path()).CheckFreeMutex(19);
        const Result result = Run(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, GetParam().reason + "\n");
    }
}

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

TEST_F(ListCommandsCliTest, ImportOfAMissingFileFails) {
    const Result result =
        Run({"list", "import", (data / "missing.csv").string(), "--name", "x", "--text", "t"});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("missing.csv"));
}

TEST_F(ListCommandsCliTest, AFlagLeftByACopyThatDiedIsClearedWhenAlone) {
    Import("Stuck", "1;");
    Database(data / "Local Tables" / "vexlor.sqlite3").Execute("update List set Active=1");
    EXPECT_EQ(Run({"list", "rm", "Stuck"}).status, 0);
    EXPECT_EQ(Run({"list", "ls"}).out, "");
}

TEST_F(ListCommandsCliTest, TheTwentyFirstCopyIsRefused) {
    std::vector<InstanceSlot> held;
    for (int slot = 0; slot < kInstanceSlotCount; ++slot) {
        auto claimed = InstanceSlots(slots.Path()).CheckFreeMutex(slot);
        ASSERT_TRUE(claimed.has_value());
        held.push_back(std::move(*claimed));
    }
    const Result refused = Run({"list", "ls"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Нельзя запускать более 20 экземпляров программы. \n");
    EXPECT_FALSE(std::filesystem::exists(data / "Local Tables")) << "the database is not even opened";
    held.erase(held.begin() + 5);
    EXPECT_EQ(Run({"list", "ls"}).status, 0);
}

TEST_F(ListCommandsCliTest, TwentyCopiesSavingListsAtOnceLoseNothing) {
    constexpr int kCopies = 20;
    constexpr int kNumbers = 500;
    std::string bytes;
    for (int i = 0; i < kNumbers; ++i)
        bytes += "+7900" + std::to_string(1000000 + i) + ";v" + std::to_string(i) + ";w;\r\n";
    const std::string file = File("big.csv", bytes);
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
    EXPECT_EQ(count.IntAt(0), kCopies * kNumbers * 2);
}

} // namespace
} // namespace vexlor
