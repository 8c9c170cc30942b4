#include "desktop/mailing/StillGroupBox.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionGroupBox>

namespace vexlor::desktop {

void StillGroupBox::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatio();
    if (m_frame.isNull() || m_frame.size() != size() * ratio || m_frame.devicePixelRatio() != ratio ||
        m_title != title()) {
        m_title = title();
        m_frame = QPixmap(size() * ratio);
        m_frame.setDevicePixelRatio(ratio);
        m_frame.fill(Qt::transparent);
        // As QGroupBox paints itself, with what a painter on the widget would start with.
        QPainter painter(&m_frame);
        painter.setPen(palette().color(foregroundRole()));
        painter.setBrush(palette().brush(backgroundRole()));
        painter.setFont(font());
        painter.setLayoutDirection(layoutDirection());
        QStyleOptionGroupBox option;
        initStyleOption(&option);
        style()->drawComplexControl(QStyle::CC_GroupBox, &option, &painter, this);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_frame);
}

void StillGroupBox::changeEvent(QEvent* event) {
    m_frame = QPixmap();
    QGroupBox::changeEvent(event);
}

} // namespace vexlor::desktop
