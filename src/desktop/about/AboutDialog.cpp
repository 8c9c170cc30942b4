#include "desktop/about/AboutDialog.h"

#include "base/Version.h"
#include "desktop/app/Widgets.h"
#include "desktop/resources/ToolIcons.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QUrl>

namespace vexlor::desktop {

namespace {
constexpr int kWidth = 380;
constexpr int kHeight = 178;
constexpr int kPanelTop = AboutDialog::kBandHeight + 2;
const QColor kBandLeft(0xFF, 0xFF, 0xFF);
const QColor kBandRight(0xC0, 0xC0, 0xC0);

QLabel* TextLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int pixelSize,
                  bool bold) {
    auto* label = Named(new QLabel(text, parent), name, text);
    QFont font("Arial");
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->move(left, kPanelTop + top);
    label->adjustSize();
    return label;
}
} // namespace

void DrawGradientLeftToRight(QPainter& painter, const QRect& rect, const QColor& left, const QColor& right) {
    const int width = rect.width();
    if (width <= 0)
        return;
    painter.save();
    for (int x = rect.left(); x < rect.left() + width; ++x) {
        const int i = x - rect.left();
        const auto channel = [&](int a, int b) {
            return a + static_cast<int>(static_cast<double>(b - a) / width * i);
        };
        painter.fillRect(QRect(x, rect.top(), 1, rect.height()),
                         QColor(channel(left.red(), right.red()), channel(left.green(), right.green()),
                                channel(left.blue(), right.blue())));
    }
    painter.restore();
}

QString GetMyVersion() {
    const ProgramVersion v = GetAppVersion();
    return QString("%1.%2.%3.%4").arg(v.major).arg(v.minor).arg(v.release).arg(v.build);
}

QString AboutDialog::SiteAddress() {
    return "https://vexlor.example/";
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("formAbout");
    setWindowTitle("О программе");
    setModal(true);
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(false);

    auto* logo = Named(new QLabel(this), "imgLogo", "Логотип");
    logo->setGeometry(12, 0, 100, kBandHeight);
    logo->setPixmap(ToolIcon("logo").pixmap(48, 48));
    logo->setAlignment(Qt::AlignCenter);

    TextLabel(this, "labTitle", "Рассылка и прием СМС Vexlor", 8, 8, 13, true);
    m_version = TextLabel(this, "labVersion", VersionLine(), 8, 24, 13, false);
    TextLabel(this, "labNotice", "© Vexlor. Все права защищены.", 8, 44, 11, false);
    auto* link = TextLabel(this, "labSite",
                           QString("<a href=\"%1\" style=\"color:#0000FF\">vexlor</a>").arg(SiteAddress()),
                           296, 44, 11, false);
    link->setTextFormat(Qt::RichText);
    link->setToolTip("Открыть сайт Vexlor");
    link->setAccessibleName(link->toolTip());
    link->setCursor(Qt::PointingHandCursor);
    connect(link, &QLabel::linkActivated, this,
            [](const QString& address) { QDesktopServices::openUrl(QUrl(address)); });

    auto* close = Named(new QPushButton("Закрыть", this), "btnClose", "Закрыть");
    close->setGeometry((kWidth - 81) / 2, kHeight - 25 - 10, 81, 25);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

QString AboutDialog::VersionLine() const {
    return "версия " + GetMyVersion();
}

void AboutDialog::showEvent(QShowEvent* event) {
    m_version->setText(VersionLine());
    m_version->adjustSize();
    if (parentWidget() != nullptr)
        CenterOnParent(*this);
    QDialog::showEvent(event);
}

void AboutDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    DrawGradientLeftToRight(painter, QRect(0, 0, width(), kBandHeight), kBandLeft, kBandRight);
    // Engraved lines under the band and above the button row.
    painter.setPen(QColor(0xA0, 0xA0, 0xA0));
    painter.drawLine(0, kBandHeight, width(), kBandHeight);
    painter.setPen(Qt::white);
    painter.drawLine(0, kBandHeight + 1, width(), kBandHeight + 1);
}

} // namespace vexlor::desktop
