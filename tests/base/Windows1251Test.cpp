/*
 * Checks conversion between UTF-8 and Windows-1251 in both directions. A table of pairs is run
 * forward and, where nothing was lost, back again; separate tests cover the undefined byte, the
 * validity check that DecodeExchangeText is tested beside, and appending to existing output. What
 * cannot be converted becomes a question mark, one for each character and not for each byte.
 */
#include "base/Windows1251.h"

#include "base/Utf8.h"
#include "support/Escaped.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace vexlor {
namespace {

struct Conversion {
    std::string utf8;
    std::string cp1251;
};

// Names the case in test listings.
void PrintTo(const Conversion& c, std::ostream* os) {
    *os << test::Escaped(c.utf8);
}

class Windows1251Test : public ::testing::TestWithParam<Conversion> {};

TEST_P(Windows1251Test, ConvertsBothWays) {
    EXPECT_EQ(Utf8ToWindows1251(GetParam().utf8), GetParam().cp1251);
    // A question mark stands for a lost character, so "a?b" cannot lead back to the original. A
    // pair with a question mark of its own would skip the way back as well.
    if (GetParam().cp1251.find('?') == std::string::npos) {
        EXPECT_EQ(Windows1251ToUtf8(GetParam().cp1251), GetParam().utf8);
    }
}

// The literal with FF is split before the b because b is a hex digit and would otherwise join the
// escape.
INSTANTIATE_TEST_SUITE_P(Texts, Windows1251Test,
                         ::testing::Values(Conversion{"", ""}, Conversion{"abc;123", "abc;123"},
                                           Conversion{"Ёё Яя", "\xA8\xB8 \xDF\xFF"},
                                           Conversion{"№€", "\xB9\x88"}, Conversion{"a日b", "a?b"},
                                           Conversion{"😀x", "?x"},
                                           Conversion{"a\xFF"
                                                      "b",
                                                      "a?b"},
                                           Conversion{"end\xD0", "end?"}));

// Windows-1251 assigns no character to 98 hex.
TEST(Windows1251DecodeTest, UndefinedByteBecomesQuestionMark) {
    EXPECT_EQ(Windows1251ToUtf8("a\x98z"), "a?z");
}

TEST(Windows1251DecodeTest, Utf8Validity) {
    EXPECT_TRUE(IsValidUtf8("Иван №1 😀"));
    EXPECT_FALSE(IsValidUtf8("\xC8\xE2\xE0\xED"));
    EXPECT_FALSE(IsValidUtf8("\xC0\x80"));     // overlong
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80")); // surrogate
    EXPECT_FALSE(IsValidUtf8("\xE2\x84"));     // cut short
    // These bytes are not valid UTF-8, as checked above, and are read as Windows-1251 instead.
    EXPECT_EQ(DecodeExchangeText("\xC8\xE2\xE0\xED"), "Иван");
}

TEST(Windows1251EncodeTest, CyrillicAndUnmappable) {
    EXPECT_EQ(Utf8ToWindows1251("Aя Ё№"), "A\xFF \xA8\xB9");
    EXPECT_EQ(Utf8ToWindows1251("x\xE2\x82\xACy"), "x\x88y"); // the euro sign exists in Windows-1251
    EXPECT_EQ(Utf8ToWindows1251("a\xE4\xB8\xAD"
                                "b"),
              "a?b"); // a Chinese character does not
    EXPECT_EQ(Utf8ToWindows1251("a\xFF"
                                "b"),
              "a?b");                                  // not UTF-8 at all
    EXPECT_EQ(Utf8ToWindows1251("tail\xD0"), "tail?"); // cut in the middle of a character
    EXPECT_EQ(Utf8ToWindows1251("😀я"), "?\xFF");
    // Decoded without a length check, these bytes would give 10 hex times 64 plus 10 hex, which is
    // U+0410.
    EXPECT_EQ(Utf8ToWindows1251("\xE0\x90\x90!"), "?!"); // an overlong form of "А"
    EXPECT_EQ(Utf8ToWindows1251("\xED\xA0\x80"), "?");   // a surrogate
}

TEST(Windows1251EncodeTest, AppendsToWhatIsThere) {
    std::string out = "head;";
    AppendWindows1251("Ёж", out);
    AppendWindows1251("", out);
    AppendWindows1251("!", out);
    EXPECT_EQ(out, "head;\xA8\xE6!");
}

} // namespace
} // namespace vexlor
