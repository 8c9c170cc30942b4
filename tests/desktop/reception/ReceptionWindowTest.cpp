// The reception switches, the arrival notification with its popup and the notification settings dialog,
// against a simulated modem on a pseudo-terminal.

#include "desktop/Appearance.h"
#include "desktop/LiteralText.h"
#include "desktop/app/QtText.h"
#include "desktop/mailing/MailingWindow.h"
#include "desktop/reception/ArrivalNotification.h"
#include "desktop/reception/ArrivalPopup.h"
#include "desktop/reception/NotificationSettingsDialog.h"
#include "desktop/reception/PopupPlacement.h"
#include "desktop/reception/ReceptionController.h"
#include "support/JournalFixture.h"
#include "support/ScriptedOperator.h"
#include "support/desktop/ModemWindowFixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

using namespace vexlor;
using namespace vexlor::desktop;
using namespace vexlor::test;
using State = ReceptionController::State;

// Lets a QVariant hold the popup pointer, which Qt needs for a signal argument of this type that
// is recorded or queued.
Q_DECLARE_METATYPE(vexlor::desktop::ArrivalPopup*)

namespace {

// Takes the fixture's reception profile and overrides just the two pauses and the answer timeout;
// whatever else ReceptionProfile() sets stays in force.
ChannelProfile QuickReception() {
    ChannelProfile profile = ReceptionProfile();
    profile.pauseAfterWrite = 5;
    profile.betweenReads = 5;
    profile.answerTimeout = 1500;
    return profile;
}

// Builds the PDU that the simulator delivers as an incoming message. The time stamp is fixed and
// the sender is left at the fixture's default, so the popup test can compare an exact number,
// "7-916-123-45-67".
std::string Pdu(const std::string& text) {
    vexlor::test::DeliverSpec spec;
    spec.text = text;
    spec.scts = vexlor::test::At(2026, 12, 14, 10, 0);
    return vexlor::test::MakeDeliverPdu(spec);
}

// Stands in for the screen's work area so that positions are exact numbers on whatever display
// runs the tests. A 200 x 200 popup at the bottom right ends at (1000 - 200, 700 - 200) = (800,
// 500).
const QRect kWorkArea(0, 0, 1000, 700);

} // namespace

// Tests that need a modem set m_params, call Start() to build the simulator, the notification and
// the controller, then On(), and inject a PDU. The arrival is stored through the controller's own
// database connection and then announced, and the recording members (m_alerts, m_sounds, m_popups,
// m_operator) show what came out. The placement, popup and dialog tests build their objects
// directly and need no Start().
class ReceptionWindowTest : public QObject {
    Q_OBJECT

private:
    // Replaced for each test, so the counts that Received() gives start from an empty table. It
    // must outlive the database and the files made under its root.
    std::unique_ptr<WindowTestEnvironment> m_home;
    // The test's own connection. The controller and the mailing window open theirs through the
    // openDatabase callbacks, and Received() reads here what they have stored.
    std::unique_ptr<Database> m_db;
    std::unique_ptr<Modem> m_modem;
    vexlor::test::ScriptedOperator m_operator;
    RecordingSounds m_sounds;
    // Shared with the notification and not just its starting value: a change made after Start()
    // applies to the next arrival, as the test of the command on receive relies on.
    NotifyParams m_params;
    // Serves as the window to be alerted and is compared by address; it is never shown, and one
    // instance serves all the tests.
    QWidget m_mainWindow;
    int m_alerts = 0;
    std::unique_ptr<ArrivalNotification> m_notification;
    std::unique_ptr<ReceptionController> m_reception;
    // Popups free themselves when closed, which turns the entry null but leaves it in the vector.
    // The size therefore counts the popups shown so far, not those still open.
    std::vector<QPointer<ArrivalPopup>> m_popups;

    // Builds the objects in order of dependence and leaves reception off. Needs init() to have
    // made m_home. Without an argument the simulator runs its default scenario.
    void Start(const sim::SimScenario& scenario = {}) {
        m_modem = std::make_unique<Modem>(scenario);
        m_notification = std::make_unique<ArrivalNotification>(m_params, &m_mainWindow, &m_sounds);
        // An alert for another window counts 100, so the single comparison with 1 fails for a
        // wrong window as well as for a missing or repeated alert.
        m_notification->alert = [this](QWidget* window) { m_alerts += window == &m_mainWindow ? 1 : 100; };
        m_notification->workArea = [] { return kWorkArea; };
        connect(m_notification.get(), &ArrivalNotification::popupShown, this,
                [this](ArrivalPopup* popup) { m_popups.emplace_back(popup); });
        ReceptionController::Options options;
        // The path is copied into the callback because the test of a pulled-out modem destroys
        // m_modem while the controller still lives.
        const std::string port = m_modem->Path();
        options.portName = [port] { return port; };
        // Each call opens a new connection from the copied path, so the controller does not share
        // m_db with the test.
        const std::string file = m_home->DatabasePath();
        options.openDatabase = [file] { return OpenStore(file); };
        options.setup.profile = QuickReception();
        options.setup.log = [](std::string_view, LogKind) {};
        m_reception = std::make_unique<ReceptionController>(m_operator, *m_notification, options);
    }

