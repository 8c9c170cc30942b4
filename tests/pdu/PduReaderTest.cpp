/*
 * Checks the low-level steps of reading a PDU: cleaning up the hex text, taking octets from it one
 * by one, and turning swapped address digits into a number.
 */
#include "pdu/PduReader.h"

#include <gtest/gtest.h>

namespace vexlor {
namespace {

// Plain range checks leave bytes above 0x7F alone in any locale, which std::toupper does not
// promise.
std::string UpperAsciiOnly(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

TEST(NormalisePdu, UpperCasesOnlyAsciiLettersWhereverTheyStand) {
    // Every byte value at every position of a word and of the tail after the last whole word.
    for (int byte = 0x21; byte < 0x100; ++byte) {
        // 0x7F is trimmed at either end of the text, as are the values below 0x21, so a pure
        // upper-casing comparison would not hold for it.
        if (byte == 0x7F)
            continue;
        for (std::size_t position = 0; position < 11; ++position) {
            std::string text = "0a1b2c3d4e5";
            text[position] = static_cast<char>(byte);
            EXPECT_EQ(NormalisePdu(text), UpperAsciiOnly(text)) << byte << " at " << position;
        }
    }
}

struct NormaliseCase {
    std::string input;
    std::string output;
};

TEST(NormalisePdu, TrimsBothEndsAndRemovesLineBreakPairs) {
    const std::vector<NormaliseCase> cases = {
        {"", ""},
        {" \t\r\n", ""},
        {"\r\n07ab\r\ncd\r\n", "07ABCD"},
        {"07\rAB", "07\rAB"}, // a lone CR stays
        {"07\nAB", "07\nAB"}, // so does a lone LF
        {"07\n\rAB", "07\n\rAB"},
        {"\x01"
         "0a\x7F",
         "0A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalisePdu(c.input), c.output);
}

TEST(OctetReader, NeverReadsPastTheEnd) {
    OctetReader in("0A1");
    std::uint8_t octet = 0;
    ASSERT_TRUE(in.Read(octet));
    EXPECT_EQ(octet, 0x0A);
    EXPECT_FALSE(in.Read(octet)) << "a lone digit is no octet";
    // The failed read consumed nothing, so the lone digit is still there. Take is cut to what
    // remains.
    EXPECT_EQ(in.Take(5), "1");
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(in.Take(1), "");
}

TEST(DecodeAddressDigits, SwapsPairsDropsTheFillerAndMapsExtraDigits) {
    // In "2143F5" the pairs swap to 12, 34 and 5F, and the F is dropped. A to E stand for *, #, a,
    // b and c.
    const std::vector<NormaliseCase> cases = {
        {"2143F5", "12345"}, {"214365", "123456"}, {"", ""}, {"A1B2C3D4E5", "1*2#3a4b5c"}, {"F1", "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeAddressDigits(c.input), c.output) << c.input;
}

} // namespace
} // namespace vexlor
