/*
 * Reads three environment variables, lets a pure function decide whether Qt should run on xcb, and
 * writes a non-empty decision back to the environment.
 */
#include "desktop/app/PlatformChoice.h"

#include <cstdlib>

namespace vexlor::desktop {
namespace {

// A variable that exists but is empty counts as unset.
bool Set(const char* value) {
    return value != nullptr && *value != '\0';
}

} // namespace

std::string PreferredPlatform(const char* qtPlatform, const char* waylandDisplay, const char* x11Display) {
    if (Set(qtPlatform) || !Set(waylandDisplay) || !Set(x11Display))
        return {};
    return "xcb";
}

void ChoosePlatformForPopups() {
    const std::string platform = PreferredPlatform(std::getenv("QT_QPA_PLATFORM"),
                                                   std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY"));
    if (!platform.empty())
        setenv("QT_QPA_PLATFORM", platform.c_str(), 0);
}

} // namespace vexlor::desktop
