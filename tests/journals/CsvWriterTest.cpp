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

TEST(Cp1251EncoderTest, CyrillicAndUnmappable) {
    Cp1251Encoder encoder;
    EXPECT_EQ(encoder.Encode("Aя Ё№"), "A\xFF \xA8\xB9");
    EXPECT_EQ(encoder.Encode("x\xE2\x82\xACy"), "x\x88y"); // the euro sign exists in Windows-1251
    EXPECT_EQ(encoder.Encode("a\xE4\xB8\xAD"
                             "b"),
              "a?b"); // a Chinese character does not
    EXPECT_EQ(encoder.Encode("a\xFF"
                             "b"),
              "a?b");                               // not UTF-8 at all
    EXPECT_EQ(encoder.Encode("tail\xD0"), "tail?"); // cut in the middle of a character
    EXPECT_EQ(encoder.Encode("😀я"), "?\xFF");
    EXPECT_EQ(encoder.Encode("\xE0\x90\x90!"), "?!"); // an overlong form of "А"
    EXPECT_EQ(encoder.Encode("\xED\xA0\x80"), "?");   // a surrogate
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

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() /
                ("vexlor-csv-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::size_t FileCount() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(m_dir), {}));
    }

    std::filesystem::path m_dir;
};

TEST_F(AtomicFileTest, ReplacesTheFileWhole) {
    const auto path = m_dir / "out.csv";
    std::ofstream(path) << "old";
    WriteFileAtomically(path, [](std::ostream& out) { out << "new\r\n"; });
    EXPECT_EQ(Read(path), "new\r\n");
    EXPECT_EQ(FileCount(), 1u);
}

TEST_F(AtomicFileTest, FailureKeepsTheOldFileAndLeavesNoTemporary) {
    const auto path = m_dir / "out.csv";
    std::ofstream(path) << "old";
    EXPECT_THROW(WriteFileAtomically(path,
                                     [](std::ostream& out) {
                                         out << "half";
                                         throw std::runtime_error("disk full");
                                     }),
                 std::runtime_error);
    EXPECT_EQ(Read(path), "old");
    EXPECT_EQ(FileCount(), 1u);
}

TEST_F(AtomicFileTest, MissingFolderIsAnError) {
    EXPECT_THROW(WriteFileAtomically(m_dir / "no" / "out.csv", [](std::ostream& out) { out << "x"; }),
                 std::runtime_error);
}

} // namespace
} // namespace vexlor
