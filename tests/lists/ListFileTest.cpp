/*
 * Checks both directions of list files: a grid written out as semicolon-separated text, and text
 * of several dialects read back into rows. The export tests compare exact bytes, in memory or in a
 * temporary folder, while the parsing tests feed strings through a table of cases. The import
 * tests go further and load files into an editor, so they also cover number clean-up, skipped
 * title lines and refusals. A refusal must leave the editor untouched, which is why those tests
 * fill it first and compare it afterwards. The last tests join the two directions and show what
 * survives an export followed by an import.
 */
#include "lists/ListFile.h"

#include "base/Windows1251.h"
#include "support/Escaped.h"
#include "support/GridBuilder.h"
#include "support/ScriptedOperator.h"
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

// Writes to memory, so the tests can compare the precise bytes without a file in between.
std::string Exported(const NumberGrid& grid) {
    std::ostringstream out;
    WriteListFile(grid, out);
    return out.str();
}

// The stream is a temporary that closes at the end of the statement, so the bytes are on disk
// before the caller opens the file. Binary mode keeps CR and LF as given, which the line-end cases
// depend on.
void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, so a comparison with expected content
// still fails rather than passing by accident.
std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ListFileExportTest, EveryFieldEndsWithSemicolonAndOnlyLinesBetweenBreak) {
    // The line break stands between rows, so the last row ends in ";" alone. The empty middle cell
    // of the second row still gets its own semicolon, which gives "+7902;;d;".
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
    // A blank grid is reported by the false result, not by an exception, and not even an empty
    // file may appear.
    EXPECT_FALSE(ExportListFile(NumberGrid{}, dir / "out.csv"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.csv"));
}

TEST(ListFileExportTest, ReplacesTheFileAndLeavesNoTemporaryBehind) {
    test::TempDir dir;
    // The old content is 26 bytes and the new one 4, so writing over it without cutting the rest
    // would leave a visible tail.
    WriteBytes(dir / "out.csv", "old content that is longer");
    EXPECT_TRUE(ExportListFile(MakeGrid({{"1", "x"}}), dir / "out.csv"));
    EXPECT_EQ(ReadBytes(dir / "out.csv"), "1;x;");
    // Counts the folder's entries: a leftover working file under any name would make it 2.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()),
        1);
}

TEST(ListFileExportTest, AnExistingFileKeepsItsPermissionsAndALinkStaysALink) {
    namespace fs = std::filesystem;
    test::TempDir dir;
    fs::create_directories(dir / "shared");
    WriteBytes(dir / "shared" / "list.csv", "old");
    // Group write is missing from the mode a new file gets under the common umask 022, so a
    // replacement created with default permissions would show up in the comparison below.
    const fs::perms mode =
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write;
    fs::permissions(dir / "shared" / "list.csv", mode);
    // The link and its target sit in different folders, so the test can tell writing through the
    // link from replacing the link itself.
    fs::create_symlink(dir / "shared" / "list.csv", dir / "list.csv");

    ASSERT_TRUE(ExportListFile(MakeGrid({{"1", "x"}}), dir / "list.csv"));

    // is_symlink looks at the link itself and does not follow it, so it turns false as soon as a
    // plain file takes the link's place.
    EXPECT_TRUE(fs::is_symlink(dir / "list.csv")) << "the link was replaced by a file";
    EXPECT_EQ(ReadBytes(dir / "shared" / "list.csv"), "1;x;");
    EXPECT_EQ(fs::status(dir / "shared" / "list.csv").permissions(), mode);
    // Looks in the target's folder, where a working file made beside the real file would be left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "shared"), fs::directory_iterator()), 1);
}

TEST(ListFileExportTest, AFolderThatDoesNotExistIsAnError) {
    test::TempDir dir;
    // The folder is not created on demand; the failure reaches the caller as an exception, unlike
    // the false result for a blank grid.
    EXPECT_THROW(ExportListFile(MakeGrid({{"1"}}), dir / "missing" / "out.csv"), std::system_error);
}

// One input text with its expected result. Rows are expected at full width: each has fieldCount
// fields, with empty strings filling the short ones. The name becomes part of the test's name, so
// it must be unique and made of letters, digits or underscores.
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

// A closing separator adds no field, so "1;a;b;" and "1;a;b" both give three, and ";;" gives two.
// CR LF, LF and a lone CR each end a line, so "\r\r" holds an empty row. The separator is chosen
// once for the whole text from what stands outside quotes: a semicolon or a tab is preferred to a
// comma, so "2,3;x" splits into "2,3" and "x". The choice looks at ten lines, which leaves "2,x"
// on the eleventh as one field. Without any rows the width is 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseListFileTest,
    ::testing::Values(
        ParseCase{"Exported", "1;a;b;\r\n2;c;d;", 3, {{"1", "a", "b"}, {"2", "c", "d"}}},
        ParseCase{"NoClosingSemicolon", "1;a;b\r\n2;c;d", 3, {{"1", "a", "b"}, {"2", "c", "d"}}},
        ParseCase{"WidestLineSetsTheColumns",
                  "1;a;b\n2;c;d;e;f",
                  5,
                  {{"1", "a", "b", "", ""}, {"2", "c", "d", "e", "f"}}},
        ParseCase{"ShorterLineFilledEmpty", "1;a;b;\n2", 3, {{"1", "a", "b"}, {"2", "", ""}}},
        ParseCase{"TwoSemicolonsAreTwoEmptyFields", ";;\n1;2", 2, {{"", ""}, {"1", "2"}}},
        ParseCase{"EmptyLineInTheMiddle", "1;\n\n2;", 1, {{"1"}, {""}, {"2"}}},
        ParseCase{"FinalLineBreakAddsNoRow", "1;\r\n2;\r\n", 1, {{"1"}, {"2"}}},
        ParseCase{"FinalEmptyLineIsARow", "1;\r\n2;\r\n\r\n", 1, {{"1"}, {"2"}, {""}}},
        ParseCase{"LoneCarriageReturnEndsALine", "1;a\rb;\n", 2, {{"1", "a"}, {"b", ""}}},
        ParseCase{
            "CarriageReturnsOnly", "1;x\r2;y\r\r3;z\r", 2, {{"1", "x"}, {"2", "y"}, {"", ""}, {"3", "z"}}},
        ParseCase{"MixedLineEnds", "1;x\r\n2;y\n3;z\r4", 2, {{"1", "x"}, {"2", "y"}, {"3", "z"}, {"4", ""}}},
        ParseCase{"LineFeedOnlyEndsLines", "1;x\n2;y", 2, {{"1", "x"}, {"2", "y"}}},
        ParseCase{"EndOfFileMarkAfterTheLastLine", "1;\r\n2;\r\n\x1A", 1, {{"1"}, {"2"}}},
        ParseCase{"EndOfFileMarkEndingTheLastLine", "1;\n2;\x1A", 1, {{"1"}, {"2"}}},
        ParseCase{"EndOfFileMarksAndLineBreaks", "1;\n2;\r\n\x1A\x1A\r\n", 1, {{"1"}, {"2"}}},
        // What spreadsheets write: quoted fields (RFC 4180), "," or tab between fields, a byte-order mark.
        ParseCase{"QuotedFieldsHoldSeparatorsAndQuotes",
                  "\"1\";\"a;b\";\"say \"\"hi\"\"\"",
                  3,
                  {{"1", "a;b", "say \"hi\""}}},
        ParseCase{"QuotedFieldHoldsLineBreaks",
                  "1;\"two\r\nlines\nhere\";x\r\n2;y",
                  3,
                  {{"1", "two\r\nlines\nhere", "x"}, {"2", "y", ""}}},
        ParseCase{"EmptyQuotedFields", "\"\";\"\"\n1;\"\"", 2, {{"", ""}, {"1", ""}}},
        ParseCase{"QuoteInsideAFieldIsOrdinary", "1;ab\"c\";d", 3, {{"1", "ab\"c\"", "d"}}},
        ParseCase{
            "OpeningQuoteThatNothingClosesIsOrdinary", "1;\"a;b\n2", 3, {{"1", "\"a", "b"}, {"2", "", ""}}},
        ParseCase{"TextAfterTheClosingQuoteIsKept", "1;\"a\"b;c", 3, {{"1", "ab", "c"}}},
        ParseCase{"CommaSeparated", "1,a,b\r\n2,c,", 3, {{"1", "a", "b"}, {"2", "c", ""}}},
        ParseCase{"TabSeparated", "1\ta\r\n2\tb\t\r\n", 2, {{"1", "a"}, {"2", "b"}}},
        ParseCase{
            "SemicolonWinsOverComma", "1;Иванов, Иван\r\n2,3;x", 2, {{"1", "Иванов, Иван"}, {"2,3", "x"}}},
        ParseCase{"TabWinsOverComma", "1\tИванов, Иван", 2, {{"1", "Иванов, Иван"}}},
        ParseCase{"SeparatorAfterADoubledQuoteIsStillInside",
                  "\"say \"\"hi\"\"; ok\",1",
                  2,
                  {{"say \"hi\"; ok", "1"}}},
        ParseCase{"SeparatorInsideQuotesIsNotCounted", "\"7;916\",1", 2, {{"7;916", "1"}}},
        ParseCase{"SeparatorOnALaterLine", "1\n2\n3,x", 2, {{"1", ""}, {"2", ""}, {"3", "x"}}},
        ParseCase{"SeparatorBeyondTheTenthLineIsNotSeen",
                  "1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n2,x",
                  1,
                  {{"1"}, {"1"}, {"1"}, {"1"}, {"1"}, {"1"}, {"1"}, {"1"}, {"1"}, {"1"}, {"2,x"}}},
        ParseCase{"ByteOrderMark", "\xEF\xBB\xBF\"1\",a", 2, {{"1", "a"}}}, ParseCase{"EmptyFile", "", 0, {}},
        ParseCase{"EmptyFirstLine", "\r\n1;2;", 2, {{"", ""}, {"1", "2"}}},
        ParseCase{"OnlyTheMark", "\x1A", 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The test framework builds a new fixture for each test, so each starts with its own folder and a
// default editor.
class ListFileImportTest : public ::testing::Test {
protected:
    // Overwrites the same file on each call, so a test may import several times and see each
    // result replace the one before. The import's result is dropped here; tests that need it call
    // ImportListFile themselves.
    void Import(const std::string& bytes) {
        WriteBytes(dir / "in.csv", bytes);
        ImportListFile(dir / "in.csv", editor);
    }
    test::TempDir dir;
    ListEditor editor;
};

TEST_F(ListFileImportTest, ReplacesTheGridKeepsTextAndName) {
    // The old grid has more rows and more columns than the imported one, so anything left over
    // from it would be seen.
    editor.grid = MakeGrid({{"9", "old", "old", "old"}, {"8"}, {"7"}});
    editor.text = "template";
    editor.currentName = "Name";
    Import("1;a\r\n2;b");
    EXPECT_FALSE(editor.grid.IsBlank());
    // The column count is one more than the fields: the number stands in column 1 and the first
    // value in column 2, so two fields give 3.
    EXPECT_EQ(editor.grid.ColCount(), 3);
    EXPECT_EQ(RowsOf(editor.grid), (Rows{{"1", "a"}, {"2", "b"}}));
    EXPECT_EQ(editor.text, "template");
    EXPECT_EQ(editor.currentName, "Name");
}

TEST_F(ListFileImportTest, AnEmptyFirstLineIsAnEmptyRow) {
    // The empty first line is kept as a row and filled to the width of the second line; it is not
    // taken for column titles.
    Import("\r\n1;2");
    EXPECT_EQ(RowsOf(editor.grid), (Rows{{"", ""}, {"1", "2"}}));
}

TEST_F(ListFileImportTest, BlanksAroundNumbersAreDroppedAndOtherFieldsKept) {
    // Spaces and tabs are dropped around the first field alone, so "  Иван " keeps its blanks. The
    // second number also changes its leading 8 to 7 under the editor's default options, while
    // "7--" loses nothing but the blanks.
    Import(" +79001234567 ;  Иван ;\r\n\t89001234567\t; x\r\n 7-- ;y");
    EXPECT_EQ(RowsOf(editor.grid), (Rows{{"+79001234567", "  Иван "}, {"79001234567", " x"}, {"7--", "y"}}));
}

TEST_F(ListFileImportTest, AWideLineAmongShortOnesPadsTheRest) {
    std::string bytes = "1;a\r\n2";
    // The number "2" and the 254 values v0 to v253 make 255 fields, the most a line may have. This
    // line stands between two short ones, so both an earlier and a later row must be widened.
    for (int field = 0; field < 254; ++field)
        bytes += ";v" + std::to_string(field);
    bytes += "\r\n3";
    Import(bytes);
    // 255 fields plus the column before the number make 256. These two checks stop the test on
    // failure, so the cells below are read only from a grid of the expected size.
    ASSERT_EQ(editor.grid.ColCount(), 256);
    ASSERT_EQ(editor.grid.DataRowCount(), 3);
    EXPECT_EQ(editor.grid.Cell(2, 1), "a");
    EXPECT_EQ(editor.grid.Cell(255, 1), "");
    // v0 stands in column 2, so v253 stands in column 255, the last one.
    EXPECT_EQ(editor.grid.Cell(255, 2), "v253");
    EXPECT_EQ(editor.grid.Cell(2, 3), "");
}

// Lines "79000000001;" ... for the numbers first..last, each ended by CR LF.
std::string NumberLines(int first, int last) {
    std::string text;
    for (int i = first; i <= last; ++i) {
        const std::string digits = std::to_string(i);
        // Pads the counter to seven digits: 1 gives "7900" + "000000" + "1", an eleven-digit
        // number. The counter must not exceed seven digits, as the number of zeros is an unsigned
        // subtraction.
        text += "7900" + std::string(7 - digits.size(), '0') + digits + ";\r\n";
    }
    return text;
}

struct RefusedFile {
    const char* name;
    std::string bytes;
    std::string message; // after the file's quoted path, or the whole message when it names a line
};

// Names the case in test listings.
void PrintTo(const RefusedFile& c, std::ostream* os) {
    *os << c.name;
}

// The parameter interface is added separately because the shared fixture has no parameter of its
// own. This lets plain and table-driven tests use the same Import folder and editor.
class ListFileRefusalTest : public ListFileImportTest, public ::testing::WithParamInterface<RefusedFile> {};

// A refused file leaves the list being edited as it was: grid, text and name.
TEST_P(ListFileRefusalTest, RefusesWithOneLineAndChangesNothing) {
    // Grid, text and name all get values no case contains, so a partial import would be visible in
    // the checks at the end.
    editor.grid = MakeGrid({{"9", "old"}});
    editor.text = "template";
    editor.currentName = "Name";
    WriteBytes(dir / "in.csv", GetParam().bytes);
    // Catching by hand, rather than with EXPECT_THROW, gives access to the message. ADD_FAILURE
    // does not end the test, so the state checks below run even if the file was imported, and an
    // exception of another type fails the test by escaping.
    try {
        ImportListFile(dir / "in.csv", editor);
        ADD_FAILURE() << "imported";
    } catch (const ListFileError& refused) {
        // A message about one line names the line; the others name the file.
        const std::string expected = GetParam().message.find("№") != std::string::npos
                                         ? GetParam().message
                                         : "Файл \"" + (dir / "in.csv").string() + "\" " + GetParam().message;
        EXPECT_EQ(refused.what(), expected);
    }
    EXPECT_EQ(RowsOf(editor.grid), (Rows{{"9", "old"}}));
    EXPECT_EQ(editor.text, "template");
    EXPECT_EQ(editor.currentName, "Name");
}

// Repeats a piece of several characters, which the string constructor with a count cannot do for
// more than one character.
std::string Repeated(const std::string& piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// The sizes sit just past a limit or on a chosen side of it. "2;" plus the limit less one is one
// byte too long, and 255 separators followed by "x" make 256 fields. The unclosed quote spans 70
// lines of 1002 bytes, 70140 in all, so the quote is blamed. In the last case the quoted cell has
// 60120 bytes and does close within 64 KB; the ten fields of 1001 bytes after it push the record
// over, so the length is blamed. Line numbers in the messages count from 1 and include empty
// lines.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListFileRefusalTest,
    ::testing::Values(RefusedFile{"Empty", "", "не содержит номеров."},
                      RefusedFile{"OnlyLineBreaks", "\r\n\r\n\n\r", "не содержит номеров."},
                      RefusedFile{"OnlyBlankNumbers", " ;a;\r\n\t;b;", "не содержит номеров."},
                      RefusedFile{"OnlyTheEndMark", "\x1A\r\n", "не содержит номеров."},
                      // Old DOS files joined together: what follows the mark is not left out.
                      RefusedFile{"EndMarkFirst",
                                  "\x1A"
                                  "1;2",
                                  "В строке №1 файла стоит знак конца файла (Ctrl+Z), а после него есть "
                                  "данные."},
                      RefusedFile{"EndMarkAfterRow500", NumberLines(1, 500) + "\x1A" + NumberLines(501, 1001),
                                  "В строке №501 файла стоит знак конца файла (Ctrl+Z), а после него есть "
                                  "данные."},
                      RefusedFile{"EndMarkInsideALine", "1;a\n2;b\x1A;c\r\n3;d",
                                  "В строке №2 файла стоит знак конца файла (Ctrl+Z), а после него есть "
                                  "данные."},
                      RefusedFile{"EndMarkBeforeBlanks", "1;a\r\n\x1A \r\n",
                                  "В строке №2 файла стоит знак конца файла (Ctrl+Z), а после него есть "
                                  "данные."},
                      RefusedFile{"LineOverTheLimit", "1;a\r\n2;" + std::string(kMaxListLineBytes - 1, 'x'),
                                  "Строка №2 файла длиннее 64 КБ."},
                      RefusedFile{"TooManyFields", "1;a\n\n3" + Repeated(";", 255) + "x",
                                  "В строке №3 файла больше 255 полей."},
                      RefusedFile{"TooManyCommaFields", "1,a\n\n3" + Repeated(",", 255) + "x",
                                  "В строке №3 файла больше 255 полей."},
                      RefusedFile{"OnlyAHeaderLine", "Телефон;Имя\r\n", "не содержит номеров."},
                      // A quote opened on line 2 and closed only far below: one cell of over 64 KB.
                      RefusedFile{"QuoteNotClosedWithinTheLimit",
                                  "1;a\r\n2;\"" + Repeated(std::string(1000, 'x') + "\r\n", 70) + "\";b\r\n",
                                  "В строке №2 файла не закрыта кавычка."},
                      RefusedFile{"RecordOverTheLimit",
                                  "1;a\r\n2;\"" + Repeated(std::string(1000, 'x') + "\r\n", 60) + "\";" +
                                      Repeated(std::string(1000, 'y') + ";", 10),
                                  "Строка №2 файла длиннее 64 КБ."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListFileImportTest, TheLimitsThemselvesAreAccepted) {
    // Both lines sit exactly on a limit. "1;" plus the limit less two fills the allowed bytes, and
    // "2" with 255 semicolons has 255 fields, since the last semicolon closes a field without
    // starting another.
    Import("1;" + std::string(kMaxListLineBytes - 2, 'x') + "\n2" + Repeated(";", 255));
    EXPECT_EQ(editor.grid.ColCount(), 256);
    EXPECT_EQ(editor.grid.Cell(2, 1).size(), kMaxListLineBytes - 2);
}

TEST_F(ListFileImportTest, OnlyARegularFileIsRead) {
    editor.grid = MakeGrid({{"9"}});
    // A device and a folder both exist, so they are refused as unsuitable with ListFileError, not
    // with the std::system_error expected for a missing file.
    for (const std::filesystem::path& path : {std::filesystem::path("/dev/null"), dir.Path()}) {
        EXPECT_THROW(ImportListFile(path, editor), ListFileError) << path;
        EXPECT_EQ(RowsOf(editor.grid), (Rows{{"9"}}));
    }
}

TEST_F(ListFileImportTest, AFileOverSixtyFourMegabytesIsRefusedUnread) {
    {
        // The inner block closes the stream before the resize, so its buffered bytes are already
        // in the file and are not written later.
        std::ofstream out(dir / "big.csv", std::ios::binary);
        out << "1;a\r\n";
    }
    // One byte over the limit is enough for the refusal.
    std::filesystem::resize_file(dir / "big.csv", kMaxListFileBytes + 1); // sparse: nothing to read
    try {
        ImportListFile(dir / "big.csv", editor);
        ADD_FAILURE() << "imported";
    } catch (const ListFileError& refused) {
        EXPECT_EQ(std::string(refused.what()), "Файл \"" + (dir / "big.csv").string() + "\" больше 64 МБ.");
    }
}

TEST_F(ListFileImportTest, ReadsWindows1251AndUtf8WithOrWithoutMark) {
    // The same text in three encodings must give the same row. The Windows-1251 bytes are not
    // valid UTF-8, since \xC8 has to be followed by a byte from \x80 to \xBF and \xE2 is not one.
    // The literals are split so that the hex escapes do not swallow the "1" that follows.
    for (const std::string& bytes : {std::string("1;\xC8\xE2\xE0\xED;\xB9"
                                                 "1"),
                                     std::string("1;Иван;№1"),
                                     std::string("\xEF\xBB\xBF"
                                                 "1;Иван;№1")}) {
        Import(bytes);
        EXPECT_EQ(RowsOf(editor.grid), (Rows{{"1", "Иван", "№1"}}));
    }
}

// The mark a DOS editor put after the last line is left out, whatever the encoding.
TEST_F(ListFileImportTest, AnEndMarkAfterTheLastLineIsIgnored) {
    Import(NumberLines(1, 1001) + "\x1A");
    ASSERT_EQ(editor.grid.DataRowCount(), 1001);
    EXPECT_EQ(editor.grid.Cell(NumberGrid::kNumberColumn, 1001), "79000001001");
    Import("1;\xC8\xE2\xE0\xED\r\n\x1A");
    EXPECT_EQ(RowsOf(editor.grid), (Rows{{"1", "Иван"}}));
}

TEST_F(ListFileImportTest, AMissingFileIsAnErrorAndChangesNothing) {
    editor.grid = MakeGrid({{"9"}});
    // A file that cannot be opened is a system error, apart from the refusals of a file's content,
    // so callers have to expect both types.
    EXPECT_THROW(ImportListFile(dir / "missing.csv", editor), std::system_error);
    EXPECT_EQ(RowsOf(editor.grid), (Rows{{"9"}}));
}

// One file and the rows it must become. trunkEightIsRussian is the editor's setting for numbers
// that begin with 8, and headerSkipped also decides whether the result carries a message.
struct ImportCase {
    const char* name;
    std::string bytes;
    bool trunkEightIsRussian;
    Rows rows;
    bool headerSkipped;
};

// Names the case in test listings.
void PrintTo(const ImportCase& c, std::ostream* os) {
    *os << c.name;
}

class ListFileImportTableTest : public ListFileImportTest,
                                public ::testing::WithParamInterface<ImportCase> {};

TEST_P(ListFileImportTableTest, ReadsWhatSpreadsheetsWrite) {
    // Must be set before the import, because numbers are rewritten while the file is read in and
    // the grid already holds their final form.
    editor.numberOptions.trunkEightIsRussian = GetParam().trunkEightIsRussian;
    WriteBytes(dir / "in.csv", GetParam().bytes);
    const ListImportResult result = ImportListFile(dir / "in.csv", editor);
    EXPECT_EQ(RowsOf(editor.grid), GetParam().rows);
    EXPECT_EQ(result.headerSkipped, GetParam().headerSkipped);
    // A skipped title line is reported by exactly one message; otherwise the list of messages must
    // be empty.
    EXPECT_EQ(result.messages, GetParam().headerSkipped ? std::vector<std::string>{kHeaderSkippedText}
                                                        : std::vector<std::string>{});
}

// Well-formed numbers lose their spaces, brackets, dashes and dots but keep a leading plus. With
// the option on, an eleven-digit number then has its first 8 replaced by 7: "8 916 765-43-21"
// becomes 89167654321 and then 79167654321, and "+8 916 123 45 67" becomes "+79161234567". Ten or
// twelve digits are left as they are. A title line is judged by its first field, so "N1" further
// on does not make it a row, and its four fields do not widen the two-field list below it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListFileImportTableTest,
    ::testing::Values(
        // Excel's "CSV UTF-8": a mark, column titles, "," and quotes where a field needs them.
        ImportCase{"ExcelUtf8",
                   "\xEF\xBB\xBFТелефон,Имя,Сумма\r\n\"+7 (916) 123-45-67\",\"Иванов, Иван\",\"1 000\"\r\n"
                   "8 916 765-43-21,Петров,5\r\n",
                   true,
                   {{"+79161234567", "Иванов, Иван", "1 000"}, {"79167654321", "Петров", "5"}},
                   true},
        ImportCase{"ExcelUtf8TrunkEightOff",
                   "\xEF\xBB\xBFТелефон,Имя\r\n8 916 765-43-21,Петров\r\n",
                   false,
                   {{"89167654321", "Петров"}},
                   true},
        // Russian Excel's "CSV (разделители - точки с запятой)": Windows-1251 and ";".
        ImportCase{"ExcelWindows1251",
                   "\xCD\xEE\xEC\xE5\xF0;\xD4\xC8\xCE\r\n8(916)1234567;\xC8\xE2\xE0\xED\r\n",
                   true,
                   {{"79161234567", "Иван"}},
                   true},
        ImportCase{"TabsFromTheClipboard",
                   "Phone\tName\n+7 916 123.45.67\tAnna\n",
                   true,
                   {{"+79161234567", "Anna"}},
                   true},
        ImportCase{"QuotedLineBreakAndQuotes",
                   "79161234567,\"ООО \"\"Ромашка\"\"\",\"ул. Ленина,\n д. 1\"\r\n79161234568,x,y",
                   true,
                   {{"79161234567", "ООО \"Ромашка\"", "ул. Ленина,\n д. 1"}, {"79161234568", "x", "y"}},
                   false},
        ImportCase{"PlusEightIsRussianToo", "+8 916 123 45 67;a", true, {{"+79161234567", "a"}}, false},
        ImportCase{"OnlyElevenDigitsLoseTheEight",
                   "8916123456;a\r\n891612345678;b\r\n8123;c",
                   true,
                   {{"8916123456", "a"}, {"891612345678", "b"}, {"8123", "c"}},
                   false},
        // Refused numbers stay as written (without the blanks around them) for the check to name.
        ImportCase{"RefusedNumbersStayAsWritten",
                   "89161234567;a\r\n 7--916 ;b\r\n$1F;c\r\n123456789012345678901;d\r\n(916;e\r\n-5;f",
                   true,
                   {{"79161234567", "a"},
                    {"7--916", "b"},
                    {"$1F", "c"},
                    {"123456789012345678901", "d"},
                    {"(916", "e"},
                    {"-5", "f"}},
                   false},
        // Only the first line can be titles, and only when it names no number at all.
        ImportCase{"LaterLineWithoutANumberIsARow",
                   "79161234567;a\r\nТелефон;b",
                   true,
                   {{"79161234567", "a"}, {"Телефон", "b"}},
                   false},
        ImportCase{"EmptyFirstNumberIsNoHeader",
                   ";a\r\n79161234567;b",
                   true,
                   {{"", "a"}, {"79161234567", "b"}},
                   false},
        ImportCase{"HeaderIsNotCountedInTheWidth",
                   "Номер;N1;N2;N3\r\n79161234567;a",
                   true,
                   {{"79161234567", "a"}},
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

// The importing editor's numbers pass its check after the import; one refused number is named by row.
TEST_F(ListFileImportTest, ImportedListPassesTheCheckUnlessANumberIsRefused) {
    editor.text = "Привет";
    Import("Телефон,Имя\r\n+7 (916) 123-45-67,a\r\n8 916 123 45 68,b");
    test::ScriptedOperator op;
    EXPECT_TRUE(editor.CheckList(op));
    Import("Телефон,Имя\r\n+7 (916) 123-45-67,a\r\n8 916 123 45 68-,b");
    EXPECT_FALSE(editor.CheckList(op));
    // One message after two checks also proves that the first check, on the accepted list, showed
    // none.
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text, "В строке №2 содержится неправильный номер!");
}

TEST_F(ListFileImportTest, RoundTripGivesTheSameGrid) {
    // The numbers are already in the form the import produces and the text exists in Windows-1251,
    // so nothing is rewritten on the way. The empty last cell survives because it is written with
    // its own semicolon: "+79001234567;Иван;;" reads back as three fields.
    const NumberGrid original = MakeGrid({{"+79001234567", "Иван", ""}, {"+79007654321", "", "100"}});
    ASSERT_TRUE(ExportListFile(original, dir / "round.csv"));
    ImportListFile(dir / "round.csv", editor);
    EXPECT_EQ(RowsOf(editor.grid), RowsOf(original));
}

TEST_F(ListFileImportTest, ACellWithASemicolonComesBackSplit) {
    // The export does not quote cells, so the row is written as "1;a;b;c;" and nothing in the file
    // marks "a;b" as one cell. The import therefore finds four fields where the grid had three.
    ASSERT_TRUE(ExportListFile(MakeGrid({{"1", "a;b", "c"}}), dir / "split.csv"));
    ImportListFile(dir / "split.csv", editor);
    EXPECT_EQ(RowsOf(editor.grid), (Rows{{"1", "a", "b", "c"}}));
}

} // namespace
} // namespace vexlor
