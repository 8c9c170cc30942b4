/*
 * Checks which data folder ChooseDataDirectory() picks and which source it reports for it. Each
 * row of the table describes a machine through Facts(), as plain values, so folders such as
 * /srv/sms need not be set up for the test. A single parameterised test runs the function on each
 * row and compares both parts of the answer.
 */
#include "base/DataDirectory.h"

#include <gtest/gtest.h>

namespace vexlor {
namespace {

struct ChoiceCase {
    const char* name;
    DataDirectoryFacts facts;
    std::filesystem::path path;
    DataDirectorySource source;
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const ChoiceCase& c, std::ostream* out) {
    *out << c.name;
}

class ChooseDataDirectoryTest : public ::testing::TestWithParam<ChoiceCase> {};

// The XDG folder, HOME and the password database all report UserDataHome, so the path is what
// tells these three apart.
TEST_P(ChooseDataDirectoryTest, PicksTheFolder) {
    const DataDirectoryChoice choice = ChooseDataDirectory(GetParam().facts);
    EXPECT_EQ(choice.path, GetParam().path);
    EXPECT_EQ(choice.source, GetParam().source);
}

// The arguments follow the field order of DataDirectoryFacts. std::nullopt stands for a value that
// is not set; userHome comes last with that default because few cases need it.
DataDirectoryFacts Facts(std::optional<std::string> variable, std::string exe, bool writable,
                         std::optional<std::string> xdg, std::optional<std::string> home,
                         std::optional<std::string> userHome = std::nullopt) {
    return {std::move(variable), std::move(exe),  writable,
            std::move(xdg),      std::move(home), std::move(userHome)};
}

// The rows fix the order of precedence: the variable, then a writable program folder outside the
// system folders, then an absolute XDG folder, then HOME, then the home from the password
// database. The first two are used as they stand, while the others get "SMS Vexlor" below the data
// home. The last row shows that system folders are matched by whole path components:
// "/usrdata/vexlor" begins with the letters "/usr" but does not lie under that folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseDataDirectoryTest,
    ::testing::Values(
        ChoiceCase{"VariableWinsOverAWritableProgramFolder",
                   Facts("/srv/sms", "/home/u/vexlor", true, "/x", "/home/u"), "/srv/sms",
                   DataDirectorySource::Variable},
        ChoiceCase{"PortableCopyKeepsItsDataBesideTheProgram",
                   Facts(std::nullopt, "/home/u/vexlor", true, "/x", "/home/u"), "/home/u/vexlor",
                   DataDirectorySource::PortableCopy},
        ChoiceCase{"InstalledProgramUsesXdgDataHome",
                   Facts(std::nullopt, "/home/u/vexlor", false, "/home/u/data", "/home/u"),
                   "/home/u/data/SMS Vexlor", DataDirectorySource::UserDataHome},
        ChoiceCase{"WithoutXdgDataHomeTheDefaultUnderHome",
                   Facts(std::nullopt, "/usr/local/bin", false, std::nullopt, "/home/u"),
                   "/home/u/.local/share/SMS Vexlor", DataDirectorySource::UserDataHome},
        ChoiceCase{"ARelativeXdgDataHomeIsIgnored", Facts(std::nullopt, "/usr/bin", false, "data", "/home/u"),
                   "/home/u/.local/share/SMS Vexlor", DataDirectorySource::UserDataHome},
        // root may write to /usr/bin, but an installed program's data does not belong there
        ChoiceCase{"SystemProgramFolderIsNeverPortable",
                   Facts(std::nullopt, "/usr/bin", true, std::nullopt, "/root"),
                   "/root/.local/share/SMS Vexlor", DataDirectorySource::UserDataHome},
        ChoiceCase{"OptIsASystemFolderToo", Facts(std::nullopt, "/opt/vexlor/bin", true, "/d", "/root"),
                   "/d/SMS Vexlor", DataDirectorySource::UserDataHome},
        // a service started without HOME keeps its data in the user's home all the same,
        // never in the shared temporary folder
        ChoiceCase{"WithoutHomeTheUsersHomeFromThePasswordDatabase",
                   Facts(std::nullopt, "/usr/bin", false, std::nullopt, std::nullopt, "/home/u"),
                   "/home/u/.local/share/SMS Vexlor", DataDirectorySource::UserDataHome},
        ChoiceCase{"HomeWinsOverThePasswordDatabase",
                   Facts(std::nullopt, "/usr/bin", false, std::nullopt, "/srv/h", "/home/u"),
                   "/srv/h/.local/share/SMS Vexlor", DataDirectorySource::UserDataHome},
        ChoiceCase{"AFolderMerelyNamedLikeOneIsPortable",
                   Facts(std::nullopt, "/usrdata/vexlor", true, std::nullopt, "/home/u"), "/usrdata/vexlor",
                   DataDirectorySource::PortableCopy}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vexlor
