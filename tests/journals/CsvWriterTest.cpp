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

TEST(CsvWriterTest, RawHeaderFieldsAndLineEnds) {
    std::ostringstream out;
    {
        CsvWriter writer(out);
        writer.WriteRawLine("Номер;Текст СМС");
        writer.WriteFields({"79161234567", "Привет; мир"});
        writer.WriteFields({"", "x"});
    }
    EXPECT_EQ(out.str(), "\xCD\xEE\xEC\xE5\xF0;\xD2\xE5\xEA\xF1\xF2 \xD1\xCC\xD1\r\n"
                         "79161234567;\"\xCF\xF0\xE8\xE2\xE5\xF2; \xEC\xE8\xF0\"\r\n"
                         ";x\r\n");
}

} // namespace
} // namespace vexlor
