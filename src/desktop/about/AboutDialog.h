#pragma once

#include <QDialog>
#include <QString>

class QLabel;

namespace vexlor::desktop {

// The about window's band painter: column by column from `left` at the left edge towards `right`; column
// i gets left + trunc((right - left) / width * i) per channel, so the last column stops just short of the
// second colour. Nothing for an empty rectangle.
void DrawGradientLeftToRight(QPainter& painter, const QRect& rect, const QColor& left, const QColor& right);

// "1.3.0.400": the version compiled into the program.
QString GetMyVersion();

// The about window: title, full version, the maker's notice and a link to the maker's site.
// objectName "formAbout", by which the tests and the accessibility check find it.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
    static constexpr int kBandHeight = 70;

    QString VersionLine() const;
    static QString SiteAddress();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_version;
};

} // namespace vexlor::desktop
