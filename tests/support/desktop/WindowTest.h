#pragma once

// What every window test shares: its own data, configuration and runtime folders, its main(), screenshots,
// the controls found by name and the answers given to the next modal window.

#include "desktop/app/Application.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace vexlor::test {

// A window test's own world: a fresh data directory, configuration folder and instance-slot folder, set
// before anything reads them. A test program makes one for its whole run (VEXLOR_WINDOW_TEST_MAIN), or one
// per test function when each needs an empty database.
class WindowTestEnvironment {
public:
    WindowTestEnvironment() {
        const QByteArray root = m_root.path().toUtf8();
        QDir(m_root.path()).mkpath("data");
        QDir(m_root.path()).mkpath("config");
        QDir(m_root.path()).mkpath("runtime");
        chmod((root + "/runtime").constData(), 0700);
        setenv("SMSVEXLOR_DATA_DIR", (root + "/data").constData(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/runtime").constData(), 1);
    }
    WindowTestEnvironment(const WindowTestEnvironment&) = delete;
    WindowTestEnvironment& operator=(const WindowTestEnvironment&) = delete;

    QString Root() const { return m_root.path(); }
    QString DataDir() const { return m_root.path() + "/data"; }
    QString RuntimeDir() const { return m_root.path() + "/runtime"; }
    // A database file of the test's own in the data directory.
    std::string DatabasePath() const { return (DataDir() + "/vexlor.sqlite3").toStdString(); }

private:
    QTemporaryDir m_root;
};

// Writes a picture of the widget to $VEXLOR_SCREENSHOT_DIR/<name>.png (when the variable is set) and gives
// it back for pixel checks.
inline QImage SaveScreenshot(QWidget& widget, const QString& name) {
    const QImage image = widget.grab().toImage();
    const QString dir = qEnvironmentVariable("VEXLOR_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        const QString file = dir + "/" + name + ".png";
        if (!image.save(file))
            QTest::qFail(qPrintable("the screenshot was not written: " + file), __FILE__, __LINE__);
    }
    return image;
}

// The control of the window with the given objectName; a missing one ends the test program.
template <typename T> T* Child(QWidget& window, const char* name) {
    T* child = window.findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr)
        qFatal("no control %s", name);
    return child;
}

// Runs `act` on the next modal window of type W once it is shown (a dialog or a message box opened with
// exec()), from the event loop that window runs. Call it before the command that opens the window. When
// none comes within `limit` it gives up, and the test fails on what it expected the window to do.
template <class W>
void WhenModal(std::function<void(W*)> act, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(1);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(timer, &QTimer::timeout, [timer, act, started, limit] {
        auto* widget = qobject_cast<W*>(QApplication::activeModalWidget());
        const bool shown = widget != nullptr && widget->isVisible();
        if (shown || started->elapsed() > limit.count()) {
            timer->stop();
            timer->deleteLater();
            if (shown)
                act(widget);
        }
    });
    timer->start();
}

// Names the user's documents folder `name` under the test's root the way the desktop names it
// (user-dirs.dirs in the configuration folder), made when `make`; gives its path.
inline QString UseDocumentsFolder(const QString& name, bool make) {
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString folder = QFileInfo(config).absolutePath() + "/" + name;
    QFile dirs(config + "/user-dirs.dirs");
    if (!dirs.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write user-dirs.dirs");
    dirs.write(("XDG_DOCUMENTS_DIR=\"" + folder + "\"\n").toUtf8());
    dirs.close();
    if (make)
        QDir().mkpath(folder);
    return folder;
}

// Answers the next save dialog with a file name; `startDirectory` receives the folder it opened in.
inline void AnswerSaveDialog(const QString& file, QString* startDirectory = nullptr) {
    WhenModal<QFileDialog>([file, startDirectory](QFileDialog* dialog) {
        if (startDirectory)
            *startDirectory = dialog->directory().absolutePath();
        dialog->selectFile(file);
        static_cast<QDialog*>(dialog)->accept();
    });
}

} // namespace vexlor::test

// main() for a window test: the environment first, then the application object with its error handling,
// then the test object.
#define VEXLOR_WINDOW_TEST_MAIN(TestClass)                                                                   \
    int main(int argc, char** argv) {                                                                        \
        vexlor::test::WindowTestEnvironment environment;                                                     \
        vexlor::desktop::Application app(argc, argv);                                                        \
        TestClass test(environment);                                                                         \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
