#pragma once

#include <QPixmap>

namespace vexlor::desktop {

inline constexpr int kSignalPictureWidth = 19;
inline constexpr int kSignalPictureHeight = 16;

// The signal indicator's picture for a level from 0 (no bars) to 5 (full bars): five rising bars, the
// first `level` of them filled green, the rest drawn as grey outlines.
QPixmap SignalPicture(int level);

// The colours of a filled and an empty bar, for checks at known pixels.
inline constexpr unsigned kSignalBarFilled = 0xff1f9d2e;
inline constexpr unsigned kSignalBarEmpty = 0xffb4b4b4;

} // namespace vexlor::desktop
