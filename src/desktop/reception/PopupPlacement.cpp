#include "desktop/reception/PopupPlacement.h"

#include <cmath>
#include <numbers>

namespace vexlor::desktop {
namespace {

bool IsLeft(PopupCorner corner) {
    return corner == PopupCorner::TopLeft || corner == PopupCorner::BottomLeft;
}
bool IsTop(PopupCorner corner) {
    return corner == PopupCorner::TopLeft || corner == PopupCorner::TopRight;
}

} // namespace

QPoint PopupTarget(const QRect& area, QSize size, int offset, PopupCorner corner) {
    const int top = IsTop(corner) ? area.top() : area.top() + area.height() - size.height();
    const int left =
        IsLeft(corner) ? area.left() + offset : area.left() + area.width() - size.width() - offset;
    return {left, top};
}

QPoint PopupStart(const QRect& area, QSize size, int offset, PopupCorner corner, PopupAppearance appearance) {
    const QPoint target = PopupTarget(area, size, offset, corner);
    switch (appearance) {
    case PopupAppearance::SlideVertically: // from just outside the top or bottom edge
        return {target.x(), IsTop(corner) ? area.top() - size.height() : area.top() + area.height()};
    case PopupAppearance::SlideHorizontally: // from just outside the left or right edge
        return {IsLeft(corner) ? area.left() - size.width() : area.left() + area.width(), target.y()};
    case PopupAppearance::Instant:
        break;
    }
    return target;
}

QPoint SlidePosition(QPoint start, QPoint target, qint64 elapsedMs) {
    if (elapsedMs >= kSlideMs)
        return target;
    const int dx = target.x() - start.x();
    const int dy = target.y() - start.y();
    const double rest = 1.0 - std::sin(static_cast<double>(elapsedMs) * std::numbers::pi / 2.0 / kSlideMs);
    return {target.x() - static_cast<int>(std::trunc(rest * dx)),
            target.y() - static_cast<int>(std::trunc(rest * dy))};
}

} // namespace vexlor::desktop
