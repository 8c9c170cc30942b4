#include "base/OutsideText.h"

#include <gtest/gtest.h>

namespace vexlor {
namespace {

using namespace std::string_literals;

struct OutsideCase {
    const char* name;
    std::string received;
    std::string shown;
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const OutsideCase& c, std::ostream* out) {
    *out << c.name;
}

class OutsideTextTest : public ::testing::TestWithParam<OutsideCase> {};

TEST_P(OutsideTextTest, IsShownAsItCame) {
    EXPECT_EQ(OutsideTextForDisplay(GetParam().received), GetParam().shown);
}

const std::string kMark = "\xEF\xBF\xBD"; // U+FFFD

INSTANTIATE_TEST_SUITE_P(
    Cases, OutsideTextTest,
    ::testing::Values(
        OutsideCase{"PlainTextStays", "Привет, <b>мир</b> & +79161234567",
                    "Привет, <b>мир</b> & +79161234567"},
        OutsideCase{"EmptyStaysEmpty", "", ""}, OutsideCase{"NulIsDropped", "a\0b\0"s, "ab"},
        OutsideCase{"RightToLeftOverrideIsMarked",
                    "\xE2\x80\xAE"
                    "moc.knab",
                    kMark + "moc.knab"},
        // U+202A, U+202B, U+202C, U+202D and U+202E: the first and the last of the range included
        OutsideCase{"EveryEmbeddingAndOverrideIsMarked",
                    "1\xE2\x80\xAA"
                    "2\xE2\x80\xAB"
                    "3\xE2\x80\xAC"
                    "4\xE2\x80\xAD"
                    "5\xE2\x80\xAE",
                    "1" + kMark + "2" + kMark + "3" + kMark + "4" + kMark + "5" + kMark},
        OutsideCase{"EveryIsolateIsMarked",
                    "\xE2\x81\xA6"
                    "a\xE2\x81\xA7"
                    "b\xE2\x81\xA8"
                    "c\xE2\x81\xA9",
                    kMark + "a" + kMark + "b" + kMark + "c" + kMark},
        // The neighbours of the two ranges are ordinary characters: U+2029, U+202F, U+2065, U+206A.
        OutsideCase{"NeighboursOfTheRangesStay", "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",
                    "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"},
        OutsideCase{"ACutSequenceAtTheEndStays", "ok\xE2\x80", "ok\xE2\x80"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OutsideTextForTerminal, ControlsCannotReachTheTerminal) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\x1B]0;owned\x07\x1B[2J text", " ]0;owned  [2J text"}, // ESC and BEL: a window title, a clear
        {"line\r\nnext\tcell\x7F", "line  next cell "},
        {"c1 \xC2\x9B"
         "31m",
         "c1 " + kMark + "31m"},                  // U+009B, the one-byte escape sequence
        {"\xC2\xA0\xC2\x80", "\xC2\xA0" + kMark}, // U+00A0 stays, U+0080 does not
        {"\xE2\x80\xAEmoc.knab", kMark + "moc.knab"},
        {"Привет", "Привет"},
    };
    for (const auto& [text, line] : cases)
        EXPECT_EQ(OutsideTextForTerminal(text), line) << text;
}

} // namespace
} // namespace vexlor
