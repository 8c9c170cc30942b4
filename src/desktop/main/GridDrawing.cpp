/*
 * Paints the grid's gradient background, header bands and corner from plain filled rectangles. The
 * functions keep nothing between calls and cover just the rectangle they are given.
 */
#include "desktop/main/GridDrawing.h"

namespace vexlor::desktop {

void DrawGradientVertical(QPainter& painter, const QRect& rect, const QColor& top, const QColor& bottom) {
    const int height = rect.height();
    if (height <= 0)
        return;
    // The step is signed, so a channel may fall as well as rise. From 255 to 180 over 25 rows it
    // is -3: the first row gets 252 and the last about 180.
    const double stepR = static_cast<double>(bottom.red() - top.red()) / height;
    const double stepG = static_cast<double>(bottom.green() - top.green()) / height;
    const double stepB = static_cast<double>(bottom.blue() - top.blue()) / height;
    double r = stepR;
    double g = stepG;
    double b = stepB;
    painter.save();
    for (int y = rect.top(); y < rect.top() + height; ++y) {
        const QColor color(top.red() + static_cast<int>(r), top.green() + static_cast<int>(g),
                           top.blue() + static_cast<int>(b));
        painter.fillRect(QRect(rect.left(), y, rect.width(), 1), color);
        r += stepR;
        g += stepG;
        b += stepB;
    }
    painter.restore();
}

void DrawColumnHeaderBand(QPainter& painter, const QRect& rect, bool current) {
    using namespace gridcolors;
    // QRect::bottom() is the last row inside the rectangle, so bottom - middle is the number of
    // rows under the line. For top 0 and height 20, light takes rows 0 to 9, the line row 10 and
    // dark rows 11 to 19.
    const int middle = rect.top() + rect.height() / 2;
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), middle - rect.top()),
                     current ? kCurrentLight : kBandLight);
    painter.fillRect(QRect(rect.left(), middle, rect.width(), 1), current ? kCurrentLine : kBandLine);
    painter.fillRect(QRect(rect.left(), middle + 1, rect.width(), rect.bottom() - middle),
                     current ? kCurrentDark : kBandDark);
}

void DrawRowHeaderBand(QPainter& painter, const QRect& rect, bool current) {
    using namespace gridcolors;
    // The same split turned sideways, with right() as the last column inside.
    const int middle = rect.left() + rect.width() / 2;
    painter.fillRect(QRect(rect.left(), rect.top(), middle - rect.left(), rect.height()),
                     current ? kCurrentLight : kBandLight);
    painter.fillRect(QRect(middle, rect.top(), 1, rect.height()), current ? kCurrentLine : kBandLine);
    painter.fillRect(QRect(middle + 1, rect.top(), rect.right() - middle, rect.height()),
                     current ? kCurrentDark : kBandDark);
}

void DrawCorner(QPainter& painter, const QRect& rect) {
    using namespace gridcolors;
    painter.fillRect(rect, kBandLight);
    const QPoint middle(rect.left() + rect.width() / 2, rect.top() + rect.height() / 2);
    // Built from two corner points, so both belong to the quarter. Its lines are drawn after the
    // dark fill because they lie on its edge.
    const QRect quarter(middle, rect.bottomRight());
    painter.fillRect(quarter, kBandDark);
    painter.fillRect(QRect(quarter.left(), quarter.top(), quarter.width(), 1), kBandLine);
    painter.fillRect(QRect(quarter.left(), quarter.top(), 1, quarter.height()), kBandLine);
}

} // namespace vexlor::desktop
