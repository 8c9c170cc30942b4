// The "Расписание" group of the mailing window: "Начать в:" with its countdown and Stop, the quiet hours
// and the daily limit going into the settings, on a clock the test sets.

#include "desktop/Appearance.h"
#include "desktop/app/Application.h"
#include "desktop/app/QtText.h"
#include "desktop/mailing/MailingWindow.h"
#include "journals/SendJournal.h"
#include "mailing/MailingListQueries.h"
#include "mailing/MailingTexts.h"
#include "support/ChannelFixture.h"
#include "support/ScriptedOperator.h"
#include "support/SettableClock.h"
#include "support/desktop/ModemWindowFixture.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QtTest>
#include <atomic>
#include <mutex>

using namespace vexlor;
using namespace vexlor::desktop;
using namespace vexlor::test;
using vexlor::testing::QuickMailing;

namespace {

// Runs the mailing window against a simulated modem and a clock that moves only when a test sets
// it, so countdowns, refusals and start times come out exact. init() builds a fresh home folder,
// database and modem with the clock at 10:00 on 4 January 2027, the day At() uses for its times.
// OpenWindow() then makes a list of three numbers and wires the window to the fixture's operator,
// settings, clock and traffic log. Tests act through the widgets, wait for the stage label or
// runFinished, and check the database and the logged modem commands. cleanup() ends a run that is
// still going before anything it uses is destroyed.
TDateTime At(int hour, int minute) {
    return EncodeDateTime({2027, 1, 4, hour, minute, 0, 0});
}

} // namespace

// The window gets the addresses of the operator, settings, sounds and clock, so these members must
// outlive it. The log hook also writes to m_traffic, which is declared after m_window and would be
// destroyed first, so cleanup() has to drop the window explicitly.
class MailingScheduleTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<WindowTestEnvironment> m_home;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<Modem> m_modem;
    vexlor::test::ScriptedOperator m_operator;
    RecordingSounds m_sounds;
    AppSettings m_settings;
    SettableClock m_clock;
    std::unique_ptr<MailingWindow> m_window;
    std::int64_t m_listId = 0;
    // Guards m_traffic, which the log hook appends to while a run goes on and the test reads. Take
    // it for every access.
    std::mutex m_trafficLock;
    std::string m_traffic;

    // Searches everything logged since init(). Pieces are joined without separators, so a command
    // logged in several parts is found too.
    bool TrafficHas(const std::string& text) {
        const std::lock_guard guard(m_trafficLock);
        return m_traffic.find(text) != std::string::npos;
    }

    // Must come before W() or Stage(), which look into m_window. An empty `resendOf` opens an
    // ordinary mailing; otherwise it is the start time of the mailing whose failed numbers are to
    // be sent again, written like "2027.01.04 09:00:00".
    MailingWindow& OpenWindow(const std::string& resendOf = {}) {
        m_listId = MakeList(*m_db, "Клиенты", "Привет", 3);
        MailingWindowContext context;
        context.op = &m_operator;
        context.settings = &m_settings;
        context.sounds = &m_sounds;
        const std::string file = m_home->DatabasePath();
        // Captures the path by value, as the callback can be called after this function has
        // returned. Each call opens a store of its own instead of sharing m_db.
        context.openDatabase = [file] { return OpenStore(file); };
        context.environment.profile = QuickMailing();
        context.environment.hooks.clock = &m_clock;
        context.environment.hooks.log = [this](std::string_view text, LogKind) {
            const std::lock_guard guard(m_trafficLock);
            m_traffic.append(text);
        };
        m_window = std::make_unique<MailingWindow>(context);
        MailingSetup setup{m_modem->Path(), m_listId, "Клиенты", "Привет"};
        setup.resendFailedOf = resendOf;
        m_window->Open(setup);
        m_window->show();
        return *m_window;
    }

    template <typename T> T* W(const char* name) { return Child<T>(*m_window, name); }
    QString Stage() { return W<QLabel>("lblStage")->text(); }

    // Checks "Начать в:", sets it to `at`, presses Старт and waits for the countdown.
    void StartScheduled(TDateTime at) {
        // A click toggles the box, so this works only while it is still unchecked, as it is in a
        // newly opened window.
        W<QCheckBox>("chkStartAt")->click();
        // Only the hour and minute are carried over, so `at` should be a whole minute.
        const DateTimeParts parts = DecodeDateTime(at);
        W<QDateTimeEdit>("edStartAt")
            ->setDateTime(
                QDateTime(QDate(parts.year, parts.month, parts.day), QTime(parts.hour, parts.minute)));
        // Returns once the click is handled. The callers do the waiting, through the stage text or
        // runFinished.
        W<QPushButton>("btnStart")->click();
    }

    void StopAndWaitForTheEnd() {
        // The spy is made before the click, so a signal emitted while the click is handled is not
        // missed.
        QSignalSpy finished(m_window.get(), &MailingWindow::runFinished);
        W<QPushButton>("btnStop")->click();
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() > 0, 30000);
    }

