/*
 * Checks that version text is parsed strictly into four numbers, that the build compiles in the
 * expected version and revision, and that the main window caption is put together from them.
 */
#include "base/Version.h"

#include "support/Escaped.h"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>

namespace vexlor {
namespace {

struct VersionText {
    const char* text;
    // nullopt means that the text must be refused as a whole.
    std::optional<ProgramVersion> expected;
};

// Names the case in test listings.
void PrintTo(const VersionText& c, std::ostream* os) {
    *os << test::Escaped(c.text);
}

class ParseVersionTest : public ::testing::TestWithParam<VersionText> {};

TEST_P(ParseVersionTest, Parses) {
    EXPECT_EQ(ParseProgramVersion(GetParam().text), GetParam().expected);
}

// The first number is accepted at 65535 and refused at 65536, the edge of 16 bits. Three or five
// parts, a letter and an empty part are refused too.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseVersionTest,
    ::testing::Values(VersionText{"1.3.0.400", ProgramVersion{1, 3, 0, 400}},
                      VersionText{"65535.0.0.1", ProgramVersion{65535, 0, 0, 1}},
                      VersionText{"65536.0.0.1", std::nullopt}, VersionText{"1.3.0", std::nullopt},
                      VersionText{"1.3.0.400.1", std::nullopt}, VersionText{"1.3.x.400", std::nullopt},
                      VersionText{"", std::nullopt}, VersionText{"1..0.4", std::nullopt}));

TEST(VersionTest, TheBuildCompilesTheProjectVersionIn) {
    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(GetAppVersion(), (ProgramVersion{1, 3, 0, 400}));
    EXPECT_EQ(BuildRevision, VEXLOR_EXPECTED_BUILD_REVISION);
}

TEST(VersionTest, CaptionShowsMajorMinorReleaseAndRevision) {
    EXPECT_EQ(MainWindowCaption(GetAppVersion(), BuildRevision),
              "Рассылка и прием СМС Vexlor 1.3.0 (#" + std::to_string(VEXLOR_EXPECTED_BUILD_REVISION) + ")");
    EXPECT_EQ(MainWindowCaption(ProgramVersion{1, 3, 0, 400}, 42), "Рассылка и прием СМС Vexlor 1.3.0 (#42)");
    // A version built from empty braces is shown as 1.2.0, not as 0.0.0.
    EXPECT_EQ(MainWindowCaption(ProgramVersion{}, 7), "Рассылка и прием СМС Vexlor 1.2.0 (#7)");
}

} // namespace
} // namespace vexlor
