// "Повторить неудачные" of the send journal: the command asks the program for a resend of the mailing of
// the current row, and shows whole in every look.
#include "desktop/Appearance.h"
#include "desktop/app/Application.h"
#include "desktop/app/QtText.h"
#include "desktop/journals/SendJournalWindow.h"
#include "journals/SendJournal.h"
#include "store/StoreLocation.h"
#include "support/ScriptedOperator.h"
#include "support/desktop/WindowTest.h"

#include <QAction>
#include <QSettings>
#include <QTableView>
#include <QToolButton>
#include <QtTest>
#include <optional>

using namespace vexlor;
using namespace vexlor::desktop;

namespace {

// January 2027 is fixed here, so a date is told by its day alone: At(4, 10, 0) is 4 January 2027,
// 10:00:00.
TDateTime At(int day, int hour, int minute) {
    return EncodeDateTime({2027, 1, day, hour, minute, 0, 0});
}

} // namespace

// The test functions share one store, filled once in initTestCase and not changed afterwards, so
// they may run in any order. What a test can alter in memory is put back by init.
class ResendFailedWindowTest : public QObject {
    Q_OBJECT

    test::ScriptedOperator m_operator;
    AppSettings m_settings;
    // The path is built when the test object is constructed, so XDG_CONFIG_HOME has to be set by
    // then; main creates the environment object first for that reason.
    QSettings m_windowMemory{qEnvironmentVariable("XDG_CONFIG_HOME") + "/windows.ini", QSettings::IniFormat};
    // Calls noted by Recorder as parent window, list name and start time text, in the order they
    // came.
    std::vector<std::tuple<QWidget*, std::string, std::string>> m_calls;

    // The callback keeps a pointer to this test and appends to m_calls instead of sending
    // anything, so a test can check both the arguments and the number of calls.
    SendJournalWindow::ResendFailed Recorder() {
        return [this](QWidget* parent, const std::string& name, const std::string& start) {
            m_calls.emplace_back(parent, name, start);
        };
    }

    // Waits for the opened view and then for its last expected row, since the model fills while
    // the event loop runs. Row numbers start at 0, hence rows - 1.
    static void WaitLoaded(SendJournalWindow& window, int rows) {
        QTRY_VERIFY(window.Model()->IsOpened());
        QTRY_VERIFY(window.Model()->IsRowLoaded(rows - 1));
    }

private slots:
    void initTestCase() {
        Database db = OpenStore();
        const struct {
            const char* number;
            const char* list;
            TDateTime start;
            bool ok;
        } records[] = {{"79161111111", "Клиенты", At(3, 9, 0), true},
                       {"79162222222", "Клиенты", At(3, 9, 0), false},
                       {"79163333333", "VIP", At(4, 10, 0), false}};
        // The send time is one minute after the start of the mailing, so the two times of a record
        // differ and a command that took the wrong one would be caught below.
        for (const auto& r : records) {
            SendRecord record;
            record.Number = r.number;
            record.TextSMS = "Привет";
            record.MR = r.ok ? 1 : kFailedSendMR;
            record.SendTime = AddMinutes(r.start, 1);
            record.Name = r.list;
            record.StartTime = r.start;
            record.SendResultOK = r.ok;
            record.ListID = 1;
            record.IMEI = "351234567890123";
            InsertSendRecord(db, record);
        }
    }

    // Runs before every test function and every data row; the stored records stay.
    void init() {
        m_operator = {};
        m_settings = {};
        m_calls.clear();
        m_windowMemory.clear();
    }

    void greyedOutWithoutTheProgramsResend() {
        SendLogFilter filter;
        SendJournalWindow window(nullptr, m_operator, m_settings, m_windowMemory, filter);
        QVERIFY(!window.findChild<QAction*>("btnResendFailedAction")->isEnabled());
    }

    void resendsTheMailingOfTheCurrentRow_data() {
        QTest::addColumn<QString>("look");
        QTest::newRow("normal") << "normal";
        QTest::newRow("dark") << "dark";
        QTest::newRow("14pt") << "14pt";
    }
    void resendsTheMailingOfTheCurrentRow() {
        QFETCH(QString, look);
        // Declared before the window so that the look is in force when the window is built and is
        // undone only after the window is destroyed. The normal look creates no scope.
        std::optional<test::LookScope> scope;
        if (look != "normal")
            scope.emplace(look == "dark");
        SendLogFilter filter;
        SendJournalWindow window(nullptr, m_operator, m_settings, m_windowMemory, filter);
        window.SetResendFailed(Recorder());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.RefreshLog();
        WaitLoaded(window, 3);
        auto* button = test::Child<QToolButton>(window, "btnResendFailed");
        QCOMPARE(button->text(), QString("Повторить неудачные"));
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        QVERIFY(button->width() >= button->sizeHint().width());
        QVERIFY(button->isEnabled());

        // Row 2 is the third record, the failed one of "VIP" started on 4 January at 10:00. The
        // expected arguments below come from it; rows 0 and 1 would give "Клиенты".
        window.Grid()->setCurrentIndex(window.Model()->index(2, 2));
        test::SaveScreenshot(window, "send-journal-resend-" + look);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(m_calls.size(), std::size_t(1));
        QCOMPARE(std::get<0>(m_calls[0]), static_cast<QWidget*>(&window));
        QCOMPARE(ToQt(std::get<1>(m_calls[0])), QString("VIP"));
        QCOMPARE(ToQt(std::get<2>(m_calls[0])), QString("2027.01.04 10:00:00"));
        QVERIFY(m_operator.messages.empty());
    }

    void withoutACurrentRowSaysWhatToDo() {
        SendLogFilter filter;
        SendJournalWindow window(nullptr, m_operator, m_settings, m_windowMemory, filter);
        window.SetResendFailed(Recorder());
        window.show();
        window.RefreshLog();
        WaitLoaded(window, 3);
        // An invalid index takes away the current row that the opening of the journal may have
        // set.
        window.Grid()->setCurrentIndex({});
        window.ResendFailedCommand();
        QVERIFY(m_calls.empty());
        QCOMPARE(m_operator.messages.size(), std::size_t(1));
        QCOMPARE(ToQt(m_operator.messages[0].text),
                 QString("Выберите запись рассылки, неудачные отправки которой нужно повторить."));
    }
};

int main(int argc, char** argv) {
    vexlor::test::WindowTestEnvironment environment;
    vexlor::desktop::Application app(argc, argv);
    ResendFailedWindowTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "ResendFailedWindowTest.moc"
