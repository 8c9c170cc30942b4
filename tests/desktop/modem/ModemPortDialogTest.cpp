// The modem selection window: its port list from a fake /sys/class/tty tree and its connection test
// against a simulated modem on a pseudo-terminal.

#include "desktop/modem/ModemPortDialog.h"

#include "desktop/Appearance.h"
#include "desktop/app/QtText.h"
#include "desktop/modem/SerialPorts.h"
#include "support/ScriptedOperator.h"
#include "support/desktop/ModemWindowFixture.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <filesystem>

using namespace vexlor;
using namespace vexlor::desktop;
using namespace vexlor::test;
namespace fs = std::filesystem;

class ModemPortDialogTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_tree;
    vexlor::test::ScriptedOperator m_operator;

    // A tty entry; with a device link when `device` is set (dangling links count: the kernel's point to
    // devices this test does not have).
    void Entry(const std::string& name, bool device) {
        // An existing directory is accepted, but creating a link that is already there throws, so
        // a name with a device can be entered just once per run.
        const fs::path dir = fs::path(m_tree.path().toStdString()) / name;
        fs::create_directories(dir);
        if (device)
            fs::create_directory_symlink("../../devices/platform/serial8250/" + name, dir / "device");
    }

    // Runs `steps` once the window is up, then closes it if the steps have not (a failed check returns
    // from them early).
    template <class Steps> static void AtShow(ModemPortDialog& window, Steps steps) {
        QTimer::singleShot(0, &window, [&window, steps] {
            steps();
            if (window.isVisible())
                window.reject();
        });
    }

    static ChannelProfile Quick() {
        ChannelProfile profile = TestWindowProfile();
        profile.answerTimeout = 1500;
        return profile;
    }

