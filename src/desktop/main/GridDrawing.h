#pragma once

#include <QColor>
#include <QPainter>
#include <QRect>

namespace vexlor::desktop {

// The colours of the number list grid.
namespace gridcolors {
inline const QColor kBandLight(0xF4, 0xF2, 0xE7);
inline const QColor kBandLine(0xF0, 0xEE, 0xE0);
inline const QColor kBandDark(0xEC, 0xE9, 0xD8);
inline const QColor kCurrentLight(0x7E, 0xA2, 0xDB);
inline const QColor kCurrentLine(0x57, 0x86, 0xD0);
inline const QColor kCurrentDark(0x31, 0x6A, 0xC5);
inline const QColor kCellTop(0xFF, 0xFF, 0xFF);
inline const QColor kCellBottom(0xB4, 0xFF, 0xB4);
} // namespace gridcolors

// The current cell's background: one horizontal line per pixel row from `top` towards `bottom`; the first
// row is already one step from `top` and the last reaches `bottom` (each channel truncated toward zero
// from a running floating-point sum). Nothing for an empty rectangle.
void DrawGradientVertical(QPainter& painter, const QRect& rect, const QColor& top, const QColor& bottom);

// The header bands: two halves split by a one-pixel line across the middle (a column header) or down
// the middle (a row header).
void DrawColumnHeaderBand(QPainter& painter, const QRect& rect, bool current);
void DrawRowHeaderBand(QPainter& painter, const QRect& rect, bool current);
// The top-left corner: the light colour, its lower-right quarter dark with a line along that quarter's
// top and left edges.
void DrawCorner(QPainter& painter, const QRect& rect);

} // namespace vexlor::desktop