    // Switches reception on and runs the event loop until the start has finished. Returns false if
    // the state is not On within ten seconds, so callers wrap it in QVERIFY.
    bool On() {
        m_reception->SwitchOn();
        return QTest::qWaitFor([this] { return m_reception->CurrentState() == State::On; }, 10000);
    }

    // A file that cannot be opened reads as an empty string, so the result can be polled while
    // another process has yet to create the file.
    static QString ReadAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // A count query gives exactly one row, even for an empty table, so one Step() without a check
    // is enough.
    int Received() {
        auto query = m_db->Prepare("select count(*) from ReceivedSMS");
        query.Step();
        return static_cast<int>(query.IntAt(0));
    }

private slots:
    // Qt Test runs this before each test function and, for tests with data, before each row. The
    // home comes before the database because the path is taken from it.
    void init() {
        m_home = std::make_unique<WindowTestEnvironment>();
        m_db = std::make_unique<Database>(OpenStore(m_home->DatabasePath()));
        m_operator = {};
        m_sounds.played.clear();
        m_params = {};
        m_alerts = 0;
        m_popups.clear();
    }

    // Runs after a failed test too, so any member may still be empty. The controller goes first
    // because it works with the notification and the modem's port; the database is closed before
    // the home that holds its path goes.
    void cleanup() {
        m_reception.reset();
        // A popup that has closed by itself left a null pointer here, and deleting null does
        // nothing.
        for (auto& popup : m_popups)
            delete popup.data();
        m_popups.clear();
        m_notification.reset();
        m_modem.reset();
        m_db.reset();
        m_home.reset();
    }

    void switchesFollowTheStartAndTheStop() {
        Start();
        // The spy is connected before the switch-on, since it records just the signals sent after
        // its creation.
        QSignalSpy imei(m_reception.get(), &ReceptionController::imeiChanged);
        QVERIFY(m_reception->CanSwitchOn());
        QVERIFY(!m_reception->CanSwitchOff());
        m_reception->SwitchOn();
        // While the start is in progress neither switch is usable, and the interface did not wait.
        QCOMPARE(m_reception->CurrentState(), State::Starting);
        // No event has been processed since SwitchOn(), so the state cannot have moved on from
        // Starting between these checks.
        QVERIFY(!m_reception->CanSwitchOn());
        QVERIFY(!m_reception->CanSwitchOff());
        QTRY_COMPARE_WITH_TIMEOUT(m_reception->CurrentState(), State::On, 10000);
        QVERIFY(m_reception->CanSwitchOff());
        QVERIFY(m_reception->IsReceptionActive());
        // Waits because the signal may arrive after the state has become On.
        QTRY_COMPARE(imei.count(), 1);
        QCOMPARE(imei.at(0).at(0).toString(), QString("356938035643809"));
        // In PDU mode this command lists the stored messages of every status. One start sends it
        // once, which the mailing test uses to count how often the modem was prepared.
        QCOMPARE(m_modem->Commands("AT+CMGL=4"), 1);

        m_reception->SwitchOff();
        QTRY_COMPARE(m_reception->CurrentState(), State::Off);
        QVERIFY(m_reception->CanSwitchOn());
        QVERIFY(!m_reception->IsReceptionActive());
        // A normal start and stop must not bring up a single message box.
        QVERIFY(m_operator.messages.empty());
    }

