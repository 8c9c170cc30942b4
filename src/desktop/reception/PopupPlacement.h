#pragma once

#include "base/Settings.h"

#include <QPoint>
#include <QRect>
#include <QSize>

namespace vexlor::desktop {

// Where the arrival popup ends (its target) and where it starts sliding from, for a work area (the
// screen without the panels), the popup's size and the chosen corner, offset and appearance.
QPoint PopupTarget(const QRect& workArea, QSize size, int offset, PopupCorner corner);
QPoint PopupStart(const QRect& workArea, QSize size, int offset, PopupCorner corner,
                  PopupAppearance appearance);

// The slide: the place `elapsedMs` after the first animation tick; the target from 250 ms on.
QPoint SlidePosition(QPoint start, QPoint target, qint64 elapsedMs);

inline constexpr int kSlideMs = 250;

} // namespace vexlor::desktop
