/*
 * Builds a fixed-size modal box whose children are placed by hand-computed coordinates, without a
 * Qt layout. The constructor makes the labels at a size that follows the desktop font, measures
 * them, and derives the box's size and the button's place from those measurements, so each label
 * must have its final size before the next one is placed. Showing the box refreshes the version
 * text and centres the box on its parent; painting draws the white ground, the shaded band and the
 * engraved lines beneath the child widgets.
 */
#include "desktop/about/AboutDialog.h"

#include "base/Version.h"
#include "desktop/app/Widgets.h"
#include "desktop/resources/ToolIcons.h"

#include <QDesktopServices>
#include <QFontInfo>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <algorithm>

namespace vexlor::desktop {

namespace {
constexpr int kWidth = 380;
constexpr int kHeight = 178;
// The two rows between band and panel, 70 and 71, hold the engraved lines, so the panel starts at
// 72.
constexpr int kPanelTop = AboutDialog::kBandHeight + 2;
constexpr int kButtonWidth = 81;
constexpr int kButtonHeight = 25;
constexpr int kMargin = 8;
// Serves as a distance from the right edge: 380 - 296 = 84 pixels, which the link keeps when the
// box grows wider.
constexpr int kLinkLeft = 296;
// The pixel height of the usual desktop font, beside which the texts have their drawn sizes.
constexpr double kUsualFontPixels = 12;
const QColor kBandLeft(0xFF, 0xFF, 0xFF);
const QColor kBandRight(0xC0, 0xC0, 0xC0);

// The size is rounded to the nearest whole pixel: 13 at scale 1.25 is 16.25 and gives 16. The
// label is sized at once because the constructor reads its geometry to place its neighbours.
QLabel* TextLabel(QWidget* parent, const char* name, const QString& text, double scale, int pixelSize,
                  bool bold) {
    auto* label = Named(new QLabel(text, parent), name, text);
    QFont font("Arial");
    font.setPixelSize(static_cast<int>(pixelSize * scale + 0.5));
    font.setBold(bold);
    label->setFont(font);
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
        // The step may be negative, and the cast cuts towards zero. From 255 to 192 over 380
        // columns, column 190 is -31.5, cut to -31, giving 224; the last column, 379, gives 193.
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
    setAutoFillBackground(false);
    // The box paints its own white panel: its texts are dark whatever the desktop's colours.
    QPalette colours = palette();
    // Every colour group is set, so the texts stay black on white when the window loses the focus
    // too.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Window, Qt::white);
        colours.setColor(group, QPalette::WindowText, Qt::black);
    }
    setPalette(colours);

    auto* logo = Named(new QLabel(this), "imgLogo", "Логотип");
    logo->setGeometry(12, 0, 100, kBandHeight);
    logo->setPixmap(ToolIcon("logo").pixmap(48, 48));
    logo->setAlignment(Qt::AlignCenter);

    // The texts grow with a desktop font larger than the usual one, and the box with them.
    const double scale = std::max(1.0, QFontInfo(font()).pixelSize() / kUsualFontPixels);
    // The vertical offsets grow by the same factor as the letters. With a 15-pixel desktop font
    // the scale is 1.25 and an offset of 24 becomes 30.
    const auto scaled = [scale](int pixels) { return static_cast<int>(pixels * scale + 0.5); };
    auto* title = TextLabel(this, "labTitle", "Рассылка и прием СМС Vexlor", scale, 13, true);
    m_version = TextLabel(this, "labVersion", VersionLine(), scale, 13, false);
    auto* notice = TextLabel(this, "labNotice", "© Vexlor. Все права защищены.", scale, 11, false);
    auto* link = TextLabel(this, "labSite",
                           QString("<a href=\"%1\" style=\"color:#0000FF\">vexlor</a>").arg(SiteAddress()),
                           scale, 11, false);
    title->move(kMargin, kPanelTop + scaled(8));
    // Each line has a preferred offset but gives way to the one above it. QRect::bottom() is the
    // last row inside the rectangle, so adding 1 gives the first free row.
    m_version->move(kMargin, std::max(kPanelTop + scaled(24), title->geometry().bottom() + 1));
    notice->move(kMargin, std::max(kPanelTop + scaled(44), m_version->geometry().bottom() + 1));
    link->setTextFormat(Qt::RichText);
    // Measured again after the format is set: the link's width decides the box's width and the
    // link's own place below.
    link->adjustSize();
    link->setToolTip("Открыть сайт Vexlor");
    link->setAccessibleName(link->toolTip());
    link->setCursor(Qt::PointingHandCursor);
    connect(link, &QLabel::linkActivated, this,
            [](const QString& address) { QDesktopServices::openUrl(QUrl(address)); });

    auto* close = Named(new QPushButton("Закрыть", this), "btnClose", "Закрыть");
    // The style's own size hint wins where it is larger than 81 by 25, so a large font does not
    // cut the caption.
    const QSize button = QSize(kButtonWidth, kButtonHeight).expandedTo(close->sizeHint());
    // The widest row decides. The notice and the link share a row, so their widths and the margin
    // between them are added together.
    const int width =
        std::max({kWidth, title->geometry().right() + kMargin, m_version->geometry().right() + kMargin,
                  notice->geometry().right() + kMargin + link->width() + kMargin});
    // The link keeps its place at the right, moved left only as far as it needs to fit.
    link->move(std::min(width - (kWidth - kLinkLeft), width - kMargin - link->width()), notice->y());
    const int height = std::max(kHeight, notice->geometry().bottom() + 1 + kMargin + button.height() + 10);
    close->setGeometry((width - button.width()) / 2, height - button.height() - 10, button.width(),
                       button.height());
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Nothing is placed again after the constructor, so the box must not be resized.
    setFixedSize(width, height);
}

QString AboutDialog::VersionLine() const {
    return "версия " + GetMyVersion();
}

void AboutDialog::showEvent(QShowEvent* event) {
    // The text is set anew at every showing, and the label is measured again to fit it; the box
    // keeps the size the constructor gave it.
    m_version->setText(VersionLine());
    m_version->adjustSize();
    if (parentWidget() != nullptr)
        CenterOnParent(*this);
    QDialog::showEvent(event);
}

void AboutDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The white fill covers the whole box, so it has to come before the band and the lines.
    painter.fillRect(rect(), Qt::white);
    DrawGradientLeftToRight(painter, QRect(0, 0, width(), kBandHeight), kBandLeft, kBandRight);
    // Engraved lines under the band and above the button row.
    painter.setPen(QColor(0xA0, 0xA0, 0xA0));
    painter.drawLine(0, kBandHeight, width(), kBandHeight);
    painter.setPen(Qt::white);
    painter.drawLine(0, kBandHeight + 1, width(), kBandHeight + 1);
}

} // namespace vexlor::desktop
