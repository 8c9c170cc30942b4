#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexlor {

// The revision of this build (the build sets it: by default the number of commits of the checkout it
// was built from, 0 outside a git checkout), shown in the main window caption and the exception log
// banner.
extern const int BuildRevision;

struct ProgramVersion {
    std::uint16_t major = 1;
    std::uint16_t minor = 2;
    std::uint16_t release = 0;
    std::uint16_t build = 360;
    bool operator==(const ProgramVersion&) const = default;
};

// "Major.Minor.Release.Build", each part 0..65535; empty for anything else.
std::optional<ProgramVersion> ParseProgramVersion(std::string_view text);

// The version the build compiled into the program (the project version), or 1.2.0.360 when the build
// gave none.
ProgramVersion GetAppVersion();

// "Рассылка и прием СМС", the application's title.
inline constexpr const char* kApplicationTitle = "Рассылка и прием СМС";

// "Рассылка и прием СМС Vexlor 1.3.0 (#42)": Major, Minor, Release and the build revision; the Build
// number is not shown.
std::string MainWindowCaption(const ProgramVersion& version, int buildRevision);

} // namespace vexlor
