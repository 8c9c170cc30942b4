// The program's windows made together by Desktop: the traffic log they keep in the data folder and the
// port the modem window shows.
#include "base/DataDirectory.h"
#include "base/TrafficLog.h"
#include "desktop/app/Desktop.h"
#include "desktop/app/QtText.h"
#include "desktop/mailing/MailingWindow.h"
#include "desktop/main/MainWindow.h"
#include "desktop/modem/ModemPortDialog.h"
#include "desktop/reception/ReceptionController.h"
#include "lists/ListCommands.h"
#include "settings/SettingsStore.h"
#include "support/ScriptedOperator.h"
#include "support/desktop/ModemWindowFixture.h"
#include "support/desktop/WindowTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

using namespace vexlor;
using namespace vexlor::desktop;

namespace {

std::filesystem::path LogFile() {
    return DataDirectory() / "gate_00.log";
}

std::string LogText() {
    std::ifstream in(LogFile(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

class DesktopSessionTest : public QObject {
    Q_OBJECT
public:
    explicit DesktopSessionTest(vexlor::test::WindowTestEnvironment& env) : m_env(env) {}

private:
    vexlor::test::WindowTestEnvironment& m_env;

private slots:
    void initTestCase() {
        vexlor::test::ScriptedOperator op;
        QVERIFY(OpenStoreOrRefuse(op));
    }
    void init() { std::filesystem::remove(LogFile()); }

    // A mailing from the desktop leaves its dialogue with the modem in the data folder's traffic log;
    // the log runs while the windows exist.
    void mailingLeavesItsTrafficInTheDataFolder() {
        vexlor::test::Modem modem(sim::SimScenario{});
        vexlor::test::ScriptedOperator op;
        {
            Desktop desktop(op, modem.Path());
            desktop.Settings().SMSDelay = 0;
            desktop.Settings().ReportRequire = false;
            const std::int64_t listId = vexlor::test::MakeList(desktop.Store(), "Клиенты", "Привет", 2);
            bool finished = false;
            vexlor::test::WhenModal<MailingWindow>([&finished](MailingWindow* window) {
                QObject::connect(window, &MailingWindow::runFinished, window, [window, &finished] {
                    finished = true;
                    window->findChild<QPushButton*>("btnClose")->click();
                });
                window->findChild<QPushButton*>("btnStart")->click();
            });
            desktop.Main().hooks.showMailing(MailingRequest{listId, "Клиенты", "Привет"});
            QVERIFY(finished);
            QCOMPARE(modem.Submits(), 2);
        }
        QVERIFY(TrafficLogPath().empty()); // the writer went with the windows
        const std::string log = LogText();
        QVERIFY2(log.find("[GT_S]: AT+CMGS=") != std::string::npos, log.c_str());
        QVERIFY2(log.find("[GT_S]: +CMGS:") != std::string::npos, log.c_str());
        QVERIFY2(log.find("[PR_S]: ") != std::string::npos, log.c_str());
    }

    // A reception that cannot open its port says why in the traffic log; the box stays the Russian one.
    void failedPortOpenLogsItsReason_data() {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no such port") << false
                                      << "[PR_R]: open error: 2 (No such file or directory) - ENOENT: no "
                                         "such port";
        QTest::newRow("held by another program") << true << "- EBUSY: another program holds the port";
    }
    void failedPortOpenLogsItsReason() {
        QFETCH(bool, locked);
        QFETCH(QString, reason);
        std::unique_ptr<vexlor::test::Modem> modem;
        int holder = -1;
        std::string port = ToUtf8(m_env.DataDir()) + "/no-such-modem";
        if (locked) {
            // Another program's lock on the device.
            modem = std::make_unique<vexlor::test::Modem>(sim::SimScenario{});
            port = modem->Path();
            holder = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            QVERIFY(holder >= 0);
            QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);
        }
        vexlor::test::ScriptedOperator op;
        {
            Desktop desktop(op, port);
            desktop.Reception().SwitchOn();
            QTRY_VERIFY_WITH_TIMEOUT(!op.messages.empty(), 20000);
            QCOMPARE(op.messages.front().text, std::string("Ошибка открытия порта."));
            desktop.Reception().Shutdown();
        }
        if (holder >= 0)
            ::close(holder);
        const std::string log = LogText();
        QVERIFY2(log.find(ToUtf8(reason)) != std::string::npos, log.c_str());
    }

    // The modem window shows the port of the session: empty at first use with no port set, the
    // simulated modem's with --simulated-modem.
    void modemWindowShowsTheSessionsPort_data() {
        QTest::addColumn<QString>("simulated");
        QTest::newRow("first use") << QString();
        QTest::newRow("simulated modem") << "/dev/pts/77";
    }
    void modemWindowShowsTheSessionsPort() {
        QFETCH(QString, simulated);
        vexlor::test::ScriptedOperator op;
        Desktop desktop(op, ToUtf8(simulated));
        QCOMPARE(desktop.Settings().COMPort, std::string());
        QString shown = "not shown";
        vexlor::test::WhenModal<ModemPortDialog>([&shown](ModemPortDialog* window) {
            shown = window->findChild<QComboBox*>("cbCOM")->currentText();
            QTest::keyClick(window, Qt::Key_Escape);
        });
        desktop.Main().Command("mnuSelectGSM")->trigger();
        QCOMPARE(shown, simulated);
        QCOMPARE(desktop.Settings().COMPort, std::string());
    }

    // A setting changed in a window is in the settings file at once, not only after the main window
    // closes: a program that is killed later keeps it.
    void changedSettingsAreWrittenAtOnce() {
        vexlor::test::ScriptedOperator op;
        Desktop desktop(op);
        QVERIFY(ReadSettings().TrunkEightIsRussian);
        desktop.Main().Command("mnuTrunkEight")->trigger();
        QVERIFY(!ReadSettings().TrunkEightIsRussian);

        vexlor::test::WhenModal<QDialog>([](QDialog* window) {
            window->findChild<QCheckBox*>("chkSoundNotify")->setChecked(false);
            window->accept();
        });
        desktop.Main().Command("mnuPopupTune")->trigger();
        QVERIFY(!ReadSettings().Notify.SoundNotify);
        QVERIFY(QFileInfo::exists(m_env.Root() + "/config/SMS Vexlor/SMS Vexlor.ini"));
        QVERIFY(op.messages.empty());
    }
};

VEXLOR_WINDOW_TEST_MAIN(DesktopSessionTest)
#include "DesktopSessionTest.moc"
