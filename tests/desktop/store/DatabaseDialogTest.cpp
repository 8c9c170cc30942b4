// "База данных": the embedded database or a server, the connection check, no password kept.

#include "desktop/store/DatabaseDialog.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <cstdlib>
#include <string>

using namespace vexlor::desktop;

// Widgets are reached by object name through findChild, which returns null for a name that does
// not exist, so renaming a widget in the dialog breaks these tests at run time and not at compile
// time. QTest runs each private slot as a test, and a slot ending in _data supplies the rows for
// the slot of the same name.
class DatabaseDialogTest : public QObject {
    Q_OBJECT

    static std::string Chosen(DatabaseDialog& dialog, QString* refusal = nullptr) {
        std::string setting = "<refused>";
        QString why;
        // A refusal puts the marker back over whatever Result may have left in the setting. It
        // must differ from the empty string, which is the valid setting for the embedded database.
        if (!dialog.Result(setting, why))
            setting = "<refused>";
        if (refusal != nullptr)
            *refusal = why;
        return setting;
    }

private slots:
    void embeddedIsAnEmptySettingAndTheAddressIsOnlyForTheServer() {
        DatabaseDialog dialog;
        dialog.Fill("");
        QVERIFY(dialog.findChild<QRadioButton*>("rbEmbedded")->isChecked());
        QVERIFY(!dialog.findChild<QLineEdit*>("edAddress")->isEnabled());
        QVERIFY(!dialog.findChild<QPushButton*>("btnCheck")->isEnabled());
        QCOMPARE(Chosen(dialog), std::string());

        dialog.Fill("postgresql://sms@db.office:5432/vexlor");
        QVERIFY(dialog.findChild<QRadioButton*>("rbServer")->isChecked());
        QVERIFY(dialog.findChild<QLineEdit*>("edAddress")->isEnabled());
        QCOMPARE(Chosen(dialog), std::string("postgresql://sms@db.office:5432/vexlor"));
        // The address is still in the field from the Fill above, so the empty result shows that
        // the selected button decides the setting, not the text.
        dialog.findChild<QRadioButton*>("rbEmbedded")->setChecked(true);
        QCOMPARE(Chosen(dialog), std::string()); // the address typed is not kept
    }

    void anAddressWithAPasswordOrWithoutTheSchemeIsRefused_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("password") << "postgresql://sms:secret@db/vexlor"
                                  << "Пароль в адресе не сохраняется: укажите его в файле ~/.pgpass.";
        QTest::newRow("password parameter")
            << "postgresql://sms@db/vexlor?password=secret"
            << "Пароль в адресе не сохраняется: укажите его в файле ~/.pgpass.";
        QTest::newRow("no scheme") << "db.office:5432"
                                   << "Адрес сервера начинается с postgresql://";
        // Three spaces, not an empty string: blank text has to be refused as a missing address,
        // not as one without the scheme.
        QTest::newRow("blank") << "   "
                               << "Укажите адрес сервера.";
    }
    void anAddressWithAPasswordOrWithoutTheSchemeIsRefused() {
        QFETCH(QString, address);
        QFETCH(QString, refusal);
        DatabaseDialog dialog;
        // A valid server address selects the server button first, which enables the address field.
        // With the embedded choice the result would be an empty setting and no refusal.
        dialog.Fill("postgresql://x@y/z");
        dialog.findChild<QLineEdit*>("edAddress")->setText(address);
        QString why;
        QCOMPARE(Chosen(dialog, &why), std::string("<refused>"));
        QCOMPARE(why, refusal);
        // OK keeps the dialog open and says why; so does the check, which connects to nothing.
        dialog.show();
        QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.CheckText(), refusal);
        // QLineEdit reports a change only when the text differs, so the added space makes this a
        // real edit while the expected refusal stays the same.
        dialog.findChild<QLineEdit*>("edAddress")->setText(address + " ");
        QTest::mouseClick(dialog.findChild<QPushButton*>("btnCheck"), Qt::LeftButton);
        QCOMPARE(dialog.CheckText(), refusal);
    }

    void theCheckSaysWhetherTheServerAnswers() {
        DatabaseDialog dialog;
        // For libpq a host that starts with a slash is a folder holding a Unix socket, so this
        // fails without any network, and connect_timeout bounds the wait. The message has to name
        // the folder.
        dialog.Fill("postgresql://nobody@/nosuchdb?host=/nonexistent-folder&connect_timeout=2");
        // The text is read straight after the call, so the check must have finished by the time
        // CheckConnection returns.
        dialog.CheckConnection();
        QVERIFY2(dialog.CheckText().startsWith("Нет подключения: "), qPrintable(dialog.CheckText()));
        QVERIFY(dialog.CheckText().contains("/nonexistent-folder"));

        const char* server = std::getenv("SMSVEXLOR_TEST_POSTGRESQL");
        // An empty variable counts as unset. The skip comes after the failing connection was
        // checked, so that half runs on every machine.
        if (server == nullptr || *server == '\0')
            QSKIP("SMSVEXLOR_TEST_POSTGRESQL is not set, so there is no PostgreSQL server to test on "
                  "(scripts/test.sh starts one and sets it)");
        dialog.Fill(server);
        dialog.CheckConnection();
        QCOMPARE(dialog.CheckText(), QString("Подключение установлено."));
    }
};

QTEST_MAIN(DatabaseDialogTest)
#include "DatabaseDialogTest.moc"
