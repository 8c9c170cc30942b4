/*
 * Builds, places, slides and paints the popup for one arrived message. The constructor fills the
 * labels and sets the size, which ShowAt then needs to work out the start and target positions.
 * ShowAt starts two independent timers: one drives SlideStep until the target is reached, the
 * other closes the window. The labels let mouse events through, so the window's own handlers do
 * the dragging and closing, and closing deletes the object.
 */
#include "desktop/reception/ArrivalPopup.h"

#include "base/OutsideText.h"
#include "desktop/app/QtText.h"
#include "desktop/app/Widgets.h"
#include "desktop/reception/PopupPlacement.h"
#include "pdu/PhoneNumber.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace vexlor::desktop {
namespace {

// Shared by the painting and the drag test in mousePressEvent, so the area that drags matches the
// strip that is drawn.
constexpr int kStripHeight = 20;

// The title strip's 16 x 16 envelope.
QPixmap EnvelopeIcon() {
    QPixmap icon(16, 16);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 96, 160), 1));
    painter.setBrush(QColor(255, 250, 220));
    painter.drawRect(QRectF(1.5, 3.5, 13, 9));
    painter.drawPolyline(QPolygonF({QPointF(1.5, 3.5), QPointF(8, 9), QPointF(14.5, 3.5)}));
    return icon;
}

QLabel* PassiveLabel(QWidget* parent, const char* name) {
    auto* label = Named(new QLabel(parent), name);
    // The sender and the text come from strangers: "<h1>Bank" must show as typed, and "<img src=...>"
    // must not make the popup read a file.
    label->setTextFormat(Qt::PlainText);
    // The window handles the mouse for all its parts: dragging by the strip, closing by the right button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

ArrivalPopup::ArrivalPopup(const std::string& sender, const std::string& text, const NotifyParams& params)
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_params(params) {
    Named(this, "TTMWForm", "Новая СМС");
    setAttribute(Qt::WA_ShowWithoutActivating);
    // close() deletes the popup, so it must be created with new, and a pointer kept elsewhere
    // dangles after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle("Новая СМС");
    // The popup paints its own light strip and white panel: its texts are dark whatever the desktop's
    // colours.
    QPalette colours = palette();
    // All three groups are set because the window is shown without being activated and so is
    // normally drawn with the Inactive colours.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Window, Qt::white);
        colours.setColor(group, QPalette::WindowText, Qt::black);
    }
    setPalette(colours);

    m_icon = PassiveLabel(this, "imgIcon");
    m_icon->setPixmap(EnvelopeIcon());
    m_caption = PassiveLabel(this, "lblCaption");
    m_caption->setText("Новая СМС");
    QFont bold = font();
    bold.setPointSize(8);
    bold.setBold(true);
    m_caption->setFont(bold);

    m_number = PassiveLabel(this, "lblNumber");
    m_number->setText(ToQt("Номер: " + OutsideTextForDisplay(PrettyNumber(sender))));
    m_number->setAccessibleName(m_number->text());
    QFont numberFont = font();
    numberFont.setPointSize(10);
    numberFont.setBold(true);
    m_number->setFont(numberFont);
    m_number->setStyleSheet("color: rgb(115, 115, 115);");

    m_text = PassiveLabel(this, "lblText");
    m_text->setText(ToQt(OutsideTextForDisplay(text)));
    m_text->setAccessibleName(m_text->text());
    QFont textFont = font();
    textFont.setPointSize(10);
    m_text->setFont(textFont);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // At least one pixel each way, whatever the settings say. The labels get their places in
    // resizeEvent, which Qt delivers at the latest when the window is shown.
    resize(std::max(1, m_params.PopupWidth), std::max(1, m_params.PopupHeight));

    m_slide.setInterval(10);
    connect(&m_slide, &QTimer::timeout, this, &ArrivalPopup::SlideStep);
    m_close.setSingleShot(true);
    connect(&m_close, &QTimer::timeout, this, &QWidget::close);
}

void ArrivalPopup::ShowAt(const QRect& workArea) {
    m_target = PopupTarget(workArea, size(), m_params.PopupOffset, m_params.PopupPos);
    m_start = PopupStart(workArea, size(), m_params.PopupOffset, m_params.PopupPos, m_params.PopupDirect);
    move(m_start);
    show();
    // The setting is in seconds and the timer takes milliseconds: 5 gives 5000, and zero or less
    // gives 1000. The time runs from showing, so the slide is part of it.
    m_close.start(std::max(1, m_params.PopupWaitTimer) * 1000);
    if (m_start != m_target)
        m_slide.start();
}

void ArrivalPopup::SlideStep() {
    // The clock starts at the first tick, not in ShowAt, so a delay before that tick does not
    // shorten the visible slide.
    if (!m_slideClock.isValid())
        m_slideClock.start();
    // The position follows from the elapsed time rather than from a count of ticks, so late ticks
    // make the steps larger but not the slide longer.
    const QPoint place = SlidePosition(m_start, m_target, m_slideClock.elapsed());
    move(place);
    if (place == m_target)
        m_slide.stop();
}

void ArrivalPopup::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    m_icon->setGeometry(5, 3, 16, 16);
    // The widths and heights are held at zero or more for tiny popups. With a 200 x 100 window the
    // caption is 170 wide and the text 38 high, ending 10 pixels above the bottom edge.
    m_caption->setGeometry(24, 4, std::max(0, w - 30), 16);
    m_number->setGeometry(10, 25, std::max(0, w - 20), 20);
    m_text->setGeometry(10, 52, std::max(0, w - 20), std::max(0, h - 62));
}

void ArrivalPopup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), QColor::fromRgb(kStripBottom));
    QLinearGradient strip(0, 2, 0, kStripHeight);
    strip.setColorAt(0, QColor::fromRgb(kStripTop));
    strip.setColorAt(1, QColor::fromRgb(kStripBottom));
    painter.fillRect(QRect(QPoint(2, 2), QPoint(w - 2, kStripHeight)), strip);

    // A blue frame with a white one inside it, around the window and around the panel.
    const auto frames = [&](const QRect& outer) {
        // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and
        // height, hence the -1; the white frame lies one pixel further in on each side.
        painter.setPen(QColor::fromRgb(kFrame));
        painter.drawRect(outer.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::white);
        painter.drawRect(outer.adjusted(1, 1, -2, -2));
    };
    frames(rect());
    frames(QRect(QPoint(4, kStripHeight), QPoint(w - 4, h - 4)));

    // Starts right after the two frame lines, at x 4 and 5 and y 20 and 21, so filling it leaves
    // them intact.
    const QRect panel(QPoint(6, 22), QPoint(w - 6, h - 6));
    painter.fillRect(panel, Qt::white);
    painter.setPen(QColor(200, 200, 200));
    // The divider lies in the gap between the number, which ends at y 44, and the text, which
    // begins at 52.
    painter.drawLine(10, 48, w - 10, 48);
}

void ArrivalPopup::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        close();
        return;
    }
    if (event->button() == Qt::LeftButton && event->position().y() < kStripHeight) {
        m_dragging = true;
        m_dragFrom = event->globalPosition().toPoint();
    }
}

void ArrivalPopup::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging)
        return;
    // Global coordinates are needed because local ones shift with the window as it moves. Each
    // event moves it by the step since the last one: from (300, 200) to (310, 205) is 10 right and
    // 5 down.
    const QPoint now = event->globalPosition().toPoint();
    move(pos() + (now - m_dragFrom));
    m_dragFrom = now;
}

void ArrivalPopup::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}

} // namespace vexlor::desktop