    void incomingMessageShowsThePopupAlertsAndSounds() {
        Start();
        QVERIFY(On());
        m_modem->Sim().InjectIncoming(Pdu("Привет из сети"));
        // This waits for the last visible effect. The row, the alert and the sound are then
        // compared without waiting, so they have to be complete once the popup is out.
        QTRY_COMPARE_WITH_TIMEOUT(m_popups.size(), std::size_t(1), 10000);
        QCOMPARE(Received(), 1);
        QCOMPARE(m_alerts, 1);
        QCOMPARE(m_sounds.played, std::vector<std::string>{kArrivalSound});

        ArrivalPopup* popup = m_popups[0].data();
        QVERIFY(popup->isVisible());
        QVERIFY(popup->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(popup->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(popup->windowFlags() & Qt::WindowDoesNotAcceptFocus);
        QVERIFY(popup->testAttribute(Qt::WA_ShowWithoutActivating));
        // Having no focused widget at all is fine, as on a desktop where another program is
        // active; what counts is that the popup has not taken the focus.
        QVERIFY(QApplication::focusWidget() == nullptr || QApplication::focusWidget()->window() != popup);
        QCOMPARE(Child<QLabel>(*popup, "lblNumber")->text(), QString("Номер: 7-916-123-45-67"));
        QCOMPARE(Child<QLabel>(*popup, "lblText")->text(), QString("Привет из сети"));
        // Default corner: bottom right, sliding up from below the work area.
        QCOMPARE(popup->size(), QSize(200, 200));
        QCOMPARE(popup->StartPosition(), QPoint(800, 700));
        QCOMPARE(popup->Target(), QPoint(800, 500));
        // Waits for the slide to finish: 200 pixels up from y = 700 to y = 500 at an unchanged x.
        QTRY_COMPARE(popup->pos(), QPoint(800, 500));
        QVERIFY(!popup->Sliding());

        const QImage shot = SaveScreenshot(*popup, "popup");
        QCOMPARE(shot.pixel(0, 0), ArrivalPopup::kFrame);
        // One pixel in from the corner is white already, so the frame is exactly one pixel wide
        // there.
        QCOMPARE(shot.pixel(1, 1), qRgb(255, 255, 255));
        // The strip's gradient: light at its top, the window colour at its bottom.
        const auto near = [](QRgb a, QRgb b) {
            // The sampled rows hold mixed gradient colours and not the pure end colours, so each
            // channel may be off by up to 15.
            return std::abs(qRed(a) - qRed(b)) < 16 && std::abs(qGreen(a) - qGreen(b)) < 16 &&
                   std::abs(qBlue(a) - qBlue(b)) < 16;
        };
        QVERIFY(near(shot.pixel(100, 2), ArrivalPopup::kStripTop));
        QVERIFY(near(shot.pixel(100, 19), ArrivalPopup::kStripBottom));
        QCOMPARE(shot.pixel(8, 190), qRgb(255, 255, 255)); // the panel

        // The right button closes it, and closing frees it.
        QTest::mouseClick(popup, Qt::RightButton, {}, QPoint(100, 100));
        // Waiting runs the event loop, where Qt carries out deferred deletions; a plain check
        // right after the click could come too early.
        QTRY_VERIFY(m_popups[0].isNull());
    }

    // "Выполнять при получении СМС": the command gets the stored message, the text never reaching a shell;
    // only a command that cannot be started is said.
    void theCommandOnReceiveGetsTheStoredMessage() {
        // The Cyrillic folder name also checks that a path outside ASCII reaches the command
        // unharmed.
        const QString records = m_home->Root() + "/записи";
        QDir().mkpath(records);
        const QString script = m_home->Root() + "/record.sh";
        {
            // The inner scope closes the file before it is run: the text is flushed, and Linux
            // refuses to execute a file that is still open for writing.
            QFile file(script);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The standard input is saved first and the SMS_TEXT variable second, so once "text"
            // exists "in.json" has been written. printf with '%s' neither interprets the message
            // nor adds a line end.
            file.write("#!/bin/sh\ncat > \"$1/in.json\"; printf '%s' \"$SMS_TEXT\" > \"$1/text\"\n");
        }
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The single quotes keep each path one argument when the command line is split; the folder
        // arrives in the script as $1.
        m_params.RunOnReceive = ToUtf8("'" + script + "' '" + records + "'");
        Start();
        std::vector<std::string> refused;
        // Can be set only after Start(), which creates the notification.
        m_notification->cannotStart = [&](const std::string& text) { refused.push_back(text); };
        QVERIFY(On());
        // Quotes, two forms of command substitution, a line break and Cyrillic letters: had a
        // shell expanded the text on its way, the comparison below would differ.
        const std::string text = "Кто \"ты\"? $(id) `id`\nЁж";
        m_modem->Sim().InjectIncoming(Pdu(text));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(records + "/text"), 10000);
        // The redirection creates an empty file before printf fills it, so existence alone is not
        // enough and the content is waited for separately.
        QTRY_COMPARE_WITH_TIMEOUT(ReadAll(records + "/text"), QString::fromStdString(text), 5000);
        QTRY_VERIFY(ReadAll(records + "/in.json").contains("\"event\":\"receive\""));
        QCOMPARE(Received(), 1);
        QVERIFY(refused.empty());
        QVERIFY(m_operator.messages.empty());

        // The new command takes effect without a restart of the reception.
        m_params.RunOnReceive = "/no/such/program";
        m_modem->Sim().InjectIncoming(Pdu("Второе"));
        QTRY_COMPARE_WITH_TIMEOUT(refused.size(), std::size_t(1), 10000);
        QVERIFY(QString::fromStdString(refused[0]).contains("/no/such/program"));
        // A command that fails to start costs no message: the second one is stored as well.
        QCOMPARE(Received(), 2);
    }

    void settingsDialogEditsTheCommandOnReceive() {
        NotificationSettingsDialog dialog;
        NotifyParams params;
        params.RunOnReceive = "notify --to admin";
        dialog.Fill(params);
        auto* edit = Child<QLineEdit>(dialog, "edRunOnReceive");
        QCOMPARE(edit->text(), QString("notify --to admin"));
        QCOMPARE(edit->accessibleName(), QString::fromUtf8("Выполнять при получении СМС:"));
        edit->clear();
        QTest::keyClicks(edit, "  sh -c 'logger \"$SMS_FROM\"'  ");
        // The command does not belong to the popup's settings, so switching the popup off must not
        // discard it.
        Child<QCheckBox>(dialog, "chkUsePopup")->setChecked(false);
        // The two spaces typed at either end are trimmed, while the quotes and spaces inside the
        // command stay as typed.
        QCOMPARE(dialog.Result(params).RunOnReceive, std::string("sh -c 'logger \"$SMS_FROM\"'"));
    }

    // Storing does not depend on the notification switches, so the row is the one sign of an
    // arrival to wait for here.
    void withEverySwitchOffAnArrivalIsOnlyStored() {
        m_params.FlashOnToolBar = false;
        m_params.SoundNotify = false;
        m_params.UsePopup = false;
        Start();
        QVERIFY(On());
        m_modem->Sim().InjectIncoming(Pdu("Тихо"));
        QTRY_COMPARE_WITH_TIMEOUT(Received(), 1, 10000);
        // The row may appear before the notification has had its turn, so pending events are run
        // first; otherwise the checks for nothing could pass too early.
        QCoreApplication::processEvents();
        QCOMPARE(m_alerts, 0);
        QVERIFY(m_sounds.played.empty());
        QVERIFY(m_popups.empty());
    }

    // Both ways out of a mailing are covered, because the reception must get its port back even
    // when the run never starts.
    void mailingHandsThePortOverAndBack_data() {
        QTest::addColumn<bool>("portOpens");
        QTest::newRow("a whole run") << true;
        QTest::newRow("the mailing's port does not open") << false;
    }

    void mailingHandsThePortOverAndBack() {
        QFETCH(bool, portOpens);
        Start();
        QVERIFY(On());
        std::vector<State> states;
        // Declared after the vector and so destroyed before it. The controller lives on until
        // cleanup(), and a late stateChanged must not reach a vector that is gone.
        QObject scope; // the recording ends with the test
        ReceptionController* reception = m_reception.get();
        connect(reception, &ReceptionController::stateChanged, &scope,
                [&states, reception] { states.push_back(reception->CurrentState()); });
        AppSettings settings;
        settings.SMSDelay = 0;
        settings.ReportRequire = false;
        // Two numbers go into the list, hence the two submits expected of a whole run.
        const std::int64_t list = MakeList(*m_db, "Передача", "Текст", 2);
        MailingWindowContext context;
        context.op = &m_operator;
        context.settings = &settings;
        context.sounds = &m_sounds;
        // Through this pointer the mailing window can have reception release the port before a run
        // and take it again afterwards.
        context.reception = reception;
        const std::string file = m_home->DatabasePath();
        context.openDatabase = [file] { return OpenStore(file); };
        context.environment.profile.pauseAfterWrite = 10;
        context.environment.profile.betweenReads = 15;
        context.environment.profile.answerTimeout = 1500;
        MailingWindow window(context);
        // The second case names a path under the test's home where no device exists, so opening it
        // fails while the reception's own modem stays usable.
        const std::string port = portOpens ? m_modem->Path() : m_home->Root().toStdString() + "/no-modem";
        window.Open({port, list, "Передача", "Текст"});
        QSignalSpy finished(&window, &MailingWindow::runFinished);
        Child<QPushButton>(window, "btnStart")->click();
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 20000);

        QCOMPARE(m_modem->Submits(), portOpens ? 2 : 0);
        // The list must not stay marked as active, whether the run was completed or never got its
        // port.
        QVERIFY(!ListActiveByID(*m_db, list));
        // Off for the run, on again after it, on every way out: the modem was prepared for the reception
        // twice (and once more for a mailing that got its port).
        QCOMPARE(m_reception->CurrentState(), State::On);
        // The final state On would look the same had reception never let go of the port; the
        // recorded Off proves the handover.
        QVERIFY(std::find(states.begin(), states.end(), State::Off) != states.end());
        QCOMPARE(m_modem->Commands("AT+CMGL=4"), portOpens ? 3 : 2);
        QVERIFY(m_reception->CanSwitchOff());
        if (portOpens)
            QVERIFY(m_operator.messages.empty());
        else
            QVERIFY(!m_operator.messages.empty() &&
                    m_operator.messages[0].text.rfind("Ошибка открытия порта.", 0) == 0);
    }

