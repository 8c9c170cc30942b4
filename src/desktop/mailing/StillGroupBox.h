#pragma once

#include <QGroupBox>
#include <QPixmap>
#include <QString>

namespace vexlor::desktop {

// A group box that draws its frame and title once per size into a picture and then only copies it: the
// labels inside change with every number, and each change paints the box under them again (a desktop
// style may load its frame picture anew for every paint).
class StillGroupBox : public QGroupBox {
public:
    StillGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
    // Style, palette, font, enabled state: anything may change the look.
    void changeEvent(QEvent* event) override;

private:
    QPixmap m_frame;
    QString m_title;
};

} // namespace vexlor::desktop
