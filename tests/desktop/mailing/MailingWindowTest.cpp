// The mailing window driven through its controls against a simulated modem on a pseudo-terminal.

#include "desktop/mailing/MailingWindow.h"

#include "base/DataDirectory.h"
#include "desktop/Appearance.h"
#include "desktop/Watchdog.h"
#include "desktop/app/Application.h"
#include "desktop/app/QtText.h"
#include "desktop/app/UiThread.h"
#include "desktop/mailing/ModemRowsGroup.h"
#include "desktop/mailing/SignalPictures.h"
#include "lists/StopList.h"
#include "mailing/MailingClaims.h"
#include "mailing/MailingListQueries.h"
#include "mailing/MailingTexts.h"
#include "support/ChannelFixture.h"
#include "support/CliRunner.h"
#include "support/ScriptedOperator.h"
#include "support/TempDir.h"
#include "support/desktop/ModemWindowFixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>
#include <algorithm>
#include <fstream>
#include <mutex>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

using namespace vexlor;
using namespace vexlor::desktop;
using namespace vexlor::test;
using vexlor::testing::QuickMailing;

namespace {

bool IsRed(QRgb pixel) {
    return qRed(pixel) > 180 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
}

// The operator of a program whose event loops end while the first question is up; its box, left by
// its loop, gives no button (Cancel).
class ExitAtFirstQuestion : public vexlor::test::ScriptedOperator {
public:
    Answer Ask(const Question& question) override {
        ScriptedOperator::Ask(question);
        if (questions.size() == 1)
            QApplication::exit(0);
        return Answer::Cancel;
    }
};

} // namespace

class MailingWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<WindowTestEnvironment> m_home;
    std::unique_ptr<Database> m_db;
    std::string m_dbFile; // the window's runs' database
    std::unique_ptr<Modem> m_modem;
    std::vector<std::unique_ptr<Modem>> m_modems;
    vexlor::test::ScriptedOperator m_operator;
    RecordingSounds m_sounds;
    AppSettings m_settings;
    std::vector<std::pair<std::vector<std::string>, TDateTime>> m_journalCalls;
    std::vector<std::pair<std::string, std::string>> m_summaryCalls;
    std::unique_ptr<MailingWindow> m_window;
    std::int64_t m_listId = 0;
    std::mutex m_trafficLock;
    std::string m_traffic; // the traffic log of the run, written from its thread

    // Whether the traffic log holds `first` and, after it, `then`.
    bool TrafficHas(const std::string& first, const std::string& then = "") {
        const std::lock_guard guard(m_trafficLock);
        const std::size_t at = m_traffic.find(first);
        return at != std::string::npos && m_traffic.find(then, at + first.size()) != std::string::npos;
    }

    void StartModem(const sim::SimScenario& scenario) { m_modem = std::make_unique<Modem>(scenario); }

    MailingWindow& OpenWindow(std::int64_t listId, const std::string& name, const std::string& text,
                              std::vector<std::string> morePorts = {}, std::string portName = {}) {
        MailingWindowContext context;
        context.morePorts = std::move(morePorts);
        context.op = &m_operator;
        context.settings = &m_settings;
        context.sounds = &m_sounds;
        context.openJournal = [this](const std::vector<std::string>& imeis, TDateTime start) {
            m_journalCalls.emplace_back(imeis, start);
        };
        context.openSummary = [this](const std::string& listName, const std::string& start) {
            m_summaryCalls.emplace_back(listName, start);
        };
        const std::string file = m_dbFile;
        context.openDatabase = [file] { return OpenStore(file); };
        context.environment.profile = QuickMailing();
        context.environment.hooks.log = [this](std::string_view text, LogKind) {
            const std::lock_guard guard(m_trafficLock);
            m_traffic.append(text);
        };
        m_window = std::make_unique<MailingWindow>(context);
        std::string port = m_modem ? m_modem->Path() : m_home->Root().toStdString() + "/no-modem";
        if (!portName.empty())
            port = portName;
        m_window->Open({port, listId, name, text});
        m_window->show();
        return *m_window;
    }

    // Three simulated modems, each with its own IMEI and signal.
    void StartModems(std::uint32_t answerDelayMs) {
        m_modems.clear();
        const int rssi[] = {20, 15, 12};
        for (int i = 0; i < 3; ++i) {
            sim::SimScenario scenario;
            scenario.imei = "35693803564380" + std::to_string(i + 1);
            scenario.rssi = rssi[i];
            scenario.answerDelayMs = answerDelayMs;
            m_modems.push_back(std::make_unique<Modem>(scenario));
        }
    }
    MailingWindow& OpenThreeModemWindow(std::int64_t listId, const std::string& name) {
        return OpenWindow(listId, name, "Текст", {m_modems[1]->Path(), m_modems[2]->Path()},
                          m_modems[0]->Path());
    }
    // The numbers a modem took a message for.
    static std::vector<std::string> SubmittedNumbers(Modem& modem) {
        std::vector<std::string> numbers;
        for (const auto& entry : modem.Sim().LogEntries())
            if (entry.contains("submit"))
                numbers.push_back(entry["submit"]["number"].get<std::string>());
        return numbers;
    }
    int Figure(const QString& name) { return W<QLabel>(qPrintable(name))->text().toInt(); }
    int RowSent(int row) { return Figure(QStringLiteral("lblModemSent%1").arg(row)); }
    QString RowText(const char* column, int row) {
        return W<QLabel>(qPrintable(QStringLiteral("%1%2").arg(column).arg(row)))->text();
    }
    int MarkedCount() {
        auto query =
            m_db->Prepare("select count(*) from NumberList where ListID=:prmInt and SendingMark is not null");
        query.BindInt("prmInt", m_listId);
        query.Step();
        return static_cast<int>(query.IntAt(0));
    }

    template <typename T> T* W(const char* name) { return Child<T>(*m_window, name); }
    QString Text(const char* name) { return W<QLabel>(name)->text(); }
    bool Finished(QSignalSpy& spy) { return spy.count() > 0; }
    bool Active() { return ListActiveByID(*m_db, m_listId); }
    int VisibleLevel() {
        int visible = -1;
        for (int level = 0; level < 6; ++level)
            if (!W<QLabel>(qPrintable(QStringLiteral("imgLevel%1").arg(level)))->isHidden())
                visible = visible == -1 ? level : 99;
        return visible;
    }