    void pulledOutModemSwitchesReceptionOff() {
        Start();
        QVERIFY(On());
        QSignalSpy lost(m_reception.get(), &ReceptionController::switchedOffByDevice);
        // Destroying the simulator while the port is in use takes the device away from under the
        // controller, as pulling the cable would.
        m_modem.reset();
        QTRY_COMPARE_WITH_TIMEOUT(m_reception->CurrentState(), State::Off, 10000);
        QTRY_COMPARE(lost.count(), 1);
        QVERIFY(m_reception->CanSwitchOn());
        QVERIFY(!m_reception->CanSwitchOff());
        QTRY_COMPARE(m_operator.messages.size(), std::size_t(1));
        QCOMPARE(m_operator.messages[0].text,
                 std::string("Модем отключен от компьютера. Прием СМС выключен."));
    }

    void shutdownDuringAStartWaitsForIt() {
        sim::SimScenario scenario;
        scenario.rssi = 5; // the start asks about the weak signal
        Start(scenario);
        // The answer is scripted before the start, because the question comes up while Shutdown()
        // is waiting and nobody could answer it then.
        m_operator.answers = {Answer::Yes};
        m_reception->SwitchOn();
        // Called straight after SwitchOn(), with the start still under way. It returns when
        // everything has ended, so the checks below need no waiting.
        m_reception->Shutdown();
        // The start was let finish (its question answered), then switched off; nothing is left open.
        QCOMPARE(m_operator.questions.size(), std::size_t(1));
        QCOMPARE(m_reception->CurrentState(), State::Off);
        QVERIFY(!m_reception->IsReceptionActive());
        // Unlike SwitchOff(), after which reception can be switched on again, a shutdown is final.
        QVERIFY(!m_reception->CanSwitchOn());
    }