private slots:
    // Qt Test calls this before each test function and again before each data row. Without it the
    // second connection row would find two messages where it expects one.
    void init() { m_operator = {}; }

    void listsTheKernelsSerialPortsInNumericOrder() {
        Entry("ttyS10", true);
        Entry("ttyS2", true);
        Entry("ttyS0", true);
        Entry("ttyUSB0", true);
        Entry("ttyACM1", true);
        // Without a device link an entry is no serial port, so this one and `console` must be
        // missing from the expected list.
        Entry("tty1", false); // a virtual terminal
        Entry("console", false);
        // Numbers compare by value within a prefix: a plain string sort would put ttyS10 before
        // ttyS2.
        const std::vector<std::string> expected{"ttyACM1", "ttyS0", "ttyS2", "ttyS10", "ttyUSB0"};
        QCOMPARE(ListSerialPorts(m_tree.path().toStdString()), expected);
        // A directory that does not exist gives an empty list, not an exception.
        QVERIFY(ListSerialPorts(m_tree.path().toStdString() + "/missing").empty());

        ModemPortDialog window(m_operator, nullptr, m_tree.path().toStdString(), Quick());
        window.Prepare("ttyUSB3");
        auto* port = Child<QComboBox>(window, "cbCOM");
        QCOMPARE(window.windowTitle(), QString("Выбрать GSM-шлюз"));
        // Still the five listed ports: showing the unlisted ttyUSB3 in the field must not add it
        // as an item.
        QCOMPARE(port->count(), 5);
        QCOMPARE(port->itemText(3), QString("ttyS10"));
        QVERIFY(port->isEditable());
        QCOMPARE(port->currentText(), QString("ttyUSB3")); // the setting, even when not in the list
        // The escapes are Cyrillic letters; the Latin ones that look the same would fail this
        // comparison.
        QCOMPARE(Child<QLabel>(window, "lblCOM")->text(), QString("\u0421\u041e\u041c-порт:"));
        QVERIFY(Child<QPlainTextEdit>(window, "memoLog")->isReadOnly());
        QCOMPARE(Child<QPlainTextEdit>(window, "memoLog")->height(), 140);
    }

    // The window paints nothing of its own: with a dark palette its captions follow the palette.
    void readableWithDarkPalette() {
        DarkPaletteScope dark;
        ModemPortDialog window(m_operator, nullptr, m_tree.path().toStdString(), Quick());
        window.Prepare("ttyUSB3");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Contrast is measured on the rendered picture, so the window has to be exposed before it
        // is taken.
        const QImage shot = SaveScreenshot(window, "modem-dark");
        for (const char* name : {"lblCOM", "lblLog"}) {
            const double contrast = TextContrastOf(shot, window, *Child<QLabel>(window, name));
            QVERIFY2(contrast >= 4.5, qPrintable(QString("%1: %2").arg(name).arg(contrast)));
        }
    }

    // A 14 pt desktop font: the captions and the two-line test button show whole, and the log keeps
    // room for seven lines.
    void largeFontFits() {
        // The font is set before the window is built, so its layout is worked out with the large
        // size from the start.
        FontSizeScope large(14);
        ModemPortDialog window(m_operator, nullptr, m_tree.path().toStdString(), Quick());
        window.Prepare("ttyUSB3");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SaveScreenshot(window, "modem-14pt");
        // Hidden labels are skipped, as they take no room in the layout.
        for (QLabel* label : window.findChildren<QLabel*>())
            if (label->isVisible())
                QVERIFY2(LabelFits(*label), qPrintable(label->objectName()));
        for (QPushButton* button : window.findChildren<QPushButton*>()) {
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->objectName()));
            QVERIFY2(button->height() >= button->sizeHint().height(), qPrintable(button->objectName()));
        }
        auto* log = Child<QPlainTextEdit>(window, "memoLog");
        // The viewport leaves out the frame, so this is the room the text really gets: with a line
        // spacing of 20 pixels it must be at least 140 high.
        QVERIFY(log->viewport()->height() >= 7 * log->fontMetrics().lineSpacing());
    }

    // With no port set the field starts empty, not at the system's first port, and later keeps the
    // text typed last; a set port always shows.
    void fieldWithoutASettingKeepsTheLastTypedText() {
        // A tree of its own with a single port: an item count of 1 then proves that typed text is
        // not added to the list.
        QTemporaryDir tree;
        const fs::path ttyS0 = fs::path(tree.path().toStdString()) / "ttyS0";
        fs::create_directories(ttyS0);
        fs::create_directory_symlink("../../devices/platform/serial8250/ttyS0", ttyS0 / "device");
        ModemPortDialog window(m_operator, nullptr, tree.path().toStdString(), Quick());
        auto* port = Child<QComboBox>(window, "cbCOM");

        // Queued before `Choose`, which returns only once the window is closed; the timer fires
        // while that call is waiting, then types and cancels.
        QTimer::singleShot(0, &window, [&] {
            QTest::keyClicks(port->lineEdit(), "/dev/pts/7");
            QTest::keyClick(&window, Qt::Key_Escape);
        });
        std::string setting;
        QVERIFY(!window.Choose(setting));
        QCOMPARE(port->count(), 1);
        // Cancelling leaves the caller's string as it was, although the field held text.
        QCOMPARE(setting, std::string());

        window.Prepare("");
        QCOMPARE(port->currentText(), QString("/dev/pts/7"));
        QCOMPARE(port->count(), 1);
        window.Prepare("ttyUSB0");
        QCOMPARE(port->currentText(), QString("ttyUSB0"));

        // The typed text is remembered per window, so a second one starts empty even though ttyS0
        // is in its list.
        ModemPortDialog fresh(m_operator, nullptr, tree.path().toStdString(), Quick());
        fresh.Prepare("");
        QCOMPARE(Child<QComboBox>(fresh, "cbCOM")->currentText(), QString());
    }

    // Further modems: the system's ports and the stored ones show in the list, the stored ones ticked; the
    // operator ticks one more, adds a name the system does not know, and "Выбрать" gives them in the
    // list's order without the port field's own. Esc keeps both settings.
    void severalPortsAreTickedBesideTheFirst() {
        QTemporaryDir tree;
        for (const char* name : {"ttyS0", "ttyUSB0", "ttyUSB1"}) {
            const fs::path dir = fs::path(tree.path().toStdString()) / name;
            fs::create_directories(dir);
            fs::create_directory_symlink(std::string("../../devices/platform/serial8250/") + name,
                                         dir / "device");
        }
        ModemPortDialog window(m_operator, nullptr, tree.path().toStdString(), Quick());
        auto* list = Child<QListWidget>(window, "lstMorePorts");
        std::string port = "ttyUSB0";
        std::vector<std::string> morePorts{"ttyUSB1", "/dev/pts/9"};

        AtShow(window, [&] {
            QCOMPARE(list->count(), 4);
            const QStringList names{"ttyS0", "ttyUSB0", "ttyUSB1", "/dev/pts/9"};
            const QList<Qt::CheckState> states{Qt::Unchecked, Qt::Unchecked, Qt::Checked, Qt::Checked};
            for (int row = 0; row < list->count(); ++row) {
                QCOMPARE(list->item(row)->text(), names[row]);
                QCOMPARE(list->item(row)->checkState(), states[row]);
            }
            // Space ticks the current row: ttyS0, and the port field's own ttyUSB0 (which stays the first).
            list->setFocus();
            for (int row : {0, 1}) {
                list->setCurrentRow(row);
                QTest::keyClick(list, Qt::Key_Space);
            }
            QCOMPARE(list->item(0)->checkState(), Qt::Checked);
            Child<QPushButton>(window, "btnAddPort")->click();
            QTRY_VERIFY(list->findChild<QLineEdit*>() != nullptr);
            QLineEdit* editor = list->findChild<QLineEdit*>();
            QTest::keyClicks(editor, "ttyACM5");
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_COMPARE(list->item(4)->text(), QString("ttyACM5"));
            QCOMPARE(list->item(4)->checkState(), Qt::Checked);
            // A row added and left empty counts for nothing.
            Child<QPushButton>(window, "btnAddPort")->click();
            QTest::keyClick(list->findChild<QLineEdit*>(), Qt::Key_Return);
            Child<QPushButton>(window, "btnSelect")->click();
        });
        QVERIFY(window.Choose(port, morePorts));
        QCOMPARE(port, std::string("ttyUSB0"));
        const std::vector<std::string> chosen{"ttyS0", "ttyUSB1", "/dev/pts/9", "ttyACM5"};
        QCOMPARE(morePorts, chosen);

        // Reopened: the chosen ones ticked; Esc after untick changes neither setting.
        AtShow(window, [&] {
            QCOMPARE(list->count(), 5);
            QCOMPARE(list->item(4)->text(), QString("ttyACM5"));
            QCOMPARE(list->item(0)->checkState(), Qt::Checked);
            list->item(0)->setCheckState(Qt::Unchecked);
            QTest::keyClick(&window, Qt::Key_Escape);
        });
        QVERIFY(!window.Choose(port, morePorts));
        QCOMPARE(morePorts, chosen);

        // Nothing ticked: one modem, as always.
        AtShow(window, [&] {
            for (int row = 0; row < list->count(); ++row)
                list->item(row)->setCheckState(Qt::Unchecked);
            Child<QPushButton>(window, "btnSelect")->click();
        });
        QVERIFY(window.Choose(port, morePorts));
        QCOMPARE(port, std::string("ttyUSB0"));
        QVERIFY(morePorts.empty());
    }

    void connectionTestAgainstTheSimulator_data() {
        QTest::addColumn<int>("rssi");
        QTest::addColumn<bool>("passed");
        QTest::addColumn<QString>("message");
        // The icon travels as a plain int, and the check casts the recorded icon the same way.
        QTest::addColumn<int>("icon");
        QTest::newRow("healthy") << 20 << true << "Тест прошел успешно." << int(MessageIcon::Information);
        // The modem answers here, yet a weak signal alone makes the result false, with a warning
        // in place of the information icon.
        QTest::newRow("weak")
            << 5 << false << "Низкий уровень сигнала (19%).\rРассылка и прием СМС может работать нестабильно."
            << int(MessageIcon::Warning);
    }

    void connectionTestAgainstTheSimulator() {
        QFETCH(int, rssi);
        QFETCH(bool, passed);
        QFETCH(QString, message);
        QFETCH(int, icon);
        sim::SimScenario scenario;
        scenario.rssi = rssi;
        // Declared before the window so that it is destroyed after it and the port outlives its
        // user.
        Modem modem(scenario);
        ModemPortDialog window(m_operator, nullptr, m_tree.path().toStdString(), Quick());
        window.Prepare("");
        window.show();
        // Connected before the click, so that the signal cannot be missed.
        QSignalSpy finished(&window, &ModemPortDialog::testFinished);
        // A full path, such as the simulator's, is accepted as typed.
        Child<QComboBox>(window, "cbCOM")->setEditText(ToQt(modem.Path()));
        Child<QPushButton>(window, "btnTest")->click();
        // The click returns while the test is still running; the busy state is checked before the
        // event loop gets a chance to finish it.
        QVERIFY(window.Testing());
        QVERIFY(!Child<QPushButton>(window, "btnSelect")->isEnabled());
        QVERIFY(!Child<QPushButton>(window, "btnTest")->isEnabled());
        QVERIFY(!Child<QLabel>(window, "lblBusy")->isHidden());
        window.reject(); // Esc while the port is open
        QVERIFY(window.isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QCOMPARE(finished.at(0).at(0).toBool(), passed);
        QVERIFY(Child<QLabel>(window, "lblBusy")->isHidden());
        QVERIFY(Child<QPushButton>(window, "btnSelect")->isEnabled());

        QCOMPARE(m_operator.messages.size(), std::size_t(1));
        QCOMPARE(ToQt(m_operator.messages[0].text), message);
        QCOMPARE(int(m_operator.messages[0].icon), icon);
        // Waits because log lines may still arrive after the finished signal; the text taken next
        // is the reference for the restore check below.
        QTRY_VERIFY(Child<QPlainTextEdit>(window, "memoLog")->toPlainText().contains("+CSQ:"));
        const QString log = Child<QPlainTextEdit>(window, "memoLog")->toPlainText();
        QVERIFY(log.contains("#1 Получить IMEI:"));
        QVERIFY(log.contains("#2 Проверить уровень сигнала:"));
        QVERIFY(log.contains("356938035643809"));
        QCOMPARE(modem.Commands("ATE1"), 0); // the test changes nothing on the modem

        // The log is the program's: what a screen reader writes into it through its text interface goes.
        QPlainTextEdit* logBox = Child<QPlainTextEdit>(window, "memoLog");
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(logBox);
        QVERIFY(accessible && accessible->editableTextInterface());
        // The accessibility interface gets past the read-only flag. The text shows at first and is
        // removed a little later, hence an immediate check followed by a waiting one.
        accessible->editableTextInterface()->insertText(0, "typed ");
        QVERIFY(logBox->toPlainText().startsWith("typed "));
        QTRY_COMPARE(logBox->toPlainText(), log);
        if (passed)
            SaveScreenshot(window, "modem-after-test");

        // "Выбрать" takes the field as it stands.
        Child<QPushButton>(window, "btnSelect")->click();
        QVERIFY(window.Chosen());
        QCOMPARE(window.PortText().toStdString(), modem.Path());
    }

    void missingPortEndsTheTestWithTheOpenError() {
        ModemPortDialog window(m_operator, nullptr, m_tree.path().toStdString(), Quick());
        window.Prepare("");
        QSignalSpy finished(&window, &ModemPortDialog::testFinished);
        // A path with nothing behind it, so opening fails; the finished signal must come even
        // then, or the wait below times out.
        Child<QComboBox>(window, "cbCOM")->setEditText(m_tree.path() + "/no-such-modem");
        Child<QPushButton>(window, "btnTest")->click();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QCOMPARE(m_operator.messages.size(), std::size_t(1));
        // Compares just the start of the message, leaving the rest of the text open.
        QVERIFY(m_operator.messages[0].text.rfind("Ошибка открытия порта.", 0) == 0);
        QCOMPARE(m_operator.messages[0].caption, std::string("Ошибка"));
    }

    void escapeLeavesThePortSettingAlone() {
        ModemPortDialog window(m_operator, nullptr, m_tree.path().toStdString(), Quick());
        window.Prepare("ttyS0");
        // Changes the field first, so that Escape has an edit to discard.
        Child<QComboBox>(window, "cbCOM")->setEditText("ttyUSB9");
        window.show();
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
        QVERIFY(!window.Chosen());
    }
};

// Supplies `main()` with the application object that widgets need; the moc include below brings in
// the meta-object code through which the slots are found.
QTEST_MAIN(ModemPortDialogTest)
#include "ModemPortDialogTest.moc"
