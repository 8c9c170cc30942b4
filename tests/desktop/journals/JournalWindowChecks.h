#pragma once

// The journal windows' own checks; what every window test shares is in support/desktop/WindowTest.h.

#include "base/Windows1251.h"
#include "desktop/Appearance.h"
#include "desktop/app/QtText.h"
#include "desktop/journals/JournalPaging.h"
#include "desktop/journals/JournalWindow.h"
#include "desktop/journals/NullableDateEdit.h"
#include "support/desktop/WindowTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

namespace vexlor::test {

// What the CSV save dialog showed when it opened.
struct CsvDialogSeen {
    QString folder;
    QStringList filters;
    QString selectedFilter;
    QString suggestedName;
    bool native = true;
};

// Answers the next CSV save dialog: the file `file` of the file type number `type`; takes a screenshot
// named `screenshot` when given.
inline void AnswerCsvDialog(const QString& file, int type, CsvDialogSeen* seen,
                            const QString& screenshot = {}) {
    WhenModal<QFileDialog>([=](QFileDialog* dialog) {
        seen->folder = dialog->directory().absolutePath();
        seen->filters = dialog->nameFilters();
        seen->selectedFilter = dialog->selectedNameFilter();
        if (const auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
            seen->suggestedName = name->text();
        seen->native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
        if (!screenshot.isEmpty())
            SaveScreenshot(*dialog, screenshot);
        dialog->selectNameFilter(dialog->nameFilters().value(type));
        dialog->selectFile(file);
        static_cast<QDialog*>(dialog)->accept();
    });
}

// A column's width is its design width widened with the type (the same factor for every column), and
// its title and `sample` (a widest usual value, e.g. a date) are shown whole.
inline void CheckColumnWidth(QTableView* grid, int column, int designWidth, const QString& sample) {
    QHeaderView* header = grid->horizontalHeader();
    const double scale = desktop::JournalWindow::ColumnScale(grid->fontMetrics());
    QVERIFY(scale >= 1.0);
    QCOMPARE(header->sectionSize(column), qRound(designWidth * scale));
    const QString title = grid->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    QVERIFY2(header->fontMetrics().horizontalAdvance(title) + margins <= header->sectionSize(column),
             qPrintable(title + " is clipped"));
    QVERIFY2(grid->fontMetrics().horizontalAdvance(sample) + 6 <= header->sectionSize(column),
             qPrintable(sample + " is clipped in " + title));
}

// What of a journal window or a filter dialog cannot be read in its picture: the visible labels, the
// column titles and the cells of the first `rows` rows, each with its contrast. Empty when all can be.
inline QString UnreadableTexts(QWidget& window, int rows) {
    const QImage shot = window.grab().toImage();
    QStringList unreadable;
    const auto check = [&](const QString& what, const QRect& area) {
        const double contrast = TextContrastIn(shot, area);
        if (contrast < 4.5)
            unreadable << QString("%1: %2").arg(what).arg(contrast, 0, 'f', 2);
    };
    for (QLabel* label : window.findChildren<QLabel*>())
        if (!label->text().isEmpty() && label->isVisible() && label->pixmap().isNull())
            check(label->objectName() + " " + label->text(),
                  QRect(label->mapTo(&window, QPoint()), label->size()));
    if (auto* grid = window.findChild<QTableView*>("grid"); grid != nullptr) {
        QHeaderView* titles = grid->horizontalHeader();
        const QPoint titlesAt = titles->viewport()->mapTo(&window, QPoint());
        const QPoint cellsAt = grid->viewport()->mapTo(&window, QPoint());
        for (int column = 0; column < grid->model()->columnCount(); ++column) {
            if (grid->isColumnHidden(column) || titles->sectionViewportPosition(column) >= titles->width())
                continue;
            check("title " + QString::number(column), QRect(titles->sectionViewportPosition(column), 0,
                                                            titles->sectionSize(column), titles->height())
                                                          .translated(titlesAt)
                                                          .adjusted(1, 1, -1, -1));
            for (int row = 0; row < rows; ++row) {
                const QModelIndex index = grid->model()->index(row, column);
                if (index.data().toString().isEmpty())
                    continue;
                check(QString("cell %1,%2").arg(row).arg(column),
                      grid->visualRect(index).translated(cellsAt).adjusted(1, 1, -1, -1));
            }
        }
    }
    return unreadable.join("; ");
}

// The titles of the grid's shown columns that do not fit their columns.
inline QString ClippedTitles(QTableView* grid) {
    QHeaderView* header = grid->horizontalHeader();
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    QStringList clipped;
    for (int column = 0; column < grid->model()->columnCount(); ++column) {
        const QString title = grid->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        if (!grid->isColumnHidden(column) &&
            header->fontMetrics().horizontalAdvance(title) + margins > header->sectionSize(column))
            clipped << title;
    }
    return clipped.join("; ");
}

// What of a window does not show whole: labels smaller than their texts and buttons narrower.
inline QString ClippedTexts(QWidget& window) {
    QStringList clipped;
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty() && !LabelFits(*label))
            clipped << label->objectName() + " " + label->text();
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->isVisible() && !button->text().isEmpty() && button->width() < button->sizeHint().width())
            clipped << button->objectName() + " " + button->text();
    return clipped.join("; ");
}

// The widgets the tab key visits from the window's start, by objectName; a date edit's inner field by the
// date edit's name, Qt's own inner parts left out.
inline QStringList TabOrder(QWidget* window) {
    QStringList names;
    for (QWidget* widget = window->nextInFocusChain(); widget != window;
         widget = widget->nextInFocusChain()) {
        if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(window) ||
            widget->objectName().startsWith("qt_"))
            continue;
        const auto* date = qobject_cast<const desktop::NullableDateEdit*>(widget->parentWidget());
        names << (date ? date->objectName() : widget->objectName());
    }
    return names;
}

inline std::string ReadFile(const QString& path) {
    std::ifstream in(desktop::ToUtf8(path), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Files of a folder other than the database's own.
inline QStringList FilesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files);
}

// Holds back the count of a view until the test lets it through, as a big journal's count comes well
// after its first rows. A failed test that never lets it through waits no longer than half a minute.
class CountGate {
public:
    void Open() {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_opened.notify_all();
    }
    void Wait() {
        std::unique_lock lock(m_mutex);
        m_opened.wait_for(lock, std::chrono::seconds(30), [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
};

// A journal's own page source whose count waits for the gate.
template <class Row> class HeldCountSource : public desktop::JournalPageSource<Row> {
public:
    HeldCountSource(std::unique_ptr<desktop::JournalPageSource<Row>> source, CountGate& gate)
        : m_source(std::move(source)), m_gate(gate) {}
    std::string QueryText() const override { return m_source->QueryText(); }
    std::int64_t Count() override {
        m_gate.Wait();
        return m_source->Count();
    }
    std::vector<Row> Page(std::int64_t first, int size, std::int64_t count) override {
        return m_source->Page(first, size, count);
    }

private:
    std::unique_ptr<desktop::JournalPageSource<Row>> m_source;
    CountGate& m_gate;
};

} // namespace vexlor::test
