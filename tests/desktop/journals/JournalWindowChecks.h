#pragma once

// The journal windows' own checks; what every window test shares is in support/desktop/WindowTest.h.

#include "base/Windows1251.h"
#include "desktop/app/QtText.h"
#include "desktop/journals/JournalWindow.h"
#include "desktop/journals/NullableDateEdit.h"
#include "support/desktop/WindowTest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <functional>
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

} // namespace vexlor::test
