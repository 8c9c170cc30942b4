#pragma once

#include <string>

namespace vexlor::desktop {

// On Wayland a program cannot place its own windows, so the arrival popup could neither stand in its
// corner nor slide. The program therefore starts on XWayland ("xcb") when the session offers it (DISPLAY
// is set) and the user has not chosen a platform. Gives the platform to set, or empty to leave Qt's choice.
std::string PreferredPlatform(const char* qtPlatform, const char* waylandDisplay, const char* x11Display);

// Sets QT_QPA_PLATFORM accordingly; call before the QApplication is made.
void ChoosePlatformForPopups();

} // namespace vexlor::desktop
