/*
 * Checks the conversions between text and PDU hex: reading hex digits, deciding whether a text can
 * go as 7-bit and how many septets it takes, packing and unpacking septets, and UCS2 in both
 * directions. Several tests walk a table of inputs and expected values and stream the input of a
 * failed row so that it can be found. Some expected hex comes from the separate bit packer in
 * PduTestSupport, so two implementations have to agree. Decoder rows check the return flag and the
 * text separately, because a failed decode still leaves the characters it could read.
 */
#include "pdu/GsmText.h"

#include "pdu/PduTestSupport.h"

#include <gtest/gtest.h>

namespace vexlor {
namespace {

struct HexCase {
    std::string hex;
    std::uint32_t value;
};

// A character that is no hex digit still takes up a digit place, with value 0: "G1" is 0 * 16 + 1
// = 1 and "1g" is 1 * 16 + 0 = 16.
TEST(HexToInt, ReadsEitherCaseAndCountsOtherCharactersAsZero) {
    const std::vector<HexCase> cases = {
        {"ff", 255},      {"FF", 255}, {"G1", 1},  {"", 0},
        {"041F", 0x041F}, {"zz", 0},   {"1g", 16}, {"ABCDEF01", 0xABCDEF01},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HexToInt(c.hex), c.value) << c.hex;
}

struct LatinCase {
    std::string text;
    bool latin;
    // An escaped character costs two septets, so "a[b]" is 1 + 2 + 1 + 2 = 6. Where latin is false
    // the expected count is one per character, not per byte: the five bytes of "café" give 4.
    std::size_t septets;
};

TEST(IsLatinOnly, HoldsExactlyForTextsTheGsmAlphabetCarries) {
    const std::vector<LatinCase> cases = {
        {"", true, 0},
        {"Hello, world!", true, 13},
        {"@$_%", true, 4},
        {"a[b]", true, 6},
        {"^{}\\[~]|", true, 16},
        {"page\fbreak", true, 11},
        {"line\r\nnext", true, 10},
        {"`", false, 1},
        {"tab\there", false, 8},
        {"\x01", false, 1},
        {"\x7F", false, 1},
        {"caf\xC3\xA9", false, 4},              // "é" is in the alphabet, but only ASCII goes as 7-bit
        {"\xD0\x9F\xD1\x80\xD0\xB8", false, 3}, // "При"
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsLatinOnly(c.text), c.latin) << c.text;
        EXPECT_EQ(Gsm7SeptetCount(c.text), c.septets) << c.text;
    }
}

TEST(IsLatinOnly, AcceptsEveryPrintableAsciiCharacterButTheBacktick) {
    // The loop ends at 0x7E, so a signed char never has to step past its maximum of 0x7F.
    for (char c = ' '; c < 0x7F; ++c)
        EXPECT_EQ(IsLatinOnly(std::string(1, c)), c != '`') << c;
}

struct EncodeCase {
    std::string text;
    std::string hex;
};

TEST(Encode7bit, PacksSeptetsLeastSignificantBitFirst) {
    // "abc" is 0x61, 0x62, 0x63. The first octet is 0x61 plus the low bit of 0x62 (0) on top; the
    // second is 0x62 >> 1 = 0x31 with the low two bits of 0x63 above it, 0xF1; the third is 0x63
    // >> 2 = 0x18.
    const std::vector<EncodeCase> cases = {
        {"abc", "61F118"},
        {"12345678", "31D98C56B3DD70"},
        {"", ""},
        {"@", "00"},
        {"$", "02"},
        {"_", "11"},
        {"%", "25"},
        {"[", "1B1E"},
        {"hello[]", test::PackUserData({}, test::GsmSeptets("hello[]"))},
        {"Price: 5$ ~{x}|", test::PackUserData({}, test::GsmSeptets("Price: 5$ ~{x}|"))},
        {"\xE2\x82\xAC", "3F"}, // "€" is never given to it; it would go as "?"
    };
    for (const auto& c : cases)
        EXPECT_EQ(Encode7bit(c.text), c.hex) << c.text;
}

TEST(Encode7bit, EveryCharacterThatPassesComesBackUnchanged) {
    std::string all;
    for (int c = 0; c < 0x80; ++c)
        if (IsLatinOnly(std::string(1, static_cast<char>(c))))
            all.push_back(static_cast<char>(c));
    ASSERT_EQ(all.size(), 97u); // 94 printable ones without "`", plus LF, CR, FF
    std::string back;
    // The count passed is in septets, not characters: nine of the 97 need an escape, which makes
    // 106.
    ASSERT_TRUE(Decode7bitText(Encode7bit(all), static_cast<unsigned>(Gsm7SeptetCount(all)), back));
    EXPECT_EQ(back, all);
}

struct DecodeCase {
    std::string hex;
    unsigned septets;
    std::string text;
    bool ok;
};

TEST(Decode7bitText, UnpacksTheWholeDefaultAlphabetAndItsExtension) {
    auto packed = [](std::vector<std::uint8_t> septets) { return test::PackUserData({}, septets); };
    const std::vector<DecodeCase> cases = {
        {"61F118", 3, "abc", true},
        {"61f118", 3, "abc", true},
        {"61F1", 3, "ab", false},
        {"", 0, "", true},
        {"", 1, "", false},
        {"31D98C56B3DD70", 8, "12345678", true}, // the eighth septet comes from the carry
        {"31D98C56B3DD70", 9, "12345678", false},
        {"61F118", 4000000000u, "abc", false}, // a count far past the input costs no more than the input
        {"61F118FFFF", 3, "abc", true},        // digits after the last septet are ignored
        {packed({0x00, 0x02, 0x24, 0x25, 0x11}), 5, "@$\xC2\xA4%_", true},
        {packed({0x01, 0x05, 0x5B, 0x7F, 0x10, 0x1E}), 6, "\xC2\xA3\xC3\xA9\xC3\x84\xC3\xA0\xCE\x94\xC3\x9F",
         true},
        {packed({0x1B, 0x14, 0x1B, 0x3C, 0x1B, 0x3E, 0x1B, 0x40}), 8, "^[]|", true},
        {packed({0x1B, 0x65, 0x1B, 0x0A}), 4, "\xE2\x82\xAC\f", true},
        {packed({0x1B, 0x41}), 2, "A", true}, // an unassigned extension code shows the default character
        {packed({0x61, 0x1B, 0x1B, 0x62}), 4, "a b", true}, // the reserved double escape shows a space
        {packed({0x61, 0x1B}), 2, "a ", true},              // an escape that ends the text
    };
    for (const auto& c : cases) {
        // The old content proves that the output is replaced, even when the call fails or the
        // input is empty.
        std::string text = "stale";
        EXPECT_EQ(Decode7bitText(c.hex, c.septets, text), c.ok) << c.hex;
        EXPECT_EQ(text, c.text) << c.hex;
    }
}

TEST(Decode7bitText, StartsAfterSkippedSeptets) {
    // A six-octet header fills 7 septets minus one fill bit; the text starts at septet 7.
    const std::string userData =
        test::PackUserData({0x05, 0x00, 0x03, 0x2A, 0x02, 0x01}, test::GsmSeptets("Hi{"));
    std::string text;
    // "Hi{" takes 4 septets because of the escape. Septets 7 to 10 end at bit 77 of the 80 in the
    // ten octets, so the 3 bits left cannot supply the fifth septet asked for below.
    ASSERT_TRUE(Decode7bitText(userData, 7, 4, text));
    EXPECT_EQ(text, "Hi{");
    EXPECT_FALSE(Decode7bitText(userData, 7, 5, text));
}

struct Ucs2Case {
    std::string text;
    std::string hex;
};

TEST(Ucs2, EncodesUtf16BigEndianAndDecodesBack) {
    const std::vector<Ucs2Case> cases = {
        {"\xD0\x9F", "041F"},
        {"abc", "006100620063"},
        {"", ""},
        {"\xF0\x9F\x98\x80", "D83DDE00"}, // a surrogate pair
        {"\xE2\x82\xAC 5", "20AC00200035"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeUCS2(c.text), c.hex) << c.text;
        EXPECT_EQ(DecodeUCS2(c.hex), c.text) << c.hex;
    }
}

TEST(Ucs2, DecodingIgnoresAnIncompleteGroupAndMarksLoneSurrogates) {
    // Units are read four digits at a time. In "D83D0041" the lone high surrogate gives "?" and
    // does not swallow the unit after it, which still decodes as "A".
    const std::vector<Ucs2Case> cases = {
        {"\xD0\x9F", "041F0"}, {"\xD0\x9F", "041f"}, {"?A", "D83D0041"},
        {"?", "DE00"},         {"?", "D83D"},        {"", "041"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeUCS2(c.hex), c.text) << c.hex;
}

TEST(Ucs2, InvalidUtf8BecomesTheReplacementCharacter) {
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // \xFF escape.
    EXPECT_EQ(EncodeUCS2("a\xFF"
                         "b"),
              "0061FFFD0062");
    EXPECT_EQ(EncodeUCS2("\xC0\xAF"), "FFFDFFFD"); // an overlong "/"
}

} // namespace
} // namespace vexlor
