#include "journals/CsvWriter.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace vexlor {
namespace {

TEST(CsvFieldTest, QuotesOnlyWhenNeeded) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Успех", "Успех"},
        {"", ""},
        {"a;b", "\"a;b\""},
        {"a b", "\"a b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"line1\r\nline2", "\"line1\r\nline2\""},
        {std::string("a\x1f"), "\"a\x1f\""},
        {"a,b'c", "a,b'c"},
    };
    for (const auto& [value, written] : cases)
        EXPECT_EQ(CsvField(value), written) << value;
}

// Senders and received texts come from strangers: whatever a spreadsheet would run as a formula is
// written so that it shows as text.
TEST(CsvFieldTest, AFieldThatLooksLikeAFormulaIsMarkedAsText) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"=1+2", "\"'=1+2\""},
        {"+1+2", "\"'+1+2\""},
        {"-2+3", "\"'-2+3\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"\t=1", "\"'\t=1\""},
        {"\r=1", "\"'\r=1\""},
        {"+", "\"'+\""},
        {"+7916 123", "\"'+7916 123\""},
        {"+7916-123", "\"'+7916-123\""},
        // A phone number stays as it was: "+" and digits only.
        {"+79161234567", "+79161234567"},
        {"+1", "+1"},
        // Only the first character counts.
        {"a=1", "a=1"},
        {"79161234567", "79161234567"},
        {" =1", "\" =1\""},
    };
    for (const auto& [value, written] : cases)
        EXPECT_EQ(CsvField(value), written) << value;
}

TEST(CsvWriterTest, TheExportMarksFormulasInEveryField) {
    std::ostringstream out;
    {
        CsvWriter writer(out, CsvEncoding::Windows1251);
        writer.WriteField("+79161234567");
        writer.WriteField("=cmd|' /C calc'!A0");
        writer.WriteField("-");
        writer.WriteField("Привет");
        writer.EndLine();
    }
    EXPECT_EQ(out.str(), "+79161234567;\"'=cmd|' /C calc'!A0\";\"'-\";\xCF\xF0\xE8\xE2\xE5\xF2\r\n");
}

TEST(CsvWriterTest, RawHeaderFieldsAndLineEnds) {
    std::ostringstream out;
    {
        CsvWriter writer(out, CsvEncoding::Windows1251);
        writer.WriteRawLine("Номер;Текст СМС");
        writer.WriteFields({"79161234567", "Привет; мир"});
        writer.WriteFields({"", "x"});
    }
    EXPECT_EQ(out.str(), "\xCD\xEE\xEC\xE5\xF0;\xD2\xE5\xEA\xF1\xF2 \xD1\xCC\xD1\r\n"
                         "79161234567;\"\xCF\xF0\xE8\xE2\xE5\xF2; \xEC\xE8\xF0\"\r\n"
                         ";x\r\n");
}

// Phone numbers and IMEIs stay text in a spreadsheet: no 3.5E+14, no lost "+" or leading zeros.
TEST(CsvFieldTest, DigitsAreKeptAsTextThroughAFormula) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"+79161234567", "\"=\"\"+79161234567\"\"\""},
        {"351234567890123", "\"=\"\"351234567890123\"\"\""},
        {"0079161234567", "\"=\"\"0079161234567\"\"\""},
        {"7", "\"=\"\"7\"\"\""},
        // Anything else is an ordinary field, formula guard included.
        {"", ""},
        {"+", "\"'+\""},
        {"MTS", "MTS"},
        {"+7916 123", "\"'+7916 123\""},
        {"=1+2", "\"'=1+2\""},
        {"12a", "12a"},
    };
    for (const auto& [value, written] : cases)
        EXPECT_EQ(CsvTextNumberField(value), written) << value;
}

TEST(CsvWriterTest, Utf8FileStartsWithAByteOrderMarkAndKeepsEveryCharacter) {
    std::ostringstream out;
    CsvWriter writer(out, CsvEncoding::Utf8);
    writer.WriteRawLine("Номер;Текст СМС");
    writer.WriteTextNumber("+79161234567");
    writer.WriteField("Привет 😀");
    writer.EndLine();
    writer.Finish();
    EXPECT_EQ(out.str(), "\xEF\xBB\xBFНомер;Текст СМС\r\n\"=\"\"+79161234567\"\"\";\"Привет 😀\"\r\n");
    EXPECT_EQ(writer.ReplacedCharacters(), 0u);
}

// What the code page lacks becomes "?" and is counted, header and fields alike; a character outside the
// Basic Multilingual Plane counts once.
TEST(CsvWriterTest, Windows1251CountsTheCharactersItCannotHold) {
    std::ostringstream out;
    CsvWriter writer(out, CsvEncoding::Windows1251);
    writer.WriteRawLine("Текст ✓");
    writer.WriteFields({"Да 😀😀", "№ ∞", "€"});
    writer.Finish();
    EXPECT_EQ(out.str(), "\xD2\xE5\xEA\xF1\xF2 ?\r\n\"\xC4\xE0 ??\";\"\xB9 ?\";\x88\r\n");
    EXPECT_EQ(writer.ReplacedCharacters(), 4u);
}

} // namespace
} // namespace vexlor
