// "Отправить одно СМС": the dialog sends through the mailing run against a simulated modem.

#include "desktop/mailing/OneOffSendDialog.h"

#include "desktop/app/Application.h"
#include "desktop/app/QtText.h"
#include "support/ChannelFixture.h"
#include "support/ScriptedOperator.h"
#include "support/desktop/ModemWindowFixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace vexlor;
using namespace vexlor::desktop;
using namespace vexlor::test;
using vexlor::testing::QuickMailing;

namespace {} // namespace

// Drives the one-off send dialog through its own widgets and checks what comes out at the other
// ends: the modem's submit count, the send journal and the messages given to the operator. Qt Test
// calls init before each test function and cleanup after it, so a test starts with a new store and
// no earlier messages. Within a test, Open comes first, since it makes the modem and the dialog
// that Enter fills in; Records then reads the journal through the test's own database object.
class OneOffSendDialogTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<WindowTestEnvironment> m_home;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<Modem> m_modem;
    ScriptedOperator m_operator;
    AppSettings m_settings;
    std::unique_ptr<OneOffSendDialog> m_dialog;

    // Needs the home made by init. The returned reference holds until cleanup or the next Open,
    // which replaces the dialog.
    OneOffSendDialog& Open(const sim::SimScenario& scenario = {}) {
        m_modem = std::make_unique<Modem>(scenario);
        OneOffSendContext context;
        context.op = &m_operator;
        context.settings = &m_settings;
        const std::string port = m_modem->Path();
        // The port and file path are captured by value because the dialog may call these functions
        // after Open has returned and its locals are gone.
        context.port = [port] { return port; };
        const std::string file = m_home->DatabasePath();
        context.openDatabase = [file] { return OpenStore(file); };
        context.environment.profile = QuickMailing();
        m_dialog = std::make_unique<OneOffSendDialog>(nullptr, context);
        m_dialog->show();
        return *m_dialog;
    }
    void Enter(const QString& number, const QString& text) {
        QLineEdit* edit = Child<QLineEdit>(*m_dialog, "edNumber");
        // The number arrives as separate key events, as from a keyboard, while the message text is
        // set in one step.
        QTest::keyClicks(edit, number);
        Child<QPlainTextEdit>(*m_dialog, "memText")->setPlainText(text);
    }
    // (list name, number, text, result) of every send-journal record.
    std::vector<std::tuple<std::string, std::string, std::string, bool>> Records() {
        std::vector<std::tuple<std::string, std::string, std::string, bool>> records;
        Statement query =
            m_db->Prepare("select Name, Number, TextSMS, SendResultOK from NumberLog order by ID");
        while (query.Step())
            records.emplace_back(query.TextAt(0), query.TextAt(1), query.TextAt(2), query.IntAt(3) != 0);
        return records;
    }

private slots:
    void init() {
        m_home = std::make_unique<WindowTestEnvironment>();
        m_db = std::make_unique<Database>(OpenStore(m_home->DatabasePath()));
        // The operator and settings are plain members of the one test object, so without this
        // reset a message from one test would still be in the list for the next.
        m_operator = {};
        m_settings = {};
    }
    void cleanup() {
        // The dialog goes first because its context points at the operator and settings and names
        // the modem's port and the store; the home, which supplied the store's path, goes last.
        m_dialog.reset();
        m_modem.reset();
        m_db.reset();
        m_home.reset();
    }

    void sendsOnceAndCloses() {
        OneOffSendDialog& dialog = Open();
        QCOMPARE(dialog.windowTitle(), QString::fromUtf8("Отправить одно СМС"));
        Enter("8 (916) 123-45-67", QString::fromUtf8("Строка «один»\nстрока два"));
        SaveScreenshot(dialog, "one-off-send");
        Child<QPushButton>(dialog, "btnOK")->click();
        // Nothing waits between the click and these checks, so the whole send has to finish before
        // click() returns.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(m_modem->Submits(), 1);
        // The number is journaled as digits with the leading 8 turned into 7: "8 (916) 123-45-67"
        // becomes "79161234567". The line break in the text is kept.
        QCOMPARE(Records(), (std::vector<std::tuple<std::string, std::string, std::string, bool>>{
                                {"(разовая отправка)", "79161234567", "Строка «один»\nстрока два", true}}));
        QVERIFY(m_operator.messages.empty());
        // The journal names a list, yet the send must leave no row in List.
        Statement lists = m_db->Prepare("select count(*) from List");
        QVERIFY(lists.Step());
        QCOMPARE(lists.IntAt(0), std::int64_t{0});
    }

    void refusesAWrongNumberAndStaysOpen() {
        OneOffSendDialog& dialog = Open();
        Enter("12-", "Текст");
        Child<QPushButton>(dialog, "btnOK")->click();
        QVERIFY(dialog.isVisible());
        QCOMPARE(m_operator.messages,
                 (std::vector<ScriptedOperator::Message>{
                     {"Неверный номер телефона: \"12-\".", "Внимание", MessageIcon::Warning}}));
        QCOMPARE(m_modem->Submits(), 0);
    }

    void aRefusedMessageIsSaidAndTheTextKept() {
        sim::SimScenario scenario;
        // Sends 1, 2 and 3 are all set to fail, so a repeated attempt would be refused too, up to
        // the third.
        for (int send = 1; send <= 3; ++send)
            scenario.failSends.push_back({send, sim::SendFailureMode::CmsError});
        OneOffSendDialog& dialog = Open(scenario);
        Enter("+79161234567", "Не дойдет");
        Child<QPushButton>(dialog, "btnOK")->click();
        QVERIFY(dialog.isVisible());
        QCOMPARE(Child<QPlainTextEdit>(dialog, "memText")->toPlainText(), QString::fromUtf8("Не дойдет"));
        QCOMPARE(m_operator.messages.back(),
                 (ScriptedOperator::Message{"СМС не отправлено: модем не принял сообщение.", "Ошибка",
                                            MessageIcon::Error}));
        // A failed QCOMPARE returns from the test, so the record is indexed below only when it
        // exists.
        QCOMPARE(Records().size(), std::size_t{1});
        QVERIFY(!std::get<3>(Records()[0]));
    }
};

// Each test makes its own environment (an empty database); the program's application object shows the
// boxes.
int main(int argc, char** argv) {
    vexlor::desktop::Application app(argc, argv);
    OneOffSendDialogTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "OneOffSendDialogTest.moc"
