#include "desktop/resources/ToolIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <cmath>

namespace vexlor::desktop {

namespace {

const QColor kInk(0x30, 0x40, 0x60);
const QColor kPaper(0xFF, 0xFF, 0xFF);
const QColor kGreen(0x2E, 0x9E, 0x3E);
const QColor kRed(0xC8, 0x32, 0x32);
const QColor kBlue(0x31, 0x6A, 0xC5);
const QColor kGold(0xE8, 0xB0, 0x30);

// A sheet of paper with a folded corner.
void Sheet(QPainter& p) {
    QPainterPath path;
    path.moveTo(3, 1);
    path.lineTo(10, 1);
    path.lineTo(13, 4);
    path.lineTo(13, 15);
    path.lineTo(3, 15);
    path.closeSubpath();
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawPath(path);
    p.drawLine(QPointF(10, 1), QPointF(10, 4));
    p.drawLine(QPointF(10, 4), QPointF(13, 4));
}

// A small table: 3 x 3 cells.
void Table(QPainter& p) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(QRectF(1.5, 2.5, 11, 10));
    p.drawLine(QPointF(1.5, 5.5), QPointF(12.5, 5.5));
    p.drawLine(QPointF(1.5, 9), QPointF(12.5, 9));
    p.drawLine(QPointF(5, 2.5), QPointF(5, 12.5));
    p.drawLine(QPointF(9, 2.5), QPointF(9, 12.5));
}

void Plus(QPainter& p, QPointF c) {
    p.setPen(QPen(kGreen, 2));
    p.drawLine(c + QPointF(-3, 0), c + QPointF(3, 0));
    p.drawLine(c + QPointF(0, -3), c + QPointF(0, 3));
}

void Minus(QPainter& p, QPointF c) {
    p.setPen(QPen(kRed, 2));
    p.drawLine(c + QPointF(-3, 0), c + QPointF(3, 0));
}

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& color) {
    p.setPen(QPen(color, 2));
    p.drawLine(from, to);
    const QPointF d = (to - from) / std::max(1.0, std::hypot((to - from).x(), (to - from).y()));
    const QPointF n(-d.y(), d.x());
    p.drawLine(to, to - d * 3 + n * 3);
    p.drawLine(to, to - d * 3 - n * 3);
}

void Database(QPainter& p) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(0xD8, 0xE4, 0xF4));
    p.drawRect(QRectF(2.5, 4, 9, 9));
    p.drawEllipse(QRectF(2.5, 10, 9, 4));
    p.drawEllipse(QRectF(2.5, 2, 9, 4));
}

void Envelope(QPainter& p, const QColor& fill) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(fill);
    p.drawRect(QRectF(1.5, 4.5, 13, 9));
    p.drawLine(QPointF(1.5, 4.5), QPointF(8, 10));
    p.drawLine(QPointF(14.5, 4.5), QPointF(8, 10));
}

void Journal(QPainter& p, const QColor& spine) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(QRectF(3.5, 1.5, 10, 13));
    p.fillRect(QRectF(4, 2, 2, 12), spine);
    for (int y = 5; y <= 11; y += 3)
        p.drawLine(QPointF(7.5, y + 0.5), QPointF(12, y + 0.5));
}

void Draw(QPainter& p, const QString& name) {
    if (name == "new") {
        Sheet(p);
        p.setPen(QPen(kGold, 1.5));
        p.drawLine(QPointF(11, 9), QPointF(15, 9));
        p.drawLine(QPointF(13, 7), QPointF(13, 11));
    } else if (name == "load") {
        Database(p);
        Arrow(p, QPointF(12, 4), QPointF(12, 14), kGreen);
    } else if (name == "save") {
        p.setPen(QPen(kInk, 1));
        p.setBrush(kBlue);
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(kPaper);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.fillRect(QRectF(4, 9, 8, 5.5), QColor(0xE0, 0xE0, 0xE0));
    } else if (name == "import") {
        Sheet(p);
        Arrow(p, QPointF(0, 10), QPointF(9, 10), kGreen);
    } else if (name == "export") {
        Sheet(p);
        Arrow(p, QPointF(6, 10), QPointF(15, 10), kBlue);
    } else if (name == "clear") {
        Table(p);
        p.setPen(QPen(kRed, 2));
        p.drawLine(QPointF(8, 8), QPointF(15, 15));
        p.drawLine(QPointF(15, 8), QPointF(8, 15));
    } else if (name == "addRow" || name == "delRow") {
        Table(p);
        p.fillRect(QRectF(2, 9.5, 10, 2.5), QColor(0xB4, 0xFF, 0xB4));
        name == "addRow" ? Plus(p, QPointF(12, 12)) : Minus(p, QPointF(12, 12));
    } else if (name == "addCol" || name == "delCol") {
        Table(p);
        p.fillRect(QRectF(9.5, 3, 2.5, 9), QColor(0xB4, 0xFF, 0xB4));
        name == "addCol" ? Plus(p, QPointF(12, 12)) : Minus(p, QPointF(12, 12));
    } else if (name == "check") {
        Table(p);
        p.setPen(QPen(kGreen, 2.2));
        p.drawLine(QPointF(6, 11), QPointF(9, 14));
        p.drawLine(QPointF(9, 14), QPointF(15, 6));
    } else if (name == "start") {
        Envelope(p, QColor(0xFF, 0xF4, 0xC8));
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawPolygon(QPolygonF({QPointF(9, 9), QPointF(15.5, 12.5), QPointF(9, 16)}));
    } else if (name == "sendLog") {
        Journal(p, kBlue);
    } else if (name == "receivedLog") {
        Journal(p, kGreen);
    } else if (name == "receiveOn" || name == "receiveOff") {
        Envelope(p, kPaper);
        p.setPen(Qt::NoPen);
        p.setBrush(name == "receiveOn" ? kGreen : kRed);
        p.drawEllipse(QRectF(9, 9, 7, 7));
    } else if (name == "rename") {
        p.setPen(QPen(kInk, 1));
        p.setBrush(kPaper);
        p.drawRect(QRectF(1.5, 4.5, 13, 7));
        p.setPen(QPen(kBlue, 1.5));
        p.drawLine(QPointF(4, 8), QPointF(9, 8));
        p.setPen(QPen(kInk, 1));
        p.drawLine(QPointF(11, 2), QPointF(11, 14));
    } else if (name == "delete") {
        p.setPen(QPen(kRed, 2.5));
        p.drawLine(QPointF(3, 3), QPointF(13, 13));
        p.drawLine(QPointF(13, 3), QPointF(3, 13));
    } else if (name == "logo") {
        Envelope(p, QColor(0xFF, 0xF4, 0xC8));
        Arrow(p, QPointF(4, 15), QPointF(15, 1), kBlue);
    }
}

QPixmap Render(const QString& name, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    Draw(p, name);
    return pixmap;
}

} // namespace

QIcon ToolIcon(const QString& name) {
    QIcon icon;
    for (const int size : {16, 24, 32, 64})
        icon.addPixmap(Render(name, size));
    return icon;
}

} // namespace vexlor::desktop
