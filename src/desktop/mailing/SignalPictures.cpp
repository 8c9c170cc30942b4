/*
 * Paints the five-bar signal picture on a transparent pixmap.
 */
#include "desktop/mailing/SignalPictures.h"

#include <QPainter>
#include <algorithm>

namespace vexlor::desktop {

QPixmap SignalPicture(int level) {
    // Out-of-range levels take the nearest end: 7 fills five bars, -1 none.
    level = std::clamp(level, 0, 5);
    QPixmap picture(kSignalPictureWidth, kSignalPictureHeight);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    // Bar i (0..4) stands 3 pixels wide at x = 1 + 4i, rising from 4 to 16 pixels.
    for (int bar = 0; bar < 5; ++bar) {
        const int height = 4 + bar * 3;
        const QRect rect(1 + bar * 4, kSignalPictureHeight - height, 3, height);
        if (bar < level)
            painter.fillRect(rect, QColor::fromRgba(kSignalBarFilled));
        else {
            painter.fillRect(rect, Qt::white);
            painter.setPen(QColor::fromRgba(kSignalBarEmpty));
            // With a one-pixel pen, drawRect covers one pixel more than the rectangle's width and
            // height.
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
        }
    }
    return picture;
}

} // namespace vexlor::desktop