    // The offset moves the popup inwards from its side edge and leaves the height alone: 1000 -
    // 200 - 50 = 750 on the right, 50 on the left. The start lies just outside the work area along
    // the direction of movement.
    void popupPlacement_data() {
        QTest::addColumn<int>("corner");
        QTest::addColumn<int>("appearance");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<QPoint>("target");
        // Work area (0, 0, 1000, 700), popup 200 x 200.
        QTest::newRow("bottom right, vertical") << 3 << 1 << 0 << QPoint(800, 700) << QPoint(800, 500);
        // Without animation the start equals the target, so there is nothing to slide.
        QTest::newRow("no animation") << 3 << 0 << 0 << QPoint(800, 500) << QPoint(800, 500);
        QTest::newRow("right offset 50") << 1 << 1 << 50 << QPoint(750, -200) << QPoint(750, 0);
        QTest::newRow("left offset 50") << 0 << 1 << 50 << QPoint(50, -200) << QPoint(50, 0);
        QTest::newRow("bottom left, horizontal") << 2 << 2 << 0 << QPoint(-200, 500) << QPoint(0, 500);
        // The offset counts for the target, 1000 - 200 - 10 = 790, but not for a horizontal start,
        // which is the area's edge at 1000.
        QTest::newRow("top right, horizontal") << 1 << 2 << 10 << QPoint(1000, 0) << QPoint(790, 0);
    }

    void popupPlacement() {
        QFETCH(int, corner);
        QFETCH(int, appearance);
        QFETCH(int, offset);
        QFETCH(QPoint, start);
        QFETCH(QPoint, target);
        // The table's numbers are cast straight to the enums, so the enumerators' values are
        // checked too: 0 to 3 run top left, top right, bottom left, bottom right.
        const auto place = static_cast<PopupCorner>(corner);
        QCOMPARE(PopupTarget(kWorkArea, QSize(200, 200), offset, place), target);
        QCOMPARE(
            PopupStart(kWorkArea, QSize(200, 200), offset, place, static_cast<PopupAppearance>(appearance)),
            start);
    }

