/*
 * Parses four-part version numbers and builds the window caption from them and the build revision.
 */
#include "base/Version.h"

#include <charconv>

namespace vexlor {

#ifndef VEXLOR_BUILD_REVISION
#error "the build passes VEXLOR_BUILD_REVISION"
#endif
const int BuildRevision = VEXLOR_BUILD_REVISION;

std::optional<ProgramVersion> ParseProgramVersion(std::string_view text) {
    std::uint16_t parts[4] = {};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (at == end || *at != '.')
                return std::nullopt;
            ++at;
        }
        const auto [next, error] = std::from_chars(at, end, parts[i]);
        if (error != std::errc() || next == at)
            return std::nullopt;
        at = next;
    }
    if (at != end)
        return std::nullopt;
    return ProgramVersion{parts[0], parts[1], parts[2], parts[3]};
}

ProgramVersion GetAppVersion() {
#ifdef VEXLOR_FILE_VERSION
    if (const auto version = ParseProgramVersion(VEXLOR_FILE_VERSION))
        return *version;
#endif
    // Used when the build defines no version or one that does not parse.
    return ProgramVersion{};
}

std::string MainWindowCaption(const ProgramVersion& version, int buildRevision) {
    return std::string(kApplicationTitle) + " Vexlor " + std::to_string(version.major) + "." +
           std::to_string(version.minor) + "." + std::to_string(version.release) + " (#" +
           std::to_string(buildRevision) + ")";
}

} // namespace vexlor
