#pragma once

// The looks a window must survive: a dark desktop palette and a large system font, and a measure of how
// well a text stands out from what is behind it.

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QRect>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <optional>

namespace vexlor::test {

// The dark palette of the Fusion style as desktops set it.
inline QPalette DarkPalette() {
    QPalette dark;
    const QColor window(0x35, 0x35, 0x35);
    const QColor base(0x23, 0x23, 0x23);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::ToolTipBase, base);
    dark.setColor(QPalette::ToolTipText, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Button, window);
    dark.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::BrightText, Qt::red);
    dark.setColor(QPalette::Link, QColor(0x2A, 0x82, 0xDA));
    dark.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    dark.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    dark.setColor(QPalette::Midlight, QColor(0x42, 0x42, 0x42));
    dark.setColor(QPalette::Mid, QColor(0x2A, 0x2A, 0x2A));
    dark.setColor(QPalette::Dark, QColor(0x1A, 0x1A, 0x1A));
    dark.setColor(QPalette::Shadow, Qt::black);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, QColor(0x7F, 0x7F, 0x7F));
    return dark;
}

// The application's palette for as long as the scope lasts.
class DarkPaletteScope {
public:
    DarkPaletteScope() : m_before(QApplication::palette()) { QApplication::setPalette(DarkPalette()); }
    ~DarkPaletteScope() { QApplication::setPalette(m_before); }
    DarkPaletteScope(const DarkPaletteScope&) = delete;
    DarkPaletteScope& operator=(const DarkPaletteScope&) = delete;

private:
    QPalette m_before;
};

// The application's font at the given point size for as long as the scope lasts.
class FontSizeScope {
public:
    explicit FontSizeScope(int pointSize) : m_before(QApplication::font()) {
        QFont large = m_before;
        large.setPointSize(pointSize);
        QApplication::setFont(large);
    }
    ~FontSizeScope() { QApplication::setFont(m_before); }
    FontSizeScope(const FontSizeScope&) = delete;
    FontSizeScope& operator=(const FontSizeScope&) = delete;

private:
    QFont m_before;
};

// One of the two looks a window is checked in, for as long as the scope lasts: the dark palette or a
// 14 pt font; `Name()` for the screenshots.
class LookScope {
public:
    explicit LookScope(bool dark) : m_dark(dark) {
        if (dark)
            m_palette.emplace();
        else
            m_font.emplace(14);
    }
    QString Name() const { return m_dark ? QStringLiteral("dark") : QStringLiteral("14pt"); }

private:
    bool m_dark;
    std::optional<DarkPaletteScope> m_palette;
    std::optional<FontSizeScope> m_font;
};

// The contrast ratio of two colours as the web's accessibility guidelines count it: 1 for the same
// colour, 21 for black on white.
inline double ContrastRatio(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How well a text in `area` of the picture stands out: the background is the colour most of the area
// has, the text the pixel that differs from it the most (the core of a stroke). 1 when nothing shows.
inline double TextContrastIn(const QImage& image, const QRect& area) {
    const QRect inside = area & image.rect();
    QHash<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    if (counts.isEmpty())
        return 1;
    QRgb background = counts.constBegin().key();
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (it.value() > counts.value(background))
            background = it.key();
    double best = 1;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        best = std::max(best, ContrastRatio(QColor::fromRgb(background), QColor::fromRgb(it.key())));
    return best;
}

// The contrast of a child's text in a picture of its window.
inline double TextContrastOf(const QImage& windowImage, const QWidget& window, const QWidget& child) {
    const QRect area(child.mapTo(&window, QPoint(0, 0)), child.size());
    return TextContrastIn(windowImage, area);
}

// Whether a label shows its whole text: its size hint fits the place it was given.
inline bool LabelFits(const QLabel& label) {
    const QSize hint = label.sizeHint();
    return label.width() >= hint.width() && label.height() >= hint.height();
}

} // namespace vexlor::test