    void slideSlowsDownAndEndsAtTheTarget() {
        const QPoint start(800, 700);
        const QPoint target(800, 500);
        QCOMPARE(SlidePosition(start, target, 0), start);
        QCOMPARE(SlidePosition(start, target, 250), target);
        // A time past the end stays at the target, so a late timer tick cannot carry the popup
        // beyond it.
        QCOMPARE(SlidePosition(start, target, 5000), target);
        // Halfway in time the popup has gone more than half the way: 200 * (1 - sin(pi/4)) = 58.
        QCOMPARE(SlidePosition(start, target, 125), QPoint(800, 558));
        // Larger than the whole way of 200 pixels, so the first step passes. The steps then shrink
        // from about 31 pixels to about 2; equal steps are allowed because positions are whole
        // pixels.
        int previousStep = 1000;
        for (int t = 25; t <= 250; t += 25) {
            const int step = SlidePosition(start, target, t - 25).y() - SlidePosition(start, target, t).y();
            QVERIFY2(step <= previousStep, qPrintable(QString::number(t)));
            previousStep = step;
        }
    }

    void popupIsDraggedByItsTitleStripOnly() {
        NotifyParams params;
        // Places the popup at its target at once, so no slide moves it while the drag is measured.
        params.PopupDirect = PopupAppearance::Instant;
        auto* popup = new ArrivalPopup("Bank", "Text", params);
        // Turns null should the popup free itself, which makes the delete at the end harmless in
        // either case.
        QPointer<ArrivalPopup> guard(popup);
        popup->ShowAt(kWorkArea);
        QCOMPARE(popup->pos(), QPoint(800, 500));
        QCOMPARE(Child<QLabel>(*popup, "lblNumber")->text(), QString("Номер: Bank"));
        // Delivers the event synchronously. The global position is worked out from where the
        // window is at that moment, so the same local point means another screen point after a
        // move.
        const auto send = [popup](QEvent::Type type, QPoint local, Qt::MouseButton button,
                                  Qt::MouseButtons held) {
            QMouseEvent event(type, QPointF(local), QPointF(popup->mapToGlobal(local)), button, held, {});
            QApplication::sendEvent(popup, &event);
        };
        // Pressed below the strip: no drag.
        send(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, {130, 110}, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, {130, 110}, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(popup->pos(), QPoint(800, 500));
        // Pressed on the strip: the window follows the pointer until the button is released.
        send(QEvent::MouseButtonPress, {100, 10}, Qt::LeftButton, Qt::LeftButton);
        // The press was at (900, 510) on the screen and this move is at (870, 530). The difference
        // of (-30, +20) takes the window from (800, 500) to (770, 520).
        send(QEvent::MouseMove, {70, 30}, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(popup->pos(), QPoint(770, 520));
        // With the window moved, the local point (100, 10) is (870, 530) on the screen, exactly
        // where the pointer already was, so the release adds no movement.
        send(QEvent::MouseButtonRelease, {100, 10}, Qt::LeftButton, Qt::NoButton);
        send(QEvent::MouseMove, {0, 0}, Qt::NoButton, Qt::NoButton);
        QCOMPARE(popup->pos(), QPoint(770, 520));
        delete guard.data();
    }

    // Senders and texts come from strangers. An alphanumeric sender is whatever the sending side typed: it
    // must show as typed, never as a heading or a picture (which would also read a file), and characters
    // that turn the text around or cut it short must not hide what it says.
    void popupShowsOutsideTextsAsTheyCame_data() {
        // Byte arrays keep the raw bytes and a nul inside the text, which a plain C string would
        // cut short.
        QTest::addColumn<QByteArray>("sender");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("shownNumber");
        QTest::addColumn<QString>("shownText");
        QTest::newRow("heading") << QByteArray("<h1>Bank") << QByteArray("<h1>Your card is blocked</h1>")
                                 << QString("Номер: <h1>Bank") << QString("<h1>Your card is blocked</h1>");
        // Tags must stay visible in the message text as well as in the sender's name.
        QTest::newRow("picture") << QByteArray("<img src=x>") << QByteArray("<img src=x> <b>call</b>")
                                 << QString("Номер: <img src=x>") << QString("<img src=x> <b>call</b>");
        // The direction character is replaced by a visible substitute, not dropped. The literals
        // are split before "b" because it is a hexadecimal digit and would otherwise be read as
        // part of the escape.
        QTest::newRow("reversed") << QByteArray("\xE2\x80\xAEmoc.knab")
                                  << QByteArray("a\xE2\x81\xA6"
                                                "b")
                                  << QString("Номер: \xEF\xBF\xBDmoc.knab")
                                  << QString::fromUtf8("a\xEF\xBF\xBD"
                                                       "b");
        // The length is given because the constructor would stop at the nul: 7 characters, the nul
        // and 2 digits make 10. The split keeps the digits out of the octal escape. The nul is
        // dropped, and what follows it still shows.
        QTest::newRow("nul") << QByteArray("Bank")
                             << QByteArray("Code 12\0"
                                           "34",
                                           10)
                             << QString("Номер: Bank") << QString("Code 1234");
    }

    void popupShowsOutsideTextsAsTheyCame() {
        QFETCH(QByteArray, sender);
        QFETCH(QByteArray, text);
        QFETCH(QString, shownNumber);
        QFETCH(QString, shownText);
        NotifyParams params;
        params.PopupDirect = PopupAppearance::Instant;
        auto* popup = new ArrivalPopup(sender.toStdString(), text.toStdString(), params);
        QPointer<ArrivalPopup> guard(popup);
        popup->ShowAt(kWorkArea);
        const std::pair<const char*, QString> expected[] = {{"lblNumber", shownNumber},
                                                            {"lblText", shownText}};
        for (const auto& [name, shown] : expected) {
            const QLabel* label = Child<QLabel>(*popup, name);
            QCOMPARE(label->text(), shown);
            // text() returns the string that was set even when the label renders it as rich text,
            // so the layout has to be checked separately.
            QVERIFY2(vexlor::test::LaidOutAsLiteralText(*label), name); // not a heading, not a picture
        }
        delete guard.data();
    }

    // The popup paints its own light strip and panel: with a dark desktop palette its texts stay dark on
    // them, and the settings dialog, which paints nothing of its own, follows the palette.
    void readableWithDarkPalette() {
        // Must exist before the windows do, so that they are created under the dark palette; the
        // scope lasts to the end of the test.
        DarkPaletteScope dark;
        NotifyParams params;
        params.PopupDirect = PopupAppearance::Instant;
        auto* popup = new ArrivalPopup("79161234567", "Ваш код 1234. Никому его не говорите.", params);
        QPointer<ArrivalPopup> guard(popup);
        popup->ShowAt(kWorkArea);
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        const QImage shot = SaveScreenshot(*popup, "popup-dark");
        for (const char* name : {"lblCaption", "lblNumber", "lblText"}) {
            // Measured on the picture, so it judges the colours really painted. 4.5 to 1 is the
            // usual accessibility minimum for text of normal size.
            const double contrast = TextContrastOf(shot, *popup, *Child<QLabel>(*popup, name));
            QVERIFY2(contrast >= 4.5, qPrintable(QString("%1: %2").arg(name).arg(contrast)));
        }
        delete guard.data();

        NotificationSettingsDialog dialog;
        dialog.Fill(NotifyParams{});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QImage tune = SaveScreenshot(dialog, "popup-tune-dark");
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            // An empty or hidden label has no painted text whose contrast could be measured.
            if (label->text().isEmpty() || !label->isVisible())
                continue;
            const double contrast = TextContrastOf(tune, dialog, *label);
            QVERIFY2(contrast >= 4.5, qPrintable(QString("%1: %2").arg(label->text()).arg(contrast)));
        }
    }

    // A large desktop font: the settings dialog grows to show its texts whole.
    void settingsDialogWithLargeFont() {
        // Set before the dialog is built, so that its layout is computed with the large font.
        FontSizeScope large(14);
        NotificationSettingsDialog dialog;
        dialog.Fill(NotifyParams{});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        SaveScreenshot(dialog, "popup-tune-14pt");
        for (QLabel* label : dialog.findChildren<QLabel*>())
            QVERIFY2(LabelFits(*label), qPrintable(label->text()));
        // Check boxes are abstract buttons too, so their captions are covered along with the push
        // buttons.
        for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
    }

    void popupClosesByItselfWhenItsTimeIsUp() {
        NotifyParams params;
        params.PopupWaitTimer = 1;
        auto* popup = new ArrivalPopup("79161234567", "Text", params);
        QPointer<ArrivalPopup> guard(popup);
        popup->ShowAt(kWorkArea);
        QVERIFY(!guard.isNull());
        // The guard turning null proves that the popup was freed and not merely hidden, so no
        // delete follows. Five seconds leave room for the slide and the shortest waiting time.
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 5000);
    }

