#pragma once

#include <string>

namespace vexlor::desktop {

// The two sounds of the program, named as the freedesktop sound theme names them.
inline constexpr const char* kArrivalSound = "message-new-email";
inline constexpr const char* kRunCompleteSound = "complete";

// Plays a sound of the desktop's sound theme without waiting for it. Windows take one by reference, so
// that tests record the calls instead of making noise.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void Play(const std::string& eventId) = 0;
};

// libcanberra with the freedesktop sound theme; QApplication::beep() where the theme has no such sound or
// no sound system answers.
SoundPlayer& DesktopSoundPlayer();

} // namespace vexlor::desktop