private slots:
    void init() {
        m_home = std::make_unique<WindowTestEnvironment>();
        m_dbFile = m_home->DatabasePath();
        m_db = std::make_unique<Database>(OpenStore(m_dbFile));
        m_operator = {};
        m_sounds.played.clear();
        m_settings = {};
        m_settings.SMSDelay = 0;
        m_journalCalls.clear();
        m_summaryCalls.clear();
        const std::lock_guard guard(m_trafficLock);
        m_traffic.clear();
    }

    void cleanup() {
        if (m_window && m_window->IsRunning()) {
            Child<QPushButton>(*m_window, "btnStop")->click();
            QSignalSpy finished(m_window.get(), &MailingWindow::runFinished);
            QTRY_VERIFY_WITH_TIMEOUT(!m_window->IsRunning(), 30000);
        }
        m_window.reset();
        m_modem.reset();
        m_modems.clear();
        m_db.reset();
        m_home.reset();
    }

    void opensWithTheSettingsAndNothingRunning() {
        m_settings.SMSDelay = 7;
        m_settings.ReportRequire = false;
        m_settings.ReportWaitForMins = 12;
        m_listId = MakeList(*m_db, "Клиенты", "Привет", 3);
        MailingWindow& window = OpenWindow(m_listId, "Клиенты", "Привет");

        QCOMPARE(window.windowTitle(), QString("Рассылка СМС"));
        QCOMPARE(W<QSpinBox>("edSMSPause")->value(), 7);
        QCOMPARE(W<QSpinBox>("edSMSPause")->minimum(), 0);
        QCOMPARE(W<QSpinBox>("edSMSPause")->maximum(), 60);
        QCOMPARE(W<QSpinBox>("edReportWaitFor")->value(), 12);
        QCOMPARE(W<QSpinBox>("edReportWaitFor")->minimum(), 1);
        QCOMPARE(W<QSpinBox>("edReportWaitFor")->maximum(), 60);
        QVERIFY(!W<QCheckBox>("chkReport")->isChecked());
        // Without reports the wait and the report statistics are greyed out.
        QVERIFY(!W<QSpinBox>("edReportWaitFor")->isEnabled());
        QVERIFY(!W<QLabel>("lblReportWaitFor")->isEnabled());
        QVERIFY(!W<QLabel>("lblReportsCaption")->isEnabled());
        QVERIFY(!W<QLabel>("lblReports")->isEnabled());
        QVERIFY(W<QPushButton>("btnStart")->isEnabled());
        QVERIFY(W<QPushButton>("btnClose")->isEnabled());
        QVERIFY(!W<QPushButton>("btnStop")->isEnabled());
        QVERIFY(!W<QPushButton>("btnShowNumberLog")->isEnabled());
        QCOMPARE(Text("lblTotal"), QString("0"));
        for (const char* name : {"lblProcessed", "lblSent", "lblReports"})
            QCOMPARE(Text(name), QString("0 (0%)"));
        QCOMPARE(Text("lblCurrentNumber"), QString("Текущий номер:"));
        QCOMPARE(W<QProgressBar>("ProgressBar")->value(), 0);
        QVERIFY(W<QPlainTextEdit>("memoTextSMS")->isReadOnly());
        QCOMPARE(W<QPlainTextEdit>("memoTextSMS")->size(), QSize(400, 80));
        QCOMPARE(VisibleLevel(), -1); // no picture before the first reading
        QCOMPARE(W<QPushButton>("btnStart")->accessibleName(), QString("Старт"));

        // Every change goes into the main window's settings at once.
        W<QCheckBox>("chkReport")->click();
        QVERIFY(m_settings.ReportRequire);
        QVERIFY(W<QSpinBox>("edReportWaitFor")->isEnabled());
        QVERIFY(W<QLabel>("lblReports")->isEnabled());
        W<QSpinBox>("edSMSPause")->setValue(3);
        W<QSpinBox>("edReportWaitFor")->setValue(2);
        QCOMPARE(m_settings.SMSDelay, 3);
        QCOMPARE(m_settings.ReportWaitForMins, 2);
        SaveScreenshot(window, "mailing-before");
    }

    // The window paints nothing of its own: with a dark palette its captions and figures stand out from
    // their backgrounds.
    void readableWithDarkPalette() {
        DarkPaletteScope dark;
        m_listId = MakeList(*m_db, "Клиенты", "Привет", 3);
        MailingWindow& window = OpenWindow(m_listId, "Клиенты", "Привет, это проверка текста");
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage shot = SaveScreenshot(window, "mailing-dark");
        for (QLabel* label : window.findChildren<QLabel*>()) {
            if (label->text().isEmpty() || !label->isVisible() || !label->isEnabled())
                continue;
            const double contrast = TextContrastOf(shot, window, *label);
            QVERIFY2(contrast >= 4.5, qPrintable(QString("%1: %2").arg(label->objectName()).arg(contrast)));
        }
    }

    // A 14 pt desktop font: the message box still shows four lines of some fifty letters, and every
    // caption and figure shows whole.
    void largeFontFits() {
        FontSizeScope large(14);
        m_listId = MakeList(*m_db, "Клиенты", "Привет", 3);
        MailingWindow& window = OpenWindow(m_listId, "Клиенты", "Привет, это проверка текста");
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SaveScreenshot(window, "mailing-14pt");
        auto* text = W<QPlainTextEdit>("memoTextSMS");
        const QFontMetrics metrics = text->fontMetrics();
        QVERIFY(text->viewport()->height() >= 4 * metrics.lineSpacing());
        QVERIFY(text->viewport()->width() >= 50 * metrics.averageCharWidth());
        for (QLabel* label : window.findChildren<QLabel*>())
            if (!label->text().isEmpty())
                QVERIFY2(LabelFits(*label), qPrintable(label->objectName()));
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->objectName()));
    }

    // A screen reader changes the box with its toggle action, which is not a click: the setting and the
    // greyed controls follow all the same.
    void reportBoxFollowsTheAccessibleToggle() {
        m_settings.ReportRequire = true;
        m_listId = MakeList(*m_db, "Клиенты", "Привет", 3);
        OpenWindow(m_listId, "Клиенты", "Привет");
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(W<QCheckBox>("chkReport"));
        QVERIFY(box != nullptr && box->actionInterface() != nullptr);
        QVERIFY(box->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        for (const bool expected : {false, true}) {
            box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            QCOMPARE(W<QCheckBox>("chkReport")->isChecked(), expected);
            QCOMPARE(m_settings.ReportRequire, expected);
            QCOMPARE(W<QSpinBox>("edReportWaitFor")->isEnabled(), expected);
            QCOMPARE(W<QLabel>("lblReportWaitFor")->isEnabled(), expected);
            QCOMPARE(W<QLabel>("lblReportsCaption")->isEnabled(), expected);
            QCOMPARE(W<QLabel>("lblReports")->isEnabled(), expected);
        }
    }

    // During a run the settings are read-only for a screen reader's toggle and value too; after it, not.
    void settingsIgnoreTheAccessibleActionsDuringARun() {
        StartModem({});
        m_settings.SMSDelay = 3;
        m_settings.ReportRequire = false;
        m_listId = MakeList(*m_db, "Пауза", "Текст", 5);
        MailingWindow& window = OpenWindow(m_listId, "Пауза", "Текст");
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(W<QCheckBox>("chkReport"));
        QVERIFY(box != nullptr && box->actionInterface() != nullptr);
        QSignalSpy finished(&window, &MailingWindow::runFinished);
        W<QPushButton>("btnStart")->click();
        QTRY_VERIFY_WITH_TIMEOUT(TrafficHas("+CMGS:", "OK"), 10000);
        box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(!W<QCheckBox>("chkReport")->isChecked());
        QVERIFY(!m_settings.ReportRequire);
        QVERIFY(!W<QSpinBox>("edReportWaitFor")->isEnabled());
        // The spin boxes likewise keep their values when set through the value interface.
        for (const char* name : {"edSMSPause", "edReportWaitFor"}) {
            QAccessibleInterface* field = QAccessible::queryAccessibleInterface(W<QSpinBox>(name));
            QVERIFY(field != nullptr && field->valueInterface() != nullptr);
            field->valueInterface()->setCurrentValue(7);
            QVERIFY2(W<QSpinBox>(name)->value() != 7, name);
        }
        QCOMPARE(m_settings.SMSDelay, 3);
        QCOMPARE(m_settings.ReportWaitForMins, AppSettings{}.ReportWaitForMins);
        W<QPushButton>("btnStop")->click();
        QTRY_VERIFY_WITH_TIMEOUT(Finished(finished), 20000);
        box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(W<QCheckBox>("chkReport")->isChecked());
        QVERIFY(m_settings.ReportRequire);
    }

    void wholeRunWithReportsWaitsInRedAndEndsWithTheBeep() {
        sim::SimScenario scenario;
        scenario.rssi = 14; // level 2
        scenario.ber = 1;
        scenario.reportDelayMs = 2500;
        StartModem(scenario);
        m_settings.ReportRequire = true;
        m_settings.ReportWaitForMins = 1;
        m_listId = MakeList(*m_db, "Клиенты", "Здравствуйте, [№1]!", 3);
        MailingWindow& window = OpenWindow(m_listId, "Клиенты", "Здравствуйте, [№1]!");
        QSignalSpy finished(&window, &MailingWindow::runFinished);

        W<QPushButton>("btnStart")->click();
        QVERIFY(!W<QPushButton>("btnStart")->isEnabled());
        QVERIFY(!W<QPushButton>("btnClose")->isEnabled());
        QTRY_VERIFY(W<QPushButton>("btnStop")->isEnabled());
        QVERIFY(W<QSpinBox>("edSMSPause")->isReadOnly());
        QVERIFY(W<QSpinBox>("edReportWaitFor")->isReadOnly());

        // The waiting stage: its label and the red bar.
        QTRY_COMPARE_WITH_TIMEOUT(Text("lblStage"), QString("Этап: ожидание отчетов о доставке"), 20000);
        // The bar counts the seconds of the wait (one minute here).
        QTRY_VERIFY_WITH_TIMEOUT((W<QProgressBar>("ProgressBar")->maximum() == 60 &&
                                  W<QProgressBar>("ProgressBar")->value() >= 1) ||
                                     Finished(finished),
                                 20000);
        if (!Finished(finished)) {
            QCOMPARE(W<QProgressBar>("ProgressBar")->maximum(), 60);
            QProgressBar* bar = W<QProgressBar>("ProgressBar");
            const QImage shot = SaveScreenshot(window, "mailing-during");
            const QPoint inChunk = bar->mapTo(&window, QPoint(3, bar->height() / 2));
            QVERIFY2(IsRed(shot.pixel(inChunk)), qPrintable(QColor(shot.pixel(inChunk)).name()));
            QVERIFY(!W<QPushButton>("btnClose")->isEnabled());
            QVERIFY(!W<QPushButton>("btnShowNumberLog")->isEnabled());
        }
        QTRY_VERIFY_WITH_TIMEOUT(Finished(finished), 60000);
        // Over: the stage says so and the bar is no longer red.
        QCOMPARE(Text("lblStage"), QString("Рассылка завершена"));
        QVERIFY(W<QProgressBar>("ProgressBar")->palette().color(QPalette::Highlight) != QColor(255, 0, 0));
        if (W<QProgressBar>("ProgressBar")->value() > W<QProgressBar>("ProgressBar")->minimum()) {
            QProgressBar* bar = W<QProgressBar>("ProgressBar");
            const QImage shot = SaveScreenshot(window, "mailing-over");
            const QPoint inChunk = bar->mapTo(&window, QPoint(3, bar->height() / 2));
            QVERIFY2(!IsRed(shot.pixel(inChunk)), qPrintable(QColor(shot.pixel(inChunk)).name()));
        }

        QCOMPARE(Text("lblTotal"), QString("3"));
        QCOMPARE(Text("lblProcessed"), QString("3 (100%)"));
        QCOMPARE(Text("lblSent"), QString("3 (100%)"));
        QCOMPARE(Text("lblReports"), QString("3 (100%)"));
        QCOMPARE(Text("lblCurrentNumber"), QString("Текущий номер: 79160000003"));
        QCOMPARE(W<QPlainTextEdit>("memoTextSMS")->toPlainText(), QString("Здравствуйте, Имя3!"));
        // A screen reader cannot change the text sent either.
        QAccessibleInterface* accessible =
            QAccessible::queryAccessibleInterface(W<QPlainTextEdit>("memoTextSMS"));
        QVERIFY(accessible && accessible->editableTextInterface());
        accessible->editableTextInterface()->replaceText(0, 5, "Прощайте");
        QTRY_COMPARE(W<QPlainTextEdit>("memoTextSMS")->toPlainText(), QString("Здравствуйте, Имя3!"));
        QCOMPARE(VisibleLevel(), 2);
        // The figures that change during a run keep one place; it holds their whole text.
        for (const char* name : {"lblCurrentNumber", "lblTotal", "lblProcessed", "lblSent", "lblReports"}) {
            QLabel* label = W<QLabel>(name);
            QVERIFY2(label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(label->text()),
                     name);
        }
        QCOMPARE(W<QLabel>("imgLevel2")->toolTip(),
                 QString("Уровень сигнала: 47%. Процент ошибок связи: 0.2 - 0.4%."));
        QCOMPARE(m_sounds.played, std::vector<std::string>{kRunCompleteSound});
        QVERIFY(W<QPushButton>("btnShowNumberLog")->isEnabled());
        QVERIFY(W<QPushButton>("btnStart")->isEnabled());
        QVERIFY(W<QPushButton>("btnClose")->isEnabled());
        QVERIFY(!W<QPushButton>("btnStop")->isEnabled());
        QVERIFY(!W<QSpinBox>("edSMSPause")->isReadOnly());
        QVERIFY(!Active());
        QCOMPARE(ProcessedCount(*m_db, m_listId), 3);
        QCOMPARE(m_modem->Submits(), 3);
        QVERIFY(m_operator.messages.empty());
        SaveScreenshot(window, "mailing-after");

        // "Журнал" hands the run's IMEI and start time to the send journal.
        W<QPushButton>("btnShowNumberLog")->click();
        QCOMPARE(m_journalCalls.size(), std::size_t(1));
        QCOMPARE(m_journalCalls[0].first, std::vector<std::string>{"356938035643809"});
        QVERIFY(m_journalCalls[0].second > 0);

        // Another copy takes the list: the refused Start leaves the journal of the last run usable.
        QVERIFY(ClaimListActive(*m_db, m_listId));
        W<QPushButton>("btnStart")->click();
        QTRY_COMPARE(finished.count(), 2);
        QVERIFY(W<QPushButton>("btnShowNumberLog")->isEnabled());
        W<QPushButton>("btnShowNumberLog")->click();
        QCOMPARE(m_journalCalls.size(), std::size_t(2));
        QCOMPARE(m_journalCalls[1], m_journalCalls[0]);
        SetListActive(*m_db, m_listId, false);
        m_operator.messages.clear();

        // A new run sets the bar back to its normal colour; the whole list is processed, so it asks
        // whether to start over, No preselected, and No sends nothing.
        m_operator.answers = {Answer::No};
        W<QPushButton>("btnStart")->click();
        QTRY_COMPARE(finished.count(), 3);
        QCOMPARE(m_operator.questions.size(), std::size_t(1));
        QCOMPARE(m_operator.questions[0].text, std::string(kRestartQuestion));
        QCOMPARE(m_operator.questions[0].caption, std::string("Вопрос"));
        QCOMPARE(m_operator.defaults[0], Answer::No);
        QVERIFY(W<QProgressBar>("ProgressBar")->palette().color(QPalette::Highlight) != QColor(255, 0, 0));
        QCOMPARE(m_modem->Submits(), 3);
        QCOMPARE(m_sounds.played.size(), std::size_t(1)); // a declined run does not beep
        QVERIFY(!Active());
    }

    void stopListedNumberIsSkippedAndTheSummaryOpensAfterTheRun() {
        StartModem({});
        m_settings.SMSDelay = 0;
        m_settings.ReportRequire = false;
        m_listId = MakeList(*m_db, "Клиенты", "Текст", 3);
        QVERIFY(AddToStopList(*m_db, {"79160000002", 0, StopListSource::Manual, std::nullopt, ""}));
        MailingWindow& window = OpenWindow(m_listId, "Клиенты", "Текст");
        QSignalSpy finished(&window, &MailingWindow::runFinished);
        QCOMPARE(Text("lblStopListedCaption"), QString("Пропущено (стоп-лист):"));
        QVERIFY(!W<QPushButton>("btnSummary")->isEnabled());
        W<QPushButton>("btnStart")->click();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QCOMPARE(Text("lblStopListed"), QString("1"));
        QCOMPARE(Text("lblProcessed"), QString("3 (100%)"));
        QCOMPARE(Text("lblSent"), QString("2 (67%)"));
        QCOMPARE(m_modem->Submits(), 2);
        QVERIFY(W<QPushButton>("btnSummary")->isEnabled());
        W<QPushButton>("btnSummary")->click();
        QCOMPARE(m_summaryCalls.size(), std::size_t(1));
        QCOMPARE(m_summaryCalls[0].first, std::string("Клиенты"));
        QCOMPARE(m_summaryCalls[0].second.size(), std::size_t(19));
    }

    void stopDuringThePauseRefusesCloseUntilTheEndStepsRan() {
        StartModem({});
        m_settings.SMSDelay = 3;
        m_settings.ReportRequire = false;
        m_listId = MakeList(*m_db, "Пауза", "Текст", 5);
        MailingWindow& window = OpenWindow(m_listId, "Пауза", "Текст");
        QSignalSpy finished(&window, &MailingWindow::runFinished);
        W<QPushButton>("btnStart")->click();
        // The modem has accepted the first message: the run is in its 3-s pause.
        QTRY_VERIFY_WITH_TIMEOUT(TrafficHas("+CMGS:", "OK"), 10000);
        // The window shows the run's figures while it goes, not only when it ends.
        QTRY_COMPARE(Text("lblCurrentNumber"), QString("Текущий номер: 79160000001"));
        QCOMPARE(Text("lblTotal"), QString("5"));
        QCOMPARE(W<QPlainTextEdit>("memoTextSMS")->toPlainText(), QString("Текст"));

        W<QPushButton>("btnStop")->click();
        QVERIFY(!W<QPushButton>("btnStop")->isEnabled());
        // Esc, the title bar and the button all find the window busy until the run has unwound.
        window.reject();
        window.close();
        QVERIFY(window.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(Finished(finished), 20000);
        QVERIFY(window.isVisible());
        QVERIFY(W<QPushButton>("btnClose")->isEnabled());
        QVERIFY(!Active());
        QCOMPARE(m_modem->Submits(), 1);
        // The first number went out; whether it counts as sent depends on whether Stop came before the
        // wait for its answer ended, and the window says what the database holds.
        QCOMPARE(Text("lblProcessed"), QString("1 (20%)"));
        const int sent = ProcessedCount(*m_db, m_listId);
        QVERIFY(sent <= 1);
        QCOMPARE(Text("lblSent"), ToQt(ShareText(sent, 5)));
        QCOMPARE(m_sounds.played.size(), std::size_t(1)); // a stopped run still went to its end
        W<QPushButton>("btnClose")->click();
        QVERIFY(!window.isVisible());
    }

    // A database that refuses the journal's writes (a full disk) stops the run after the send in flight;
    // the error reaches the program's error box and the end steps still run.
    void refusedJournalWriteStopsTheRunAndReachesTheErrorBox() {
        StartModem({});
        m_settings.ReportRequire = false;
        m_listId = MakeList(*m_db, "Диск", "Текст", 3);
        m_db->Execute("create trigger refuse_log before insert on NumberLog begin select raise(abort, "
                      "'database or disk is full'); end");
        QStringList boxes;
        Application::SetErrorBox(
            [&](const QString& caption, const QString& text) { boxes << caption << text; });
        MailingWindow& window = OpenWindow(m_listId, "Диск", "Текст");
        QSignalSpy finished(&window, &MailingWindow::runFinished);

        W<QPushButton>("btnStart")->click();
        QTRY_VERIFY_WITH_TIMEOUT(Finished(finished), 20000);
        QTRY_COMPARE(boxes.size(), 2);
        Application::SetErrorBox(nullptr);
        QCOMPARE(boxes[0], QString("Рассылка и прием СМС"));
        // The box in the user's words; SQLite's own message is for the exception log.
        QCOMPARE(boxes[1], QString("Ошибка базы данных: база данных отклонила изменение."));
        std::ifstream in(vexlor::DataDirectory() / "exceptions.log", std::ios::binary);
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        QVERIFY2(log.find("database or disk is full") != std::string::npos, log.c_str());
        QCOMPARE(m_modem->Submits(), 1); // the first send was answered, then the run stopped
        QCOMPARE(ProcessedCount(*m_db, m_listId), 0);
        QVERIFY(!Active());
        QVERIFY(W<QPushButton>("btnClose")->isEnabled());
        QVERIFY(W<QPushButton>("btnStart")->isEnabled());
    }

    void stopDuringTheWaitForReports() {
        sim::SimScenario scenario;
        scenario.reportStatuses = {}; // no report ever comes
        StartModem(scenario);
        m_settings.ReportRequire = true;
        m_listId = MakeList(*m_db, "Ждать", "Текст", 2);
        MailingWindow& window = OpenWindow(m_listId, "Ждать", "Текст");
        QSignalSpy finished(&window, &MailingWindow::runFinished);
        W<QPushButton>("btnStart")->click();
        QTRY_COMPARE_WITH_TIMEOUT(Text("lblStage"), QString("Этап: ожидание отчетов о доставке"), 20000);
        QVERIFY(!Finished(finished));
        W<QPushButton>("btnStop")->click();
        QTRY_VERIFY_WITH_TIMEOUT(Finished(finished), 10000);
        QVERIFY(!Active());
        QCOMPARE(Text("lblSent"), QString("2 (100%)"));
        QCOMPARE(Text("lblReports"), QString("0 (0%)"));
        QVERIFY(W<QPushButton>("btnShowNumberLog")->isEnabled());
    }

    void partlyProcessedListAsksWithCancelPreselected_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("processedShown");
        QTest::newRow("Да: the seven others") << int(Answer::Yes) << 7 << "10 (100%)";
        QTest::newRow("Нет: all ten again") << int(Answer::No) << 10 << "10 (100%)";
        QTest::newRow("Отмена: nothing") << int(Answer::Cancel) << 0 << "0 (0%)";
    }

    void partlyProcessedListAsksWithCancelPreselected() {
        QFETCH(int, answer);
        QFETCH(int, sent);
        QFETCH(QString, processedShown);
        StartModem({});
        m_settings.ReportRequire = false;
        m_listId = MakeList(*m_db, "Часть", "Текст", 10);
        SetProcessed(*m_db, m_listId, 3);
        MailingWindow& window = OpenWindow(m_listId, "Часть", "Текст");
        QSignalSpy finished(&window, &MailingWindow::runFinished);
        m_operator.answers = {static_cast<Answer>(answer)};
        W<QPushButton>("btnStart")->click();
        QTRY_VERIFY_WITH_TIMEOUT(Finished(finished), 30000);
        QCOMPARE(m_operator.questions.size(), std::size_t(1));
        QCOMPARE(m_operator.questions[0].text, std::string(kContinueQuestion));
        QCOMPARE(m_operator.questions[0].icon, MessageIcon::Question);
        QCOMPARE(m_operator.defaults[0], Answer::Cancel);
        QCOMPARE(m_modem->Submits(), sent);
        QCOMPARE(Text("lblProcessed"), processedShown);
        QVERIFY(!Active());
    }

    void listMailedByAnotherCopyIsRefused() {
        m_listId = MakeList(*m_db, "Занят", "Текст", 2);
        // Another copy of the program, a process with its own connection to the shared database, is
        // mailing it.
        const pid_t other = fork();
        QVERIFY(other >= 0);
        if (other == 0) {
            int code = 1;
            try {
                Database db = OpenStore(m_home->DatabasePath());
                code = ClaimListActive(db, m_listId) ? 0 : 2;
            } catch (...) {
            }
            _exit(code);
        }
        int status = 0;
        QCOMPARE(waitpid(other, &status, 0), other);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        StartModem({});
        MailingWindow& window = OpenWindow(m_listId, "Занят", "Текст");
        QSignalSpy finished(&window, &MailingWindow::runFinished);
        W<QPushButton>("btnStart")->click();
        QTRY_VERIFY(Finished(finished));
        QCOMPARE(m_operator.messages.size(), std::size_t(1));
        QCOMPARE(m_operator.messages[0].text,
                 std::string("Список \"Занят\" нельзя использовать, т.к. по нему идет рассылка."));
        QCOMPARE(m_operator.messages[0].caption, std::string("Внимание"));
        QCOMPARE(m_operator.messages[0].icon, MessageIcon::Error);
        QVERIFY(Active()); // still the other copy's
        QCOMPARE(m_modem->Commands("AT"), 0);
        QVERIFY(W<QPushButton>("btnStart")->isEnabled());
        QVERIFY(W<QPushButton>("btnClose")->isEnabled());
        QVERIFY(!W<QPushButton>("btnShowNumberLog")->isEnabled());
        QVERIFY(m_sounds.played.empty());
    }

    // Another copy of the program (the command line, a process of its own on the same database) is
    // mailing the list: Start asks whether this modem joins, No preselected. No is the lock's refusal as
    // ever; Yes mails the rest of the list through both modems, each number once.
    void listMailedByARunningCopyAsksToJoin_data() {
        QTest::addColumn<bool>("join");
        QTest::newRow("Нет: refused") << false;
        QTest::newRow("Да: joined") << true;
    }
    void listMailedByARunningCopyAsksToJoin() {
        QFETCH(bool, join);
        // The database the command line opens in the shared data directory.
        m_dbFile = (m_home->DataDir() + "/Local Tables/vexlor.sqlite3").toStdString();
        m_db = std::make_unique<Database>(OpenStore(m_dbFile));
        const int count = 8;
        m_listId = MakeList(*m_db, "Вместе", "Текст", count);
        Modem other(sim::SimScenario{});
        TempDir output;
        auto copy = StartCli({"--data-dir", m_home->DataDir().toStdString(), "mail", "--name", "Вместе",
                              "--port", other.Path(), "--pause", "1", "--no-report"},
                             {}, output.Path(), "copy");
        QTRY_VERIFY_WITH_TIMEOUT(other.Submits() >= 1, 20000);
        QVERIFY(Active());

        sim::SimScenario scenario;
        scenario.imei = "356938035643877";
        StartModem(scenario);
        m_settings.ReportRequire = false;
        MailingWindow& window = OpenWindow(m_listId, "Вместе", "Текст");
        QSignalSpy finished(&window, &MailingWindow::runFinished);
        m_operator.answers = {join ? Answer::Yes : Answer::No};
        W<QPushButton>("btnStart")->click();
        QTRY_VERIFY_WITH_TIMEOUT(Finished(finished), 60000);
        QCOMPARE(m_operator.questions.size(), std::size_t(1));
        QCOMPARE(m_operator.questions[0].text,
                 std::string("Список \"Вместе\" уже рассылается. Присоединить этот модем к рассылке?"));
        QCOMPARE(m_operator.questions[0].caption, std::string("Вопрос"));
        QCOMPARE(m_operator.defaults[0], Answer::No);
        const int status = copy->Wait();
        QVERIFY2(status == 0, copy->Err().c_str());
        QVERIFY(!Active());
        if (!join) {
            QCOMPARE(m_operator.messages.size(), std::size_t(1));
            QCOMPARE(m_operator.messages[0].text,
                     std::string("Список \"Вместе\" нельзя использовать, т.к. по нему идет рассылка."));
            QCOMPARE(m_modem->Commands("AT"), 0);
            QCOMPARE(other.Submits(), count);
            QVERIFY(!W<QPushButton>("btnShowNumberLog")->isEnabled());
            return;
        }
        QVERIFY(m_operator.messages.empty());
        QVERIFY(m_modem->Submits() >= 1);
        std::vector<std::string> all = SubmittedNumbers(other);
        for (const std::string& number : SubmittedNumbers(*m_modem))
            all.push_back(number);
        std::sort(all.begin(), all.end());
        QVERIFY2(std::adjacent_find(all.begin(), all.end()) == all.end(), "a number went out twice");
        QCOMPARE(static_cast<int>(all.size()), count);
        QCOMPARE(ProcessedCount(*m_db, m_listId), count);
        // This copy's records carry its own modem's IMEI, under the joint mailing's start time.
        auto query =
            m_db->Prepare("select count(*), count(distinct StartTime) from NumberLog where IMEI=:prmStr");
        query.BindText("prmStr", "356938035643877");
        query.Step();
        QCOMPARE(static_cast<int>(query.IntAt(0)), m_modem->Submits());
        QCOMPARE(static_cast<int>(query.IntAt(1)), 1);
        QVERIFY(W<QPushButton>("btnShowNumberLog")->isEnabled());
    }

    void weakSignalQuestions_data() {
        QTest::addColumn<int>("rssi");
        QTest::addColumn<int>("ber");
        QTest::addColumn<QString>("question");
        QTest::newRow("low level") << 11 << 0 << "Низкий уровень сигнала (38%).\rПродолжить?";
        QTest::newRow("many errors")
            << 15 << 5 << "Плохое качество связи - большой процент ошибок (3.2 - 6.4%).\rПродолжить?";
    }

    void weakSignalQuestions() {
        QFETCH(int, rssi);
        QFETCH(int, ber);
        QFETCH(QString, question);
        sim::SimScenario scenario;
        scenario.rssi = rssi;
        scenario.ber = ber;
        StartModem(scenario);
        m_listId = MakeList(*m_db, "Сигнал", "Текст", 2);
        MailingWindow& window = OpenWindow(m_listId, "Сигнал", "Текст");
        QSignalSpy finished(&window, &MailingWindow::runFinished);
        m_operator.answers = {Answer::No};
        W<QPushButton>("btnStart")->click();
        QTRY_VERIFY_WITH_TIMEOUT(Finished(finished), 20000);
        QCOMPARE(m_operator.questions.size(), std::size_t(1));
        QCOMPARE(ToQt(m_operator.questions[0].text), question);
        QCOMPARE(m_operator.questions[0].caption, std::string("Внимание"));
        QCOMPARE(m_operator.questions[0].icon, MessageIcon::Warning);
        QCOMPARE(m_modem->Submits(), 0);
        QVERIFY(!Active());
        QVERIFY(m_sounds.played.empty()); // a failed preparation does not beep
        QVERIFY(VisibleLevel() >= 0);     // the reading was shown before the question
    }

    void modemPulledOutDuringTheRun() {
        StartModem({});
        m_settings.SMSDelay = 1;
        m_settings.ReportRequire = false;
        m_listId = MakeList(*m_db, "Кабель", "Текст", 6);
        MailingWindow& window = OpenWindow(m_listId, "Кабель", "Текст");
        QSignalSpy finished(&window, &MailingWindow::runFinished);
        W<QPushButton>("btnStart")->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_modem->Submits() >= 1, 10000);
        m_modem.reset(); // the other end of the line is gone
        QTRY_VERIFY_WITH_TIMEOUT(Finished(finished), 30000);
        // The device-loss message; a message pulled away right after the body may also be named as a send
        // in doubt, in a message of its own after it.
        QVERIFY(std::any_of(m_operator.messages.begin(), m_operator.messages.end(),
                            [](const auto& message) { return message.text == kDeviceLostText; }));
        QVERIFY(!Active());
        QVERIFY(ProcessedCount(*m_db, m_listId) < 6);
        QVERIFY(W<QPushButton>("btnClose")->isEnabled());
        QVERIFY(W<QPushButton>("btnStart")->isEnabled());
        W<QPushButton>("btnClose")->click();
        QVERIFY(!window.isVisible());
    }

    // The event loops end (QCoreApplication::exit) while a question of the run is up, without asking the
    // windows: the mailing window, which would refuse to close during its run, goes with its run. The run
    // asks again after that: every question from the end of the loops on is answered Cancel, so the run
    // ends and the window, which waits for it, goes. The program ends instead of waiting for itself.
    void exitDuringAQuestionEndsTheRun() {
        StartModem({});
        m_listId = MakeList(*m_db, "Клиенты", "Текст", 2);
        // An earlier run sent to the first number and left the second in doubt: a run asks whether to send
        // to it again and then, the list being processed, whether to start over.
        SetProcessed(*m_db, m_listId, 1);
        m_db->Execute(
            "update NumberList set SendingMark='2026.01.05 10:00:00 356938035643809' where ID=(select "
            "max(ID) from NumberList)");
        ExitAtFirstQuestion op;
        QWidget mainWindow;
        mainWindow.show();
        MailingWindowContext context;
        context.op = &op;
        context.settings = &m_settings;
        context.sounds = &m_sounds;
        const std::string file = m_home->DatabasePath();
        context.openDatabase = [file] { return OpenStore(file); };
        context.environment.profile = QuickMailing();
        context.environment.hooks.log = [](std::string_view, LogKind) {};
        // A program that waits for itself never gets back from exec: the test then fails instead.
        const vexlor::test::Watchdog watchdog;
        bool windowGone = false;
        QTimer::singleShot(0, [&] {
            WhenModal<MailingWindow>(
                [](MailingWindow* window) { Child<QPushButton>(*window, "btnStart")->click(); });
            MailingWindow::ShowMailing(&mainWindow, context, {m_modem->Path(), m_listId, "Клиенты", "Текст"});
            windowGone = true;
        });
        const int status = QApplication::exec();
        ResumeAnswering();

        QCOMPARE(status, 0);
        QVERIFY(windowGone);
        QCOMPARE(op.questions.size(), std::size_t(1));
        QVERIFY(op.questions[0].text.starts_with("Результат отправки СМС на номера 79160000002"));
        QVERIFY(!Active());
        // The number in doubt was recorded, not sent again, and nothing was sent.
        QCOMPARE(ProcessedCount(*m_db, m_listId), 2);
        QCOMPARE(m_modem->Submits(), 0);
    }

    // With one modem the window has no rows: it is the window it always was.
    void oneModemShowsNoRows() {
        m_listId = MakeList(*m_db, "Один", "Текст", 2);
        MailingWindow& window = OpenWindow(m_listId, "Один", "Текст");
        QVERIFY(window.findChild<QWidget*>("gbModems") == nullptr);
        QVERIFY(window.findChild<QWidget*>("chkSameModem") == nullptr);
    }

    // Three modems mail one list: a row each, the statistics count the whole list, and the modem pulled
    // out in the middle drops out with its message while the two others mail the rest. No number goes
    // out twice; every number is sent or, the one the pulled modem had in flight, in doubt.
    void threeModemsMailOneListAndOneIsPulledOut() {
        StartModems(150);
        m_settings.ReportRequire = false;
        m_listId = MakeList(*m_db, "Три", "Текст", 40);
        MailingWindow& window = OpenThreeModemWindow(m_listId, "Три");
        QSignalSpy finished(&window, &MailingWindow::runFinished);
        for (int row = 1; row <= 3; ++row) {
            QCOMPARE(RowText("lblModemPort", row), ToQt(m_modems[row - 1]->Path()));
            QCOMPARE(RowText("lblModemSent", row), QString("0"));
        }
        QCOMPARE(W<QLabel>("lblModemsSent")->text(), QString("0"));

        W<QPushButton>("btnStart")->click();
        QTRY_VERIFY_WITH_TIMEOUT(RowSent(1) >= 1 && RowSent(2) >= 2 && RowSent(3) >= 1, 20000);
        QCOMPARE(RowText("lblModemImei", 2), QString("356938035643802"));
        QCOMPARE(RowText("lblModemState", 1), QString("Рассылка"));
        QCOMPARE(W<QLabel>("lblModemsState")->text(), QString("В работе: 3 из 3"));
        QVERIFY(!W<QLabel>("imgModemSignal3")->pixmap().isNull());
        QCOMPARE(W<QLabel>("imgModemSignal1")->toolTip(), ToQt(ShowSignalLevel(20, 0).hint));
        QVERIFY(W<QLabel>("imgModemSignal1")->toolTip() != W<QLabel>("imgModemSignal3")->toolTip());
        SaveScreenshot(window, "mailing-3-modems");

        const std::vector<std::string> pulledNumbers = SubmittedNumbers(*m_modems[1]);
        m_modems[1].reset(); // the second modem's cable
        QTRY_COMPARE_WITH_TIMEOUT(RowText("lblModemState", 2), QString("Выбыл"), 20000);
        QCOMPARE(W<QLabel>("lblModemState2")->toolTip(), QString(kDeviceLostText));
        QVERIFY(!Finished(finished));
        QVERIFY(!W<QPushButton>("btnClose")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(Finished(finished), 60000);

        QVERIFY(std::any_of(m_operator.messages.begin(), m_operator.messages.end(),
                            [](const auto& message) { return message.text == kDeviceLostText; }));
        std::vector<std::string> all = pulledNumbers;
        for (int i : {0, 2})
            for (const std::string& number : SubmittedNumbers(*m_modems[static_cast<std::size_t>(i)]))
                all.push_back(number);
        std::sort(all.begin(), all.end());
        QVERIFY2(std::adjacent_find(all.begin(), all.end()) == all.end(), "a number went out twice");
        // Each number of the list went out once; the one in doubt, if any, is settled, not left marked.
        QCOMPARE(static_cast<int>(all.size()), 40);
        QCOMPARE(ProcessedCount(*m_db, m_listId) + MarkedCount(), 40);

        // The rows add up to the line below them and to the statistics: every number sent or, the one in
        // flight when the cable went, counted with the pulled modem's errors.
        int rowsSent = 0;
        int rowsErrors = 0;
        for (int row = 1; row <= 3; ++row) {
            rowsSent += RowSent(row);
            rowsErrors += Figure(QStringLiteral("lblModemErrors%1").arg(row));
        }
        QCOMPARE(rowsSent + rowsErrors, 40);
        QVERIFY(rowsErrors <= 1);
        QCOMPARE(Figure("lblModemsErrors"), rowsErrors);
        QCOMPARE(Figure("lblModemsSent"), rowsSent);
        QCOMPARE(Text("lblTotal"), QString("40"));
        QCOMPARE(Text("lblSent"), ToQt(ShareText(rowsSent, 40)));
        QCOMPARE(Text("lblProcessed"), QString("40 (100%)"));
        QCOMPARE(RowText("lblModemState", 1), QString("Закончил"));
        QCOMPARE(RowText("lblModemState", 3), QString("Закончил"));
        QCOMPARE(W<QLabel>("lblModemsState")->text(), QString("В работе: 0 из 3"));
        QCOMPARE(RowText("lblModemNumber", 1), QString());
        QCOMPARE(RowText("lblModemImei", 3), QString("356938035643803"));
        QVERIFY(!Active());
        QVERIFY(W<QPushButton>("btnClose")->isEnabled());
        QVERIFY(W<QPushButton>("btnStart")->isEnabled());
        QVERIFY(!W<QPushButton>("btnStop")->isEnabled());
        QVERIFY(W<QPushButton>("btnShowNumberLog")->isEnabled());
        SaveScreenshot(window, "mailing-3-modems-after");
        // "Журнал": the mailing's records of all three modems, the pulled one's too.
        W<QPushButton>("btnShowNumberLog")->click();
        QCOMPARE(m_journalCalls.size(), std::size_t(1));
        const std::vector<std::string> imeis{"356938035643801", "356938035643802", "356938035643803"};
        QCOMPARE(m_journalCalls[0].first, imeis);
        QVERIFY(m_journalCalls[0].second > 0);
        QCOMPARE(m_sounds.played, std::vector<std::string>{kRunCompleteSound});
    }

    // The delivery reports of every modem count in the statistics, not only the first one's.
    void threeModemsCountEveryModemsReports() {
        StartModems(0);
        m_settings.ReportRequire = true;
        m_settings.ReportWaitForMins = 1;
        m_listId = MakeList(*m_db, "Отчеты", "Текст", 9);
        MailingWindow& window = OpenThreeModemWindow(m_listId, "Отчеты");
        QSignalSpy finished(&window, &MailingWindow::runFinished);
        W<QPushButton>("btnStart")->click();
        QTRY_VERIFY_WITH_TIMEOUT(Finished(finished), 60000);
        QCOMPARE(Text("lblSent"), QString("9 (100%)"));
        QCOMPARE(Text("lblReports"), QString("9 (100%)"));
        QVERIFY(RowSent(1) >= 1 && RowSent(2) >= 1 && RowSent(3) >= 1);
        QVERIFY(m_operator.messages.empty());
    }

    // "Отправлять номеру всегда с одного модема": the box edits the setting, and the run sends each number
    // through the modem its number picks among the mailing's IMEIs.
    void sameModemPerNumberSendsEachNumberThroughItsModem() {
        StartModems(0);
        m_settings.ReportRequire = false;
        m_listId = MakeList(*m_db, "Один отправитель", "Текст", 12);
        MailingWindow& window = OpenThreeModemWindow(m_listId, "Один отправитель");
        auto* box = W<QCheckBox>("chkSameModem");
        QCOMPARE(box->text(), QString("Отправлять номеру всегда с одного модема"));
        QVERIFY(!box->isChecked());
        box->click();
        QVERIFY(m_settings.SameModemPerNumber);
        QSignalSpy finished(&window, &MailingWindow::runFinished);
        W<QPushButton>("btnStart")->click();
        QTRY_VERIFY_WITH_TIMEOUT(Finished(finished), 60000);
        QCOMPARE(ProcessedCount(*m_db, m_listId), 12);
        const std::vector<std::string> imeis{"356938035643801", "356938035643802", "356938035643803"};
        for (std::size_t modem = 0; modem < 3; ++modem)
            for (std::string number : SubmittedNumbers(*m_modems[modem])) {
                if (number.starts_with('+'))
                    number.erase(0, 1);
                QVERIFY2(ModemForNumber(number, imeis) == modem, number.c_str());
            }
        box->click();
        QVERIFY(!m_settings.SameModemPerNumber);
    }

    // Stop stops every modem after its send in flight; the window stays until the last one has run its
    // end steps.
    void stopStopsEveryModem() {
        StartModems(400);
        m_settings.ReportRequire = false;
        m_listId = MakeList(*m_db, "Стоп", "Текст", 60);
        MailingWindow& window = OpenThreeModemWindow(m_listId, "Стоп");
        QSignalSpy finished(&window, &MailingWindow::runFinished);
        W<QPushButton>("btnStart")->click();
        QTRY_VERIFY_WITH_TIMEOUT(RowSent(1) >= 1 && RowSent(2) >= 1 && RowSent(3) >= 1, 20000);
        // During the run the box keeps its state, whatever a screen reader does with it.
        QAccessibleInterface* same = QAccessible::queryAccessibleInterface(W<QCheckBox>("chkSameModem"));
        QVERIFY(same != nullptr && same->actionInterface() != nullptr);
        same->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(!W<QCheckBox>("chkSameModem")->isChecked());
        QVERIFY(!m_settings.SameModemPerNumber);
        W<QPushButton>("btnStop")->click();
        QVERIFY(!W<QPushButton>("btnStop")->isEnabled());
        window.reject();
        window.close();
        QVERIFY(window.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(Finished(finished), 20000);
        for (int row = 1; row <= 3; ++row)
            QCOMPARE(RowText("lblModemState", row), QString("Остановлен"));
        int submitted = 0;
        for (const auto& modem : m_modems)
            submitted += modem->Submits();
        const int processed = ProcessedCount(*m_db, m_listId);
        QVERIFY(processed < 60);
        // A send in flight at Stop is finished, so nothing is left in doubt.
        QCOMPARE(processed, submitted);
        QCOMPARE(MarkedCount(), 0);
        QCOMPARE(Figure("lblModemsSent"), processed);
        QVERIFY(!Active());
        W<QPushButton>("btnClose")->click();
        QVERIFY(!window.isVisible());
    }

    // The rows at the normal size, with a dark palette and with a 14 pt font: every caption and figure
    // shows whole and stands out from its background.
    void modemRowsInEachLook_data() {
        QTest::addColumn<int>("look"); // 0 normal, 1 dark, 2 14 pt
        QTest::newRow("normal") << 0;
        QTest::newRow("dark") << 1;
        QTest::newRow("14pt") << 2;
    }
    void modemRowsInEachLook() {
        QFETCH(int, look);
        std::optional<LookScope> scope;
        if (look > 0)
            scope.emplace(look == 1);
        m_listId = MakeList(*m_db, "Вид", "Текст", 3);
        MailingWindow& window = OpenWindow(m_listId, "Вид", "Привет, это проверка текста",
                                           {"ttyUSB1", "/dev/serial/by-id/usb-Modem-Pool-port2"}, "ttyUSB0");
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* rows = window.findChild<ModemRowsGroup*>("gbModems");
        QVERIFY(rows != nullptr);
        std::vector<ModemFigures> figures(3);
        const char* ports[] = {"ttyUSB0", "ttyUSB1", "/dev/serial/by-id/usb-Modem-Pool-port2"};
        const ModemRunState states[] = {ModemRunState::Sending, ModemRunState::WaitingForReports,
                                        ModemRunState::DroppedOut};
        for (std::size_t i = 0; i < 3; ++i) {
            figures[i].port = ports[i];
            figures[i].imei = "35693803564380" + std::to_string(i + 1);
            figures[i].hasSignal = true;
            figures[i].signal = ShowSignalLevel(30 - 8 * static_cast<int>(i), 0);
            figures[i].sent = 1234 * static_cast<int>(i + 1);
            figures[i].errors = static_cast<int>(i);
            figures[i].currentNumber = i == 0 ? "79160000123" : "";
            figures[i].state = states[i];
        }
        figures[2].message = kDeviceLostText;
        rows->Show(figures, JointTotals{10000, 7404, 7404, 3, 0, 2});
        const QString name = look == 0 ? "normal" : scope->Name();
        const QImage shot = SaveScreenshot(window, "mailing-3-modems-" + name);
        for (QLabel* label : rows->findChildren<QLabel*>()) {
            if (label->text().isEmpty())
                continue;
            QVERIFY2(LabelFits(*label), qPrintable(label->objectName()));
            if (look == 1) {
                const double contrast = TextContrastOf(shot, window, *label);
                QVERIFY2(contrast >= 4.5,
                         qPrintable(QString("%1: %2").arg(label->objectName()).arg(contrast)));
            }
        }
        // The long port name is cut in its row and whole in its hint and for a screen reader.
        QVERIFY(W<QLabel>("lblModemPort3")->text() != QString(ports[2]));
        QCOMPARE(W<QLabel>("lblModemPort3")->toolTip(), QString(ports[2]));
        QCOMPARE(W<QLabel>("lblModemPort3")->accessibleName(), QString(ports[2]));
        QCOMPARE(W<QLabel>("lblModemState3")->toolTip(), QString(kDeviceLostText));
        QCOMPARE(W<QLabel>("lblModemsState")->text(), QString("В работе: 2 из 3"));
        QCOMPARE(W<QLabel>("lblModemsSent")->text(), QString("7404"));
        // The message box keeps its size beside the wider rows.
        QVERIFY(W<QPlainTextEdit>("memoTextSMS")->viewport()->height() >=
                4 * W<QPlainTextEdit>("memoTextSMS")->fontMetrics().lineSpacing());
    }

    void signalPicturesRiseWithTheLevel() {
        // Bar i is filled exactly when the level is above i.
        for (int level = 0; level <= 5; ++level) {
            const QImage picture = SignalPicture(level).toImage();
            QCOMPARE(picture.size(), QSize(19, 16));
            for (int bar = 0; bar < 5; ++bar) {
                const QRgb pixel = picture.pixel(2 + bar * 4, 14);
                QCOMPARE(pixel == kSignalBarFilled, bar < level);
            }
        }
    }
};

// The program's application object, so that an error a run ends with reaches its error box.
int main(int argc, char** argv) {
    vexlor::desktop::Application app(argc, argv);
    MailingWindowTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "MailingWindowTest.moc"
