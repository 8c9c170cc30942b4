/*
 * Checks the UTF-8 decoder, validator and encoder against fixed byte strings and against each
 * other. The parameterized test walks a string with NextCodePoint until pos reaches the end, then
 * asks IsValidUtf8 about the same bytes. The encoder test goes the other way and decodes what
 * AppendUtf8 wrote.
 */
#include "base/Utf8.h"

#include "support/Escaped.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace vexlor {
namespace {

struct DecodeCase {
    std::string bytes;
    std::vector<char32_t> codePoints; // kReplacementCharacter for each invalid character
    // Kept apart from codePoints because U+FFFD in the result does not prove bad input: EF BF BD
    // encodes that very character and is valid.
    bool valid;
};

// Names the case in test listings.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << test::Escaped(c.bytes);
}

class Utf8DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8DecodeTest, ReadsCharactersAndJudgesTheWhole) {
    const DecodeCase& c = GetParam();
    std::vector<char32_t> read;
    // NextCodePoint has to move pos forward even on malformed bytes, or this loop would not end.
    for (std::size_t pos = 0; pos < c.bytes.size();)
        read.push_back(NextCodePoint(c.bytes, pos));
    EXPECT_EQ(read, c.codePoints);
    EXPECT_EQ(IsValidUtf8(c.bytes), c.valid);
}

constexpr char32_t kBad = kReplacementCharacter;

// The number of kBad entries fixes how far one error reaches: E2 84 begins a three-byte character,
// so both bytes give one replacement and the z survives, while C0 AF gives one for each byte.
INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8DecodeTest,
    ::testing::Values(DecodeCase{"", {}, true}, DecodeCase{"a\x7F", {U'a', 0x7F}, true},
                      DecodeCase{"Иван №1", {0x418, 0x432, 0x430, 0x43D, U' ', 0x2116, U'1'}, true},
                      DecodeCase{"\xF0\x9F\x98\x80", {0x1F600}, true},
                      DecodeCase{"\xEF\xBF\xBD", {0xFFFD}, true},       // U+FFFD itself is valid
                      DecodeCase{"\xF4\x8F\xBF\xBF", {0x10FFFF}, true}, // the last code point
                      DecodeCase{"\xC8\xE2\xE0\xED", {kBad, kBad, kBad, kBad}, false}, // Windows-1251
                      DecodeCase{"\xC0\xAF", {kBad, kBad}, false},            // C0 never starts a character
                      DecodeCase{"\xE0\x90\x90!", {kBad, U'!'}, false},       // overlong, read as one
                      DecodeCase{"\xED\xA0\x80", {kBad}, false},              // a surrogate
                      DecodeCase{"\xF4\x90\x80\x80", {kBad}, false},          // past U+10FFFF
                      DecodeCase{"\xE2\x84z", {kBad, U'z'}, false},           // cut short before "z"
                      DecodeCase{"end\xD0", {U'e', U'n', U'd', kBad}, false}, // cut short at the end
                      DecodeCase{"\x80\xBF", {kBad, kBad}, false},            // continuations alone
                      DecodeCase{"\xF8\x88\x80\x80\x80", {kBad, kBad, kBad, kBad, kBad}, false}));

// The values sit on both sides of each change in encoded length: 7F and 80, 7FF and 800, FFFF and
// 10000 hex.
TEST(Utf8EncodeTest, WritesWhatTheDecoderReads) {
    for (const char32_t c : {U'\0', U'A', char32_t{0x7F}, char32_t{0x80}, char32_t{0x7FF}, char32_t{0x800},
                             char32_t{0xFFFF}, char32_t{0x10000}, char32_t{0x10FFFF}}) {
        std::string bytes;
        AppendUtf8(bytes, c);
        std::size_t pos = 0;
        EXPECT_EQ(NextCodePoint(bytes, pos), c) << static_cast<unsigned>(c);
        EXPECT_EQ(pos, bytes.size());
        EXPECT_TRUE(IsValidUtf8(bytes));
    }
}

} // namespace
} // namespace vexlor
