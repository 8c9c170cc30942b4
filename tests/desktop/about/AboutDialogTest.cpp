// The about box: its band painted left to right and the window itself, checked at known pixels.
#include "desktop/about/AboutDialog.h"

#include "support/desktop/WindowTest.h"

#include <QImage>
#include <QLabel>
#include <QPainter>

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
        const QImage image = about.grab().toImage();
        QCOMPARE(image.pixelColor(0, 5), QColor(0xFF, 0xFF, 0xFF));
        QCOMPARE(image.pixelColor(379, 5), QColor(0xC1, 0xC1, 0xC1));
        QCOMPARE(image.pixelColor(379, 150), QColor(Qt::white));
        vexlor::test::SaveScreenshot(about, "about-box");
        // Esc closes it like the close button.
        QTest::keyClick(&about, Qt::Key_Escape);
        QVERIFY(!about.isVisible());
    }
};

VEXLOR_WINDOW_TEST_MAIN(AboutDialogTest)

#include "AboutDialogTest.moc"
