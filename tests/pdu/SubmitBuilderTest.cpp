#include "pdu/SubmitBuilder.h"

#include <gtest/gtest.h>

namespace vexlor {
namespace {

struct ShortCase {
    std::string number;
    std::string text;
    bool is7bit;
    bool report;
    std::string pdu;
    int cmgsLength;
};

TEST(ShortSMSTextToPDU, BuildsTheWorkedExamplesByteForByte) {
    const std::vector<ShortCase> cases = {
        {"12345", "abc", true, false, "00010005912143F500000361F118", 13},
        {"12345", "abc", true, true, "00210005912143F500000361F118", 13},
        {"12345", "\xD0\x9F", false, false, "00010005912143F5000802041F", 12},
        // an even count of digits has no filler
        {"79161234567", "abc", true, false, "0001000B919761214365F700000361F118", 16},
        {"791612345678", "abc", true, false, "0001000C9197612143658700000361F118", 16},
        // an escaped character counts two septets in TP-UDL
        {"12345", "a[", true, false, "00010005912143F5000003E10D0F", 13},
        {"12345", "", true, false, "00010005912143F5000000", 10},
        // a character beyond the 16-bit plane takes two UTF-16 units
        {"12345", "\xF0\x9F\x98\x80", false, true, "00210005912143F5000804D83DDE00", 14},
    };
    for (const auto& c : cases) {
        const std::string pdu = ShortSMSTextToPDU(c.number, c.text, c.is7bit, c.report);
        EXPECT_EQ(pdu, c.pdu) << c.text;
        EXPECT_EQ(CmgsLength(pdu), c.cmgsLength) << c.text;
    }
}

struct LongCase {
    std::string text;
    int partIndex;
    bool is7bit;
    std::uint16_t reference;
    int partCount;
    bool report;
    std::string pdu;
};

TEST(LongSMSTextToPDU, BuildsTheWorkedExamplesByteForByte) {
    const std::vector<LongCase> cases = {
        {"abc", 0, true, 0x1234, 2, false, "00410005912143F500000B0608041234020161F118"},
        {"\xD0\x9F", 1, false, 0x5A, 3, true, "00610105912143F50008080500035A0302041F"},
        // TP-MR is the part index, the header's part number the index + 1
        {"abc", 9, true, 0xFFFF, 12, true, "00610905912143F500000B060804FFFF0C0A61F118"},
        // UCS2 parts carry an 8-bit reference
        {"\xD0\x9F", 0, false, 0x00FF, 2, false, "00410005912143F5000808050003FF0201041F"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            LongSMSTextToPDU("12345", c.text, c.partIndex, c.is7bit, c.reference, c.partCount, c.report),
            c.pdu)
            << c.text << " part " << c.partIndex;
}

} // namespace
} // namespace vexlor
