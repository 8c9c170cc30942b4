// The grid's painting, checked at known pixels.
#include "desktop/main/GridDrawing.h"

#include "desktop/main/GridModel.h"
#include "desktop/main/NumberGridView.h"
#include "lists/NumberGrid.h"
#include "support/desktop/WindowTest.h"

#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSet>

using namespace vexlor::desktop;

namespace {

// The fill is a colour that no test here paints with, so a pixel still holding (1, 2, 3) was not
// drawn on. RGB32 keeps every pixel opaque, so colours read back compare exactly.
QImage Canvas(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(1, 2, 3));
    return image;
}

QColor Pixel(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

} // namespace

// The gradient function is checked first on a bare image, where every pixel can be worked out,
// then as part of a shown grid view, where positions are taken from the view's own geometry.
class GridDrawingTest : public QObject {
    Q_OBJECT
public:
    explicit GridDrawingTest(vexlor::test::WindowTestEnvironment&) {}

private slots:
    // The current cell's gradient: rows one step apart, the first one step from the top colour.
    void cellGradient_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<QColor>("bottom");
        QTest::addColumn<QList<QColor>>("rows");
        // Blue drops by 61 over 3 rows and the fraction of each drop is cut: 61/3 gives 20 and
        // 235, 122/3 gives 40 and 215, the full 61 gives 194.
        QTest::newRow("3 rows to #FFFFC2")
            << 3 << QColor(0xFF, 0xFF, 0xC2)
            << QList<QColor>{QColor(255, 255, 235), QColor(255, 255, 215), QColor(255, 255, 194)};
        // 18-pixel cell to #B4FFB4: red and blue step -75/18.
        QTest::newRow("grid cell") << 18 << QColor(0xB4, 0xFF, 0xB4)
                                   << QList<QColor>{QColor(251, 255, 251), QColor(247, 255, 247),
                                                    QColor(243, 255, 243)};
    }
    void cellGradient() {
        QFETCH(int, height);
        QFETCH(QColor, bottom);
        QFETCH(QList<QColor>, rows);
        // One spare pixel on each side of the rectangle, to catch drawing that spills over any
        // edge.
        QImage image = Canvas(5, height + 2);
        QPainter painter(&image);
        DrawGradientVertical(painter, QRect(1, 1, 3, height), Qt::white, bottom);
        painter.end();
        // Only the leading rows are listed for the 18-pixel case. The rectangle starts at y = 1,
        // so row i lies at 1 + i and the last row at y = height.
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(Pixel(image, 2, 1 + i), rows[i]);
        QCOMPARE(Pixel(image, 3, height), bottom);     // the last row reaches the second colour
        QCOMPARE(Pixel(image, 0, 1), QColor(1, 2, 3)); // nothing outside the rectangle
        QCOMPARE(Pixel(image, 4, 1), QColor(1, 2, 3));
        QCOMPARE(Pixel(image, 2, 0), QColor(1, 2, 3));
        QCOMPARE(Pixel(image, 2, height + 1), QColor(1, 2, 3));
    }

    void emptyRectanglesDrawNothing() {
        QImage image = Canvas(4, 4);
        QPainter painter(&image);
        DrawGradientVertical(painter, QRect(0, 0, 4, 0), Qt::white, Qt::black);
        painter.end();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                QCOMPARE(Pixel(image, x, y), QColor(1, 2, 3));
    }

    // One view goes through three states in order: blank, a filled grid with a current cell, and
    // the current cell moved. The last state reuses the positions measured in the second.
    void headersAndCells() {
        vexlor::NumberGrid grid;
        const vexlor::NumberOptions options;
        GridModel model(grid, options);
        NumberGridView view(&model);
        view.resize(400, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // Blank: the headers hold nothing but their bands and lines; the cell has no gradient.
        {
            const QImage header = view.horizontalHeader()->grab().toImage();
            const QSet<QRgb> allowed{QColor(0xF4, 0xF2, 0xE7).rgb(), QColor(0xF0, 0xEE, 0xE0).rgb(),
                                     QColor(0xEC, 0xE9, 0xD8).rgb(),
                                     view.palette().color(QPalette::Mid).rgb()};
            // The section's right edge and the header's bottom row are left out of the scan. Any
            // caption pixel inside would bring a colour outside the allowed set.
            const int sectionEnd = view.horizontalHeader()->sectionSize(0) - 2;
            for (int y = 0; y < header.height() - 1; ++y)
                for (int x = 0; x < sectionEnd; ++x)
                    QVERIFY2(allowed.contains(header.pixel(x, y)),
                             qPrintable(QString("%1,%2").arg(x).arg(y)));
            const QImage cells = view.viewport()->grab().toImage();
            QCOMPARE(cells.pixelColor(5, 1), view.palette().color(QPalette::Base));
        }

        grid.SetEditing();
        grid.SetSize(4, 4);
        grid.SetCell(1, 1, "+79001234567");
        // The grid was changed behind the model's back. Without the reload the model would not
        // have announced the new rows and columns to the view, and the index below relies on them.
        model.Reload();
        view.setCurrentIndex(model.index(1, 1)); // grid cell (2, 2)
        QCoreApplication::processEvents();

        const QImage columns = view.horizontalHeader()->grab().toImage();
        const int h = view.horizontalHeader()->height();
        // One pixel inside the section's left edge. The heights 1, h / 2 and h - 3 below then
        // sample the upper, middle and lower band.
        const int currentX = view.horizontalHeader()->sectionViewportPosition(1) + 1;
        const int otherX = view.horizontalHeader()->sectionViewportPosition(2) + 1;
        QCOMPARE(columns.pixelColor(otherX, 1), QColor(0xF4, 0xF2, 0xE7));
        QCOMPARE(columns.pixelColor(otherX, h / 2), QColor(0xF0, 0xEE, 0xE0));
        QCOMPARE(columns.pixelColor(otherX, h - 3), QColor(0xEC, 0xE9, 0xD8));
        QCOMPARE(columns.pixelColor(currentX, 1), QColor(0x7E, 0xA2, 0xDB));
        QCOMPARE(columns.pixelColor(currentX, h / 2), QColor(0x57, 0x86, 0xD0));
        QCOMPARE(columns.pixelColor(currentX, h - 3), QColor(0x31, 0x6A, 0xC5));

        // In the row header the bands run across the width, so the samples differ in x instead of
        // y.
        const QImage rows = view.verticalHeader()->grab().toImage();
        const int w = view.verticalHeader()->width();
        const int currentY = view.verticalHeader()->sectionViewportPosition(1) + 1;
        const int otherY = view.verticalHeader()->sectionViewportPosition(0) + 1;
        QCOMPARE(rows.pixelColor(1, otherY), QColor(0xF4, 0xF2, 0xE7));
        QCOMPARE(rows.pixelColor(w / 2, otherY), QColor(0xF0, 0xEE, 0xE0));
        QCOMPARE(rows.pixelColor(w - 3, otherY), QColor(0xEC, 0xE9, 0xD8));
        QCOMPARE(rows.pixelColor(1, currentY), QColor(0x7E, 0xA2, 0xDB));
        QCOMPARE(rows.pixelColor(w - 3, currentY), QColor(0x31, 0x6A, 0xC5));
        QCOMPARE(view.verticalHeader()->sectionSize(1), 18);

        // The current cell: gradient from its top row to its bottom row; other cells on white.
        const QImage cells = view.viewport()->grab().toImage();
        const QRect cell = view.visualRect(model.index(1, 1));
        const int x = cell.right() - 2;
        // Looks for the row where the gradient reaches its end colour, since that need not be the
        // bottom of the visual rectangle. If the colour never appears, the search stops at the
        // bottom and the comparison after it fails.
        int last = cell.top();
        while (last < cell.bottom() && cells.pixelColor(x, last) != QColor(0xB4, 0xFF, 0xB4))
            ++last;
        QCOMPARE(cells.pixelColor(x, last), QColor(0xB4, 0xFF, 0xB4));
        const int cellHeight = last - cell.top() + 1;
        QVERIFY(cellHeight >= 16);
        // The first row is already one step down: with 16, 17 or 18 rows 75 / cellHeight is 4, so
        // red and blue are 251.
        QCOMPARE(cells.pixelColor(x, cell.top()), QColor(255 - 75 / cellHeight, 255, 255 - 75 / cellHeight));
        // A flat fill in the first row's colour would pass the check above but not this one.
        QVERIFY(cells.pixelColor(x, cell.top() + cellHeight / 2).red() < 255 - 75 / cellHeight);
        const QRect other = view.visualRect(model.index(0, 2));
        QCOMPARE(cells.pixelColor(other.right() - 2, other.top() + 4), QColor(Qt::white));

        // Moving the current cell moves the highlight.
        view.setCurrentIndex(model.index(2, 2));
        QCoreApplication::processEvents();
        const QImage moved = view.horizontalHeader()->grab().toImage();
        // The positions still point into columns 1 and 2, so the two expected colours have changed
        // places.
        QCOMPARE(moved.pixelColor(currentX, 1), QColor(0xF4, 0xF2, 0xE7));
        QCOMPARE(moved.pixelColor(otherX, 1), QColor(0x7E, 0xA2, 0xDB));
    }
};

VEXLOR_WINDOW_TEST_MAIN(GridDrawingTest)

#include "GridDrawingTest.moc"