    void settingsDialogKeepsWhatItMayNotChange() {
        NotifyParams previous;
        previous.PopupWaitTimer = 25;
        // Differs from the popup's usual width of 200, so falling back to the default would be
        // noticed.
        previous.PopupWidth = 300;
        NotificationSettingsDialog dialog;
        dialog.Fill(previous);
        QCOMPARE(dialog.windowTitle(), QString("Параметры уведомления"));
        auto* popup = Child<QCheckBox>(dialog, "chkUsePopup");
        auto* wait = Child<QSpinBox>(dialog, "edPopupWaitTimer");
        auto* width = Child<QLineEdit>(dialog, "edPopupWidth");
        QCOMPARE(wait->minimum(), 1);
        QCOMPARE(wait->maximum(), 600);
        // Stepping up from 600 leads to 1, and down from 1 to 600.
        QVERIFY(wait->wrapping());
        QCOMPARE(Child<QComboBox>(dialog, "cbPopupPos")->currentText(), QString("Правый нижний угол"));
        QCOMPARE(Child<QComboBox>(dialog, "cbPopupDirect")->currentText(), QString("Вертикально"));

        // Only digits go into the size fields.
        width->clear();
        // The letter and the minus sign are refused one by one and typing goes on, which leaves
        // "123".
        QTest::keyClicks(width, "12a-3");
        QCOMPARE(width->text(), QString("123"));

        // Unchecking the popup greys its seven controls and keeps their values on OK.
        popup->click();
        for (const char* name : {"edPopupWaitTimer", "cbPopupPos", "cbPopupDirect", "edPopupWidth",
                                 "edPopupHeight", "edPopupOffset"})
            QVERIFY2(!Child<QWidget>(dialog, name)->isEnabled(), name);
        // A disabled field can still be set from code. With the popup off, Result() returns the
        // previous 25 and 300 and not the 99 and 123 in the fields.
        wait->setValue(99);
        // The sound switch does not depend on the popup, so its change is taken even while the
        // popup is off.
        Child<QCheckBox>(dialog, "chkSoundNotify")->click();
        NotifyParams result = dialog.Result(previous);
        QVERIFY(!result.UsePopup);
        QVERIFY(!result.SoundNotify);
        QCOMPARE(result.PopupWaitTimer, 25);
        QCOMPARE(result.PopupWidth, 300);

        // Checked again: the values are taken, an empty field keeps the previous one.
        popup->click();
        QVERIFY(wait->isEnabled());
        Child<QLineEdit>(dialog, "edPopupHeight")->clear();
        Child<QComboBox>(dialog, "cbPopupPos")->setCurrentIndex(0);
        result = dialog.Result(previous);
        // The 99 set while the field was grey is still there: switching the popup off ignores the
        // fields but does not reset them.
        QCOMPARE(result.PopupWaitTimer, 99);
        QCOMPARE(result.PopupWidth, 123);
        QCOMPARE(result.PopupHeight, previous.PopupHeight);
        QCOMPARE(result.PopupPos, PopupCorner::TopLeft);
        SaveScreenshot(dialog, "popup-tune");
    }

