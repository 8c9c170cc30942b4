#include "lists/ListFile.h"

#include "base/Windows1251.h"
#include "support/Escaped.h"
#include "support/GridBuilder.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <ostream>
#include <sstream>
#include <system_error>

namespace vexlor {
namespace {

using test::MakeGrid;
using test::RowsOf;
using Rows = std::vector<std::vector<std::string>>;

std::string Exported(const NumberGrid& grid) {
    std::ostringstream out;
    WriteListFile(grid, out);
    return out.str();
}

void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ListFileExportTest, EveryFieldEndsWithSemicolonAndOnlyLinesBetweenBreak) {
    EXPECT_EQ(Exported(MakeGrid({{"+7901", "a", "b"}, {"+7902", "", "d"}})), "+7901;a;b;\r\n+7902;;d;");
    EXPECT_EQ(Exported(MakeGrid({{"1"}})), "1;");
    EXPECT_EQ(Exported(NumberGrid{}), "");
}

TEST(ListFileExportTest, WritesWindows1251) {
    EXPECT_EQ(Exported(MakeGrid({{"1", "Иван", "№5", "日本"}})), "1;\xC8\xE2\xE0\xED;\xB9"
                                                                 "5;??;");
}

TEST(ListFileExportTest, BlankGridWritesNoFile) {
    test::TempDir dir;
    EXPECT_FALSE(ExportListFile(NumberGrid{}, dir / "out.csv"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.csv"));
}

TEST(ListFileExportTest, ReplacesTheFileAndLeavesNoTemporaryBehind) {
    test::TempDir dir;
    WriteBytes(dir / "out.csv", "old content that is longer");
    EXPECT_TRUE(ExportListFile(MakeGrid({{"1", "x"}}), dir / "out.csv"));
    EXPECT_EQ(ReadBytes(dir / "out.csv"), "1;x;");
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()),
        1);
}

TEST(ListFileExportTest, AnExistingFileKeepsItsPermissionsAndALinkStaysALink) {
    namespace fs = std::filesystem;
    test::TempDir dir;
    fs::create_directories(dir / "shared");
    WriteBytes(dir / "shared" / "list.csv", "old");
    const fs::perms mode =
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write;
    fs::permissions(dir / "shared" / "list.csv", mode);
    fs::create_symlink(dir / "shared" / "list.csv", dir / "list.csv");

    ASSERT_TRUE(ExportListFile(MakeGrid({{"1", "x"}}), dir / "list.csv"));

    EXPECT_TRUE(fs::is_symlink(dir / "list.csv")) << "the link was replaced by a file";
    EXPECT_EQ(ReadBytes(dir / "shared" / "list.csv"), "1;x;");
    EXPECT_EQ(fs::status(dir / "shared" / "list.csv").permissions(), mode);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "shared"), fs::directory_iterator()), 1);
}

TEST(ListFileExportTest, AFolderThatDoesNotExistIsAnError) {
    test::TempDir dir;
    EXPECT_THROW(ExportListFile(MakeGrid({{"1"}}), dir / "missing" / "out.csv"), std::system_error);
}

struct ParseCase {
    const char* name;
    std::string text;
    int fieldCount;
    Rows rows;
};

// Names the case in test listings.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseListFileTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseListFileTest, FollowsTheLineAndFieldRules) {
    const ListFileContent content = ParseListFile(GetParam().text);
    EXPECT_EQ(content.fieldCount, GetParam().fieldCount);
    EXPECT_EQ(content.rows, GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseListFileTest,
    ::testing::Values(ParseCase{"Exported", "1;a;b;\r\n2;c;d;", 3, {{"1", "a", "b"}, {"2", "c", "d"}}},
                      ParseCase{
                          "NoClosingSemicolon", "1;a;b\r\n2;c;d", 3, {{"1", "a", "b"}, {"2", "c", "d"}}},
                      ParseCase{"LongerLineCut", "1;a;b\n2;c;d;e;f", 3, {{"1", "a", "b"}, {"2", "c", "d"}}},
                      ParseCase{"ShorterLineFilledEmpty", "1;a;b;\n2", 3, {{"1", "a", "b"}, {"2", "", ""}}},
                      ParseCase{"TwoSemicolonsAreTwoEmptyFields", ";;\n1;2;3", 2, {{"", ""}, {"1", "2"}}},
                      ParseCase{"EmptyLineInTheMiddle", "1;\n\n2;", 1, {{"1"}, {""}, {"2"}}},
                      ParseCase{"FinalLineBreakAddsNoRow", "1;\r\n2;\r\n", 1, {{"1"}, {"2"}}},
                      ParseCase{"FinalEmptyLineIsARow", "1;\r\n2;\r\n\r\n", 1, {{"1"}, {"2"}, {""}}},
                      ParseCase{"LoneCarriageReturnDropped", "1;a\rb;\n", 2, {{"1", "ab"}}},
                      ParseCase{"LineFeedOnlyEndsLines", "1;x\n2;y", 2, {{"1", "x"}, {"2", "y"}}},
                      ParseCase{"EndOfFileMark",
                                "1;\n2;\x1A"
                                "3;\n",
                                1,
                                {{"1"}, {"2"}}},
                      ParseCase{"QuotesAreOrdinary", "\"1\";\"a;b\"", 3, {{"\"1\"", "\"a", "b\""}}},
                      ParseCase{"EmptyFile", "", 0, {}}, ParseCase{"EmptyFirstLine", "\r\n1;2;", 0, {}},
                      ParseCase{"MarkAtTheStart",
                                "\x1A"
                                "1;2",
                                0,
                                {}}),
    [](const auto& info) { return std::string(info.param.name); });

