#pragma once

#include "desktop/app/Application.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <sys/stat.h>

namespace vexlor::test {

// A window test's own world: a fresh data directory, configuration folder and instance-slot folder,
// set before anything reads them.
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
    QString Root() const { return m_root.path(); }
    QString DataDir() const { return m_root.path() + "/data"; }
    QString RuntimeDir() const { return m_root.path() + "/runtime"; }

private:
    QTemporaryDir m_root;
};

// Writes a picture of the widget to $VEXLOR_SCREENSHOT_DIR/<name>.png (when the variable is set).
inline void SaveScreenshot(QWidget& widget, const QString& name) {
    const QByteArray dir = qgetenv("VEXLOR_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(QString::fromUtf8(dir));
    QVERIFY(widget.grab().save(QString::fromUtf8(dir) + "/" + name + ".png"));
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