private slots:
    void init() {
        m_home = std::make_unique<WindowTestEnvironment>();
        // The database lies in the environment's folder, so the environment has to be created
        // first.
        m_db = std::make_unique<Database>(OpenStore(m_home->DatabasePath()));
        m_modem = std::make_unique<Modem>(sim::SimScenario{});
        m_operator = {};
        m_settings = {};
        // No pause between messages and no delivery reports, so a run of three numbers ends well
        // within the timeouts below.
        m_settings.SMSDelay = 0;
        m_settings.ReportRequire = false;
        m_clock.Set(At(10, 0));
        const std::lock_guard guard(m_trafficLock);
        m_traffic.clear();
    }

    void cleanup() {
        // Qt Test calls cleanup() after a failed test too, so the window may be missing or its run
        // still waiting for a start time. The run is ended first, then the window goes, then the
        // modem and database, and last the folder that holds the database file.
        if (m_window && m_window->IsRunning())
            StopAndWaitForTheEnd();
        m_window.reset();
        m_modem.reset();
        m_db.reset();
        m_home.reset();
    }

    void opensWithTheScheduleOffAndTheSettingsShown() {
        m_settings.QuietHours = true;
        // Quiet hours are kept as minutes from midnight: 22 * 60 = 1320 shows as 22:00 and 8 * 60
        // + 30 = 510 as 8:30.
        m_settings.QuietHoursFrom = 22 * 60;
        m_settings.QuietHoursTo = 8 * 60 + 30;
        m_settings.DailySmsLimit = 150;
        OpenWindow();
        QVERIFY(!W<QCheckBox>("chkStartAt")->isChecked());
        QVERIFY(!W<QDateTimeEdit>("edStartAt")->isEnabled());
        // With the clock at 10:00 the suggested start is 11:00 the same day, and it is shown even
        // while the field is disabled.
        QCOMPARE(W<QDateTimeEdit>("edStartAt")->dateTime(), QDateTime(QDate(2027, 1, 4), QTime(11, 0)));
        QVERIFY(W<QCheckBox>("chkQuietHours")->isChecked());
        QCOMPARE(W<QTimeEdit>("edQuietFrom")->time(), QTime(22, 0));
        QCOMPARE(W<QTimeEdit>("edQuietTo")->time(), QTime(8, 30));
        QCOMPARE(W<QSpinBox>("edDailyLimit")->value(), 150);

        // Each edit goes into the settings at once.
        W<QCheckBox>("chkQuietHours")->click();
        QVERIFY(!m_settings.QuietHours);
        QVERIFY(!W<QTimeEdit>("edQuietFrom")->isEnabled());
        W<QCheckBox>("chkQuietHours")->click();
        W<QTimeEdit>("edQuietFrom")->setTime(QTime(21, 15));
        W<QTimeEdit>("edQuietTo")->setTime(QTime(9, 0));
        W<QSpinBox>("edDailyLimit")->setValue(0);
        // 21:15 is stored as 21 * 60 + 15 = 1275 minutes.
        QCOMPARE(m_settings.QuietHoursFrom, 21 * 60 + 15);
        QCOMPARE(m_settings.QuietHoursTo, 9 * 60);
        QCOMPARE(m_settings.DailySmsLimit, 0);
        W<QCheckBox>("chkStartAt")->click();
        QVERIFY(W<QDateTimeEdit>("edStartAt")->isEnabled());
    }

    // Start waits with its countdown in every look of the desktop; Stop ends the run with nothing sent.
    void startAtCountsDownAndStopCancels_data() {
        // The test below runs once for each row, with init() and cleanup() around each run.
        QTest::addColumn<QString>("look");
        QTest::newRow("normal") << "normal";
        QTest::newRow("dark") << "dark";
        QTest::newRow("14pt") << "14pt";
    }
    void startAtCountsDownAndStopCancels() {
        QFETCH(QString, look);
        std::optional<LookScope> scope;
        // "normal" leaves the scope empty; "dark" passes true and "14pt" false. It is set before
        // OpenWindow(), so the window is built in that look.
        if (look != "normal")
            scope.emplace(look == "dark");
        MailingWindow& window = OpenWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        StartScheduled(At(10, 30));
        QTRY_COMPARE_WITH_TIMEOUT(
            Stage(), QString("Отложенный старт: рассылка начнется в 10:30, осталось 00:30:00"), 20000);
        // Five seconds before 10:30. The label must follow the clock that was set, not the real
        // time that has passed.
        m_clock.Set(EncodeDateTime({2027, 1, 4, 10, 29, 55, 0}));
        QTRY_COMPARE_WITH_TIMEOUT(
            Stage(), QString("Отложенный старт: рассылка начнется в 10:30, осталось 00:00:05"), 5000);
        // The longest form: a start on another day names its date.
        m_clock.Set(EncodeDateTime({2027, 1, 3, 23, 59, 0, 0}));
        // The clock now stands on the evening before: one minute to midnight plus 10 hours 30
        // minutes gives 10:31:00. Moving it backwards also shows that the remaining time is worked
        // out anew and not counted down.
        QTRY_COMPARE_WITH_TIMEOUT(
            Stage(), QString("Отложенный старт: рассылка начнется 04.01.2027 в 10:30, осталось 10:31:00"),
            5000);
        // The schedule takes no edits while the run waits.
        QVERIFY(W<QDateTimeEdit>("edStartAt")->isReadOnly());
        QVERIFY(W<QSpinBox>("edDailyLimit")->isReadOnly());
        // Taken before the label is given another text below, so the contrast check measures the
        // countdown itself.
        const QImage shot = SaveScreenshot(window, "mailing-start-at-" + look);
        QVERIFY2(LabelFits(*W<QLabel>("lblStage")), qPrintable(Stage()));
        {
            // The wait a start may show after a server restart fits the same line, the window as wide.
            QLabel& stage = *W<QLabel>("lblStage");
            const QString shown = stage.text();
            const int width = window.width();
            stage.setText(QString::fromUtf8(kAwaitingCopiesText).replace("%s", "45"));
            // Retried, because the layout may adjust to the new text only after events have been
            // processed.
            QTRY_VERIFY2_WITH_TIMEOUT(LabelFits(stage), qPrintable(stage.text()), 2000);
            QCOMPARE(window.width(), width);
            // Puts the countdown text back, so the swap leaves no trace for the steps that follow.
            stage.setText(shown);
        }
        if (look == "dark")
            QVERIFY(TextContrastOf(shot, window, *W<QLabel>("lblStage")) >= 4.5);
        QVERIFY2(ListActiveByID(*m_db, m_listId), "the list is held for the scheduled run");

        StopAndWaitForTheEnd();
        // AT+CMGS is the command that sends an SMS. Other modem commands may have been logged by
        // now, so only this one is ruled out.
        QVERIFY(!TrafficHas("AT+CMGS="));
        // Stopping must release the list again, or it would stay marked active with no run behind
        // it.
        QVERIFY(!ListActiveByID(*m_db, m_listId));
        QCOMPARE(Stage(), QString("Рассылка завершена"));
        QVERIFY(W<QPushButton>("btnStart")->isEnabled());
        QVERIFY(!W<QDateTimeEdit>("edStartAt")->isReadOnly());
    }

    void startAtReachedSendsTheList() {
        OpenWindow();
        QSignalSpy finished(m_window.get(), &MailingWindow::runFinished);
        StartScheduled(At(10, 1));
        // Waits until the countdown shows before moving the clock, so the run is really waiting
        // when its time comes.
        QTRY_VERIFY_WITH_TIMEOUT(Stage().startsWith("Отложенный старт"), 20000);
        QVERIFY(!TrafficHas("AT+CMGS="));
        // Set to exactly the start time: reaching it is enough, it need not be passed.
        m_clock.Set(At(10, 1));
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() > 0, 30000);
        QCOMPARE(ProcessedCount(*m_db, m_listId), 3);
    }

    // The journal's "Повторить неудачные" opens the window so: it names the mailing and sends to its
    // failed number alone.
    void resendSendsOnlyToTheFailedNumber() {
        MailingWindow& window = OpenWindow("2027.01.04 09:00:00");
        // The failure is written after the window was opened, since OpenWindow() creates the list.
        // The window therefore has to find the failed numbers when the run starts, not while
        // opening.
        SetProcessed(*m_db, m_listId, 3);
        SendRecord refused;
        refused.Number = "79160000002";
        refused.MR = kFailedSendMR;
        refused.Name = "Клиенты";
        // Must be the same moment as the string given to OpenWindow(), as that is how the failed
        // record is tied to the mailing being repeated.
        refused.StartTime = At(9, 0);
        refused.ListID = m_listId;
        InsertSendRecord(*m_db, refused);
        // Puts one of the three numbers back to unprocessed, so the final count of 3 is reached
        // only if that number is handled again.
        m_db->Prepare("update NumberList set Processed=0 where Number='79160000002'").Execute();
        QCOMPARE(Stage(), QString("Повтор неудачных из рассылки от 04.01.2027 09:00:00"));
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SaveScreenshot(window, "mailing-resend");

        QSignalSpy finished(m_window.get(), &MailingWindow::runFinished);
        W<QPushButton>("btnStart")->click();
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() > 0, 30000);
        QVERIFY(m_operator.messages.empty());
        // The new run starts at 10:00 by the clock, so this selects its records and leaves out the
        // 9:00 one inserted above. One row followed by none means exactly one number was sent to.
        Statement sent = m_db->Prepare("select Number from NumberLog where StartTime=:prmStr",
                                       {Binding::Text("prmStr", FormatStartTime(At(10, 0)))});
        QVERIFY(sent.Step());
        QCOMPARE(ToQt(sent.Text("Number")), QString("79160000002"));
        QVERIFY(!sent.Step());
        QCOMPARE(ProcessedCount(*m_db, m_listId), 3);
    }

    void startAtInThePastIsRefused() {
        OpenWindow();
        QSignalSpy finished(m_window.get(), &MailingWindow::runFinished);
        StartScheduled(At(9, 0));
        // A refused start still emits runFinished, so waiting for it works here as for a real run.
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() > 0, 20000);
        QCOMPARE(m_operator.messages.size(), std::size_t(1));
        QCOMPARE(ToQt(m_operator.messages[0].text),
                 QString("Время начала рассылки 04.01.2027 09:00 уже прошло. Укажите время в будущем."));
        QCOMPARE(ToQt(m_operator.messages[0].caption), QString("Внимание"));
        // Stricter than the check for AT+CMGS above: the start must be refused before any AT+
        // command reaches the modem.
        QVERIFY(!TrafficHas("AT+"));
        QVERIFY(W<QPushButton>("btnStart")->isEnabled());
    }
};

// The program's application object, as for the window's other tests.
int main(int argc, char** argv) {
    // Must exist before any widget is created. Declared ahead of the test object, it is also
    // destroyed after it.
    vexlor::desktop::Application app(argc, argv);
    MailingScheduleTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "MailingScheduleTest.moc"
