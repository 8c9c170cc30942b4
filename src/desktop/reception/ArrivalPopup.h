#pragma once

#include "base/Settings.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace vexlor::desktop {

// The arrival popup: a borderless tool window on top of the others, shown without taking the focus, that
// slides in at a corner of the work area, can be dragged by its title strip with the left button, and
// closes on the right button or when its time is up. It frees itself when closed.
// objectName "TTMWForm", by which the tests and the accessibility check find it.
class ArrivalPopup : public QWidget {
    Q_OBJECT
public:
    ArrivalPopup(const std::string& sender, const std::string& text, const NotifyParams& params);

    // Places the popup for the screen's work area, shows it and starts the slide and the close timer.
    void ShowAt(const QRect& workArea);

    QPoint Target() const { return m_target; }
    QPoint StartPosition() const { return m_start; }
    bool Sliding() const { return m_slide.isActive(); }

    // The title strip's gradient, top and bottom, and the frame colour.
    static constexpr QRgb kStripTop = 0xffcae9ff;
    static constexpr QRgb kStripBottom = 0xff60c0ff;
    static constexpr QRgb kFrame = 0xff0092dc;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SlideStep();

    NotifyParams m_params;
    QLabel* m_icon = nullptr;
    QLabel* m_caption = nullptr;
    QLabel* m_number = nullptr;
    QLabel* m_text = nullptr;
    QTimer m_slide;
    QTimer m_close;
    QElapsedTimer m_slideClock;
    QPoint m_start;
    QPoint m_target;
    bool m_dragging = false;
    QPoint m_dragFrom;
};

} // namespace vexlor::desktop
