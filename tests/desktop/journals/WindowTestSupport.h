#pragma once

#include "base/Windows1251.h"
#include "desktop/app/QtText.h"
#include "desktop/journals/JournalWindow.h"
#include "desktop/journals/NullableDateEdit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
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

// Points the data directory and the settings into a fresh folder before anything reads them.
class WindowTestEnvironment {
public:
    WindowTestEnvironment() {
        QDir().mkpath(m_dir.path() + "/data");
        QDir().mkpath(m_dir.path() + "/config");
        qputenv("SMSVEXLOR_DATA_DIR", (m_dir.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + "/config").toUtf8());
    }
    QString Data() const { return m_dir.path() + "/data"; }

private:
    QTemporaryDir m_dir;
};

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

// Runs `act` on the next modal widget of type W once it is shown (a dialog opened with exec()).
template <class W> void WhenModal(std::function<void(W*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* widget = qobject_cast<W*>(QApplication::activeModalWidget());
            widget && widget->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(widget);
        }
    });
    timer->start();
}

// Answers the next save dialog with a file name.
inline void AnswerSaveDialog(const QString& file, QString* startDirectory = nullptr) {
    WhenModal<QFileDialog>([file, startDirectory](QFileDialog* dialog) {
        if (startDirectory)
            *startDirectory = dialog->directory().absolutePath();
        dialog->selectFile(file);
        static_cast<QDialog*>(dialog)->accept();
    });
}

inline void Screenshot(QWidget* widget, const QString& name) {
    const QByteArray dir = qgetenv("VEXLOR_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(QString::fromUtf8(dir));
    QVERIFY(widget->grab().save(QString::fromUtf8(dir) + "/" + name + ".png"));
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