class ListFileImportTest : public ::testing::Test {
protected:
    void Import(const std::string& bytes) {
        WriteBytes(dir / "in.csv", bytes);
        ImportListFile(dir / "in.csv", editor);
    }
    test::TempDir dir;
    ListEditor editor;
};

TEST_F(ListFileImportTest, ReplacesTheGridKeepsTextAndName) {
    editor.grid = MakeGrid({{"9", "old", "old", "old"}, {"8"}, {"7"}});
    editor.text = "template";
    editor.currentName = "Name";
    Import("1;a\r\n2;b");
    EXPECT_FALSE(editor.grid.IsBlank());
    EXPECT_EQ(editor.grid.ColCount(), 3);
    EXPECT_EQ(RowsOf(editor.grid), (Rows{{"1", "a"}, {"2", "b"}}));
    EXPECT_EQ(editor.text, "template");
    EXPECT_EQ(editor.currentName, "Name");
}

TEST_F(ListFileImportTest, AnEmptyFirstLineClearsGridAndText) {
    editor.grid = MakeGrid({{"9"}});
    editor.text = "template";
    Import("\r\n1;2");
    EXPECT_TRUE(editor.grid.IsBlank());
    EXPECT_EQ(editor.text, "");
}

TEST_F(ListFileImportTest, ReadsWindows1251AndUtf8WithOrWithoutMark) {
    for (const std::string& bytes : {std::string("1;\xC8\xE2\xE0\xED;\xB9"
                                                 "1"),
                                     std::string("1;Иван;№1"),
                                     std::string("\xEF\xBB\xBF"
                                                 "1;Иван;№1")}) {
        Import(bytes);
        EXPECT_EQ(RowsOf(editor.grid), (Rows{{"1", "Иван", "№1"}}));
    }
}

TEST_F(ListFileImportTest, WhatFollowsTheEndMarkDoesNotDecideTheEncoding) {
    Import("1;Иван\x1A\xFF\xFE");
    EXPECT_EQ(RowsOf(editor.grid), (Rows{{"1", "Иван"}}));
}

TEST_F(ListFileImportTest, AMissingFileIsAnErrorAndChangesNothing) {
    editor.grid = MakeGrid({{"9"}});
    EXPECT_THROW(ImportListFile(dir / "missing.csv", editor), std::system_error);
    EXPECT_EQ(RowsOf(editor.grid), (Rows{{"9"}}));
}

TEST_F(ListFileImportTest, RoundTripGivesTheSameGrid) {
    const NumberGrid original = MakeGrid({{"+79001234567", "Иван", ""}, {"+79007654321", "", "100"}});
    ASSERT_TRUE(ExportListFile(original, dir / "round.csv"));
    ImportListFile(dir / "round.csv", editor);
    EXPECT_EQ(RowsOf(editor.grid), RowsOf(original));
}

TEST_F(ListFileImportTest, ACellWithASemicolonComesBackSplit) {
    ASSERT_TRUE(ExportListFile(MakeGrid({{"1", "a;b", "c"}}), dir / "split.csv"));
    ImportListFile(dir / "split.csv", editor);
    EXPECT_EQ(RowsOf(editor.grid), (Rows{{"1", "a", "b", "c"}}));
}

} // namespace
} // namespace vexlor