    void settingsDialogEditsTheStopListReplies() {
        NotifyParams previous;
        NotificationSettingsDialog dialog;
        dialog.Fill(previous);
        auto* replies = Child<QCheckBox>(dialog, "chkStopListByReplies");
        auto* optOut = Child<QLineEdit>(dialog, "edStopListOptOut");
        QVERIFY2(!replies->isChecked(), "off by default");
        QCOMPARE(optOut->text(), QString("СТОП, STOP, ОТПИСАТЬСЯ, ОТПИСКА, UNSUBSCRIBE"));
        QCOMPARE(Child<QLineEdit>(dialog, "edStopListOptIn")->text(), QString("СТАРТ, START"));
        // Taken whether or not the popup is on.
        Child<QCheckBox>(dialog, "chkUsePopup")->click();
        // Comes after the popup has been switched off, so the result shows that these settings do
        // not follow the popup's rule of keeping the previous values.
        replies->click();
        optOut->setText("Хватит, STOP");
        const NotifyParams result = dialog.Result(previous);
        QVERIFY(result.StopListByReplies);
        QCOMPARE(result.StopListOptOutWords, std::string("Хватит, STOP"));
        // The list of words for opting in was not touched and comes back exactly as filled in.
        QCOMPARE(result.StopListOptInWords, std::string("СТАРТ, START"));
    }

    // A screen reader changes the popup box with its toggle action, which is not a click; the popup's
    // controls follow all the same.
    void settingsDialogFollowsTheAccessibleToggle() {
        NotificationSettingsDialog dialog;
        dialog.Fill(NotifyParams{});
        QAccessibleInterface* popup =
            QAccessible::queryAccessibleInterface(Child<QCheckBox>(dialog, "chkUsePopup"));
        QVERIFY(popup != nullptr && popup->actionInterface() != nullptr);
        // The box starts checked, so the first toggle gives false and the second true. A dialog
        // that reacted to clicks alone would leave the controls in their old state here.
        for (const bool expected : {false, true}) {
            popup->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            QCOMPARE(dialog.Result(NotifyParams{}).UsePopup, expected);
            for (const char* name : {"edPopupWaitTimer", "cbPopupPos", "cbPopupDirect", "edPopupWidth",
                                     "edPopupHeight", "edPopupOffset"})
                QVERIFY2(Child<QWidget>(dialog, name)->isEnabled() == expected, name);
        }
    }
};

// Creates the application object before the test object, which has a QWidget as a member and could
// not be constructed without it.
QTEST_MAIN(ReceptionWindowTest)
#include "ReceptionWindowTest.moc"
