// The about box: its band painted left to right and the window itself, checked at known pixels.
#include "desktop/about/AboutDialog.h"

#include "desktop/Appearance.h"
#include "support/desktop/WindowTest.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

using namespace vexlor::desktop;

class AboutDialogTest : public QObject {
    Q_OBJECT
public:
    explicit AboutDialogTest(vexlor::test::WindowTestEnvironment&) {}

private slots:
    // The about band: column 0 white, column 379 of 380 stops at #C1C1C1.
    void aboutGradient() {
        QImage image = QImage(380, 2, QImage::Format_RGB32);
        QPainter painter(&image);
        DrawGradientLeftToRight(painter, QRect(0, 0, 380, 2), Qt::white, QColor(0xC0, 0xC0, 0xC0));
        painter.end();
        QCOMPARE(image.pixelColor(0, 1), QColor(0xFF, 0xFF, 0xFF));
        QCOMPARE(image.pixelColor(190, 0), QColor(255 - 31, 255 - 31, 255 - 31));
        QCOMPARE(image.pixelColor(379, 1), QColor(0xC1, 0xC1, 0xC1));
    }

    void emptyBandDrawsNothing() {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(QColor(1, 2, 3));
        QPainter painter(&image);
        DrawGradientLeftToRight(painter, QRect(0, 0, 0, 4), Qt::white, Qt::black);
        painter.end();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                QCOMPARE(image.pixelColor(x, y), QColor(1, 2, 3));
    }

    void aboutBox() {
        AboutDialog about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QCOMPARE(about.size(), QSize(380, 178));
        QCOMPARE(about.windowTitle(), QString("О программе"));
        QCOMPARE(about.findChild<QLabel*>("labVersion")->text(), QString("версия 1.3.0.400"));
        QCOMPARE(about.findChild<QLabel*>("labSite")->toolTip(), QString("Открыть сайт Vexlor"));
        // The places the texts have beside the usual font.
        const int panel = AboutDialog::kBandHeight + 2;
        QCOMPARE(about.findChild<QLabel*>("labTitle")->pos(), QPoint(8, panel + 8));
        QCOMPARE(about.findChild<QLabel*>("labVersion")->pos(), QPoint(8, panel + 24));
        QCOMPARE(about.findChild<QLabel*>("labNotice")->pos(), QPoint(8, panel + 44));
        QCOMPARE(about.findChild<QLabel*>("labSite")->pos(), QPoint(296, panel + 44));
        QCOMPARE(about.findChild<QPushButton*>("btnClose")->geometry(), QRect(149, 143, 81, 25));
        const QImage image = about.grab().toImage();
        QCOMPARE(image.pixelColor(0, 5), QColor(0xFF, 0xFF, 0xFF));
        QCOMPARE(image.pixelColor(379, 5), QColor(0xC1, 0xC1, 0xC1));
        QCOMPARE(image.pixelColor(379, 150), QColor(Qt::white));
        vexlor::test::SaveScreenshot(about, "about-box");
        // Esc closes it like the close button.
        QTest::keyClick(&about, Qt::Key_Escape);
        QVERIFY(!about.isVisible());
    }

    // The box paints its own light background, so a dark desktop palette must not paint light text on
    // it. (The button is the style's, in the palette's button colours.)
    void readableWithDarkPalette() {
        vexlor::test::DarkPaletteScope dark;
        AboutDialog about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        const QImage image = vexlor::test::SaveScreenshot(about, "about-box-dark");
        for (const char* name : {"labTitle", "labVersion", "labNotice", "labSite"}) {
            const auto* child = vexlor::test::Child<QWidget>(about, name);
            const double contrast = vexlor::test::TextContrastOf(image, about, *child);
            QVERIFY2(contrast >= 4.5, qPrintable(QString("%1: %2").arg(name).arg(contrast)));
        }
    }

    // A large system font: the texts and the button grow with it and the box with them.
    void largeFontFits() {
        vexlor::test::FontSizeScope large(14);
        AboutDialog about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        vexlor::test::SaveScreenshot(about, "about-box-14pt");
        const QRect inside = about.rect();
        for (const char* name : {"labTitle", "labVersion", "labNotice", "labSite"}) {
            auto* label = vexlor::test::Child<QLabel>(about, name);
            QVERIFY2(vexlor::test::LabelFits(*label), name);
            QVERIFY2(inside.contains(label->geometry()), name);
            // The texts are not left at the size they have beside the default font.
            QVERIFY2(label->fontInfo().pixelSize() >= QFontInfo(QApplication::font()).pixelSize() - 2, name);
        }
        auto* close = vexlor::test::Child<QPushButton>(about, "btnClose");
        QVERIFY(close->width() >= close->sizeHint().width());
        QVERIFY(close->height() >= close->sizeHint().height());
        QVERIFY(inside.contains(close->geometry()));
        // The texts do not run into each other or into the button.
        QVERIFY(about.findChild<QLabel*>("labVersion")->geometry().bottom() <
                about.findChild<QLabel*>("labNotice")->geometry().top());
        QVERIFY(about.findChild<QLabel*>("labNotice")->geometry().bottom() < close->geometry().top());
        QVERIFY(about.findChild<QLabel*>("labNotice")->geometry().right() <
                about.findChild<QLabel*>("labSite")->geometry().left());
    }
};

VEXLOR_WINDOW_TEST_MAIN(AboutDialogTest)

#include "AboutDialogTest.moc"
