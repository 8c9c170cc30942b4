// The main window driven through its commands, menus, grid and text box over a temporary data directory.
#include "desktop/main/MainWindow.h"

#include "base/ExceptionLog.h"
#include "desktop/Appearance.h"
#include "desktop/LiteralText.h"
#include "desktop/app/Application.h"
#include "desktop/app/Desktop.h"
#include "desktop/app/QtText.h"
#include "desktop/main/GridModel.h"
#include "desktop/main/NumberGridView.h"
#include "lists/ListFile.h"
#include "lists/ListStorage.h"
#include "settings/SettingsStore.h"
#include "store/StoreLocation.h"
#include "support/ScriptedOperator.h"
#include "support/desktop/WindowTest.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>
#include <memory>

using vexlor::Answer;
using vexlor::MessageIcon;
using vexlor::desktop::MainWindow;
using vexlor::desktop::ToQt;
using vexlor::desktop::ToUtf8;
using Message = vexlor::test::ScriptedOperator::Message;

namespace {

// Texts of a menu in order, "-" for a separator.
QStringList MenuTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QString("-") : action->text());
    return texts;
}

QStringList Utf8List(std::initializer_list<const char*> items) {
    QStringList list;
    for (const char* item : items)
        list << QString::fromUtf8(item);
    return list;
}

// An object whose event handler fails, as a command that hits a database error would.
class FailingObject : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User)
            FailDeepInside();
        return QObject::event(event);
    }
    [[gnu::noinline]] static void FailDeepInside() {
        throw std::runtime_error("Injected failure of the store");
    }
};

// What the program's start-up lends the main window, read and opened as a start does.
struct ProgramState {
    vexlor::AppSettings settings = vexlor::ReadSettings();
    vexlor::Database store = vexlor::OpenStore();
    std::unique_ptr<QSettings> windowMemory = vexlor::desktop::OpenWindowMemory();
};

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
public:
    explicit MainWindowTest(vexlor::test::WindowTestEnvironment& env) : m_env(env) {}

private:
    vexlor::test::WindowTestEnvironment& m_env;
    vexlor::test::ScriptedOperator m_op;
    std::unique_ptr<ProgramState> m_state;
    std::unique_ptr<MainWindow> m_form;

    void Start() {
        m_state = std::make_unique<ProgramState>();
        m_form =
            std::make_unique<MainWindow>(m_op, m_state->settings, m_state->store, *m_state->windowMemory);
    }

    // The grid as the operator sees it, from the model.
    QString CellText(int col, int row) const {
        return m_form->Grid()->model()->index(row - 1, col - 1).data().toString();
    }
    void SetCell(int col, int row, const QString& text) {
        QVERIFY(m_form->Grid()->model()->setData(m_form->Grid()->model()->index(row - 1, col - 1), text));
    }
    void SetCurrent(int col, int row) {
        m_form->Grid()->setCurrentIndex(m_form->Grid()->model()->index(row - 1, col - 1));
    }
    // A grid of `rows` numbers and `userColumns` user columns, every cell filled.
    void FillGrid(int rows, int userColumns) {
        m_form->ClearCommand();
        for (int c = 0; c < userColumns; ++c)
            m_form->AddColCommand();
        m_form->AddColCommand(); // from blank: only makes the grid editable
        for (int r = 1; r < rows; ++r)
            m_form->AddRowCommand();
        // Add row leaves the new row open for typing; the cells are filled behind the view here.
        m_form->Grid()->CommitPendingEdit();
        for (int r = 1; r <= rows; ++r) {
            SetCell(1, r, QString("+7900%1").arg(r, 7, 10, QChar('0')));
            for (int c = 0; c < userColumns; ++c)
                SetCell(c + 2, r, QString("v%1_%2").arg(r).arg(c + 1));
        }
    }
    bool Enabled(const char* name) const { return m_form->Command(name)->isEnabled(); }

private slots:
    void init() {
        m_op = {};
        Start();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    void cleanup() {
        m_form.reset();
        m_state.reset();
    }

    void startState() {
        // The revision is whatever the build set.
        QCOMPARE(
            m_form->windowTitle(),
            QString::fromUtf8("Рассылка и прием СМС Vexlor 1.3.0 (#%1)").arg(VEXLOR_EXPECTED_BUILD_REVISION));
        QCOMPARE(m_form->size(), QSize(656, 378));
        QCOMPARE(m_form->StatusPanel()->text(), QString::fromUtf8("Имя списка: [нет]"));
        QCOMPARE(m_form->StatusPanel()->minimumWidth(), 200);
        QVERIFY(m_form->Editor().grid.IsBlank());
        QCOMPARE(m_form->Grid()->model()->rowCount(), 1);
        QCOMPARE(m_form->Grid()->model()->columnCount(), 1);
        QVERIFY(m_form->TextBox()->toPlainText().isEmpty());
        QCOMPARE(m_form->findChild<QSplitter*>("splitter")->sizes().value(1), 240);
        // The commands that need a list are off; the reception switch-off is off until reception runs.
        for (const char* name :
             {"btnSave", "btnExport", "btnDelCol", "btnDelRow", "btnCheckErrors", "btnStart", "mnuStart",
              "mnuSave", "mnuExport", "mnuDelRow", "mnuDelCol", "mnuCheck", "btnReceiveOff", "mnuReceiveOff"})
            QVERIFY2(!Enabled(name), name);
        for (const char* name : {"btnNew", "btnLoad", "btnImport", "btnClearAll", "btnAddRow", "btnAddCol",
                                 "btnNumberLog", "btnReceiveOn", "btnReadSMSLog", "mnuReceiveOn",
                                 "mnuManageList", "mnuSelectGSM", "mnuHelp", "mnuAbout", "mnuExit"})
            QVERIFY2(Enabled(name), name);
        // Blank: nothing to show in the grid or its headers.
        QVERIFY(!m_form->Grid()->model()->index(0, 0).data().isValid());
        QCOMPARE(m_form->Grid()->model()->headerData(0, Qt::Horizontal).toString(), QString());
        QCOMPARE(m_form->Grid()->model()->headerData(0, Qt::Vertical).toString(), QString());
        QVERIFY(!(m_form->Grid()->model()->flags(m_form->Grid()->model()->index(0, 0)) & Qt::ItemIsEditable));
        vexlor::test::SaveScreenshot(*m_form, "main-window-blank");
    }

    void menus() {
        const auto menus = m_form->menuBar()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
        QStringList titles;
        for (const QAction* action : m_form->menuBar()->actions())
            titles << action->text();
        QCOMPARE(titles, Utf8List({"&Система", "&Прием СМС", "Список &номеров", "Спр&авка"}));
        QCOMPARE(MenuTexts(m_form->findChild<QMenu*>("mnuSystem")),
                 Utf8List({"&Выбрать GSM-шлюз...", "&Управление списками...", "Стоп-&лист...",
                           "&База данных...", "-", "&Запуск рассылки...", "Отп&равить одно СМС...",
                           "&Открыть журнал отправки СМС...", "-", "В&ыход"}));
        QCOMPARE(MenuTexts(m_form->findChild<QMenu*>("mnuReception")),
                 Utf8List({"&Включить", "В&ыключить", "&Открыть журнал принятых СМС...",
                           "&Параметры уведомления..."}));
        QCOMPARE(MenuTexts(m_form->findChild<QMenu*>("mnuNumberList")),
                 Utf8List({"&Новый", "&Загрузить...", "&Сохранить...", "-", "&Импорт...", "&Экспорт...", "-",
                           "&Очистить", "&Добавить строку", "&Удалить строку", "Добавить с&толбец",
                           "Удалить стол&бец", "-", "&Проверить на ошибки", "-",
                           "Но&мера вида 8XXXXXXXXXX считать российскими"}));
        QCOMPARE(MenuTexts(m_form->findChild<QMenu*>("mnuHelpMenu")),
                 Utf8List({"&Справка", "&О программе..."}));
        // The hints say the captions without the mnemonic mark.
        QCOMPARE(m_form->Command("mnuExit")->statusTip(), QString::fromUtf8("Выход"));
        QCOMPARE(m_form->Command("mnuAddCol")->toolTip(), QString::fromUtf8("Добавить столбец"));
    }

    // Every title of the menu bar and every item of a menu has a mnemonic of its own within its bar or
    // menu, so that Alt and a letter reach one thing only.
    void mnemonicsDoNotClash() {
        QList<QList<QAction*>> groups{m_form->menuBar()->actions()};
        for (QMenu* menu : m_form->menuBar()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
            groups << menu->actions();
        for (const QList<QAction*>& group : groups) {
            QSet<int> keys;
            for (const QAction* action : group) {
                if (action->isSeparator())
                    continue;
                const QKeySequence key = QKeySequence::mnemonic(action->text());
                QVERIFY2(!key.isEmpty(), qPrintable(action->text()));
                QVERIFY2(!keys.contains(key[0].toCombined()), qPrintable(action->text()));
                keys.insert(key[0].toCombined());
            }
        }
    }

    // The keys run their commands: F1 the manual, Ctrl+N/O/S the list commands, Ctrl+Q the exit, F10 and
    // Alt with a title's letter open the menu bar.
    void keyboard() {
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        QString opened;
        m_form->hooks.openDocument = [&](const QString& file) {
            opened = file;
            return true;
        };
        QFile help(MainWindow::HelpFile());
        QVERIFY(help.open(QIODevice::WriteOnly));
        help.close();
        QTest::keyClick(m_form->TextBox(), Qt::Key_F1);
        QCOMPARE(opened, MainWindow::HelpFile());
        QFile::remove(MainWindow::HelpFile());

        std::vector<vexlor::PickerMode> picked;
        m_form->hooks.picker = [&](vexlor::PickerMode mode, const std::vector<std::string>&,
                                   const std::string&) {
            picked.push_back(mode);
            return std::optional<std::string>("Клавиши");
        };
        FillGrid(2, 0);
        m_form->TextBox()->setPlainText(QString::fromUtf8("Привет"));
        QTest::keyClick(m_form->TextBox(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(picked, std::vector<vexlor::PickerMode>{vexlor::PickerMode::Save});
        QCOMPARE(m_form->StatusPanel()->text(), QString::fromUtf8("Имя списка: Клавиши"));
        QTest::keyClick(m_form->TextBox(), Qt::Key_N, Qt::ControlModifier);
        QVERIFY(m_form->Editor().grid.IsBlank());
        QCOMPARE(m_form->StatusPanel()->text(), QString::fromUtf8("Имя списка: [нет]"));
        QTest::keyClick(m_form->TextBox(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(picked,
                 (std::vector<vexlor::PickerMode>{vexlor::PickerMode::Save, vexlor::PickerMode::Load}));
        QCOMPARE(CellText(1, 2), QString("+79000000002"));
        QCOMPARE(m_form->StatusPanel()->text(), QString::fromUtf8("Имя списка: Клавиши"));

        QTest::keyClick(m_form.get(), Qt::Key_F10);
        QCOMPARE(m_form->menuBar()->activeAction(), m_form->menuBar()->actions().value(0));
        QTRY_VERIFY(m_form->findChild<QMenu*>("mnuSystem")->isVisible());
        QTest::keyClick(m_form->findChild<QMenu*>("mnuSystem"), Qt::Key_Escape);
        QTest::keyClick(m_form->menuBar(), Qt::Key_Escape);
        QTRY_VERIFY(!m_form->findChild<QMenu*>("mnuSystem")->isVisible());
        for (const auto action : {QTest::Press, QTest::Release}) // Alt+Н
            QTest::sendKeyEvent(action, m_form->TextBox(), Qt::Key(0x041D), QString::fromUtf8("Н"),
                                Qt::AltModifier);
        QTRY_VERIFY(m_form->findChild<QMenu*>("mnuNumberList")->isVisible());
        QTest::keyClick(m_form->findChild<QMenu*>("mnuNumberList"), Qt::Key_Escape);
        QTRY_VERIFY(!m_form->findChild<QMenu*>("mnuNumberList")->isVisible());

        QTest::keyClick(m_form->TextBox(), Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(!m_form->isVisible());
    }

    void toolbar() {
        const auto* bar = m_form->findChild<QToolBar*>("toolBar");
        QVERIFY(bar);
        QStringList hints;
        for (const QAction* action : bar->actions())
            hints << (action->isSeparator() ? QString("|") : action->toolTip());
        QCOMPARE(hints, Utf8List({"Новый список",
                                  "Загрузить список из БД",
                                  "Сохранить список в БД",
                                  "|",
                                  "Импортировать список номеров",
                                  "Экспортировать список номеров",
                                  "|",
                                  "Очистить список номеров и текст СМС",
                                  "Добавить строку",
                                  "Удалить строку",
                                  "Добавить столбец",
                                  "Удалить столбец",
                                  "|",
                                  "Проверить список номеров на ошибки",
                                  "|",
                                  "Запустить рассылку СМС",
                                  "Открыть журнал отправки СМС",
                                  "|",
                                  "Включить прием СМС",
                                  "Выключить прием СМС",
                                  "Открыть журнал принятых СМС"}));
        // Each button is found by its name and reads out its hint.
        const auto* start = m_form->findChild<QToolButton*>("btnStart");
        QVERIFY(start);
        QCOMPARE(start->accessibleName(), QString::fromUtf8("Запустить рассылку СМС"));
        QVERIFY(!start->icon().isNull());
        QCOMPARE(m_form->findChild<QPlainTextEdit*>("memoTextSMS")->accessibleName(),
                 QString::fromUtf8("Текст сообщения:"));
        QCOMPARE(m_form->findChild<QWidget*>("grid")->accessibleName(), QString::fromUtf8("Список номеров:"));
    }

    // The list commands switch the dependent commands on and off as the editor leaves and enters blank.
    void commandStateFollowsEditor() {
        QTest::mouseClick(m_form->findChild<QToolButton*>("btnAddRow"), Qt::LeftButton);
        QVERIFY(!m_form->Editor().grid.IsBlank());
        QCOMPARE(m_form->Grid()->model()->rowCount(), 1); // blank -> editing adds nothing
        for (const char* name :
             {"btnSave", "btnExport", "btnDelCol", "btnDelRow", "btnCheckErrors", "btnStart", "mnuStart",
              "mnuSave", "mnuExport", "mnuDelRow", "mnuDelCol", "mnuCheck"})
            QVERIFY2(Enabled(name), name);
        QCOMPARE(m_form->Grid()->columnWidth(0), 100);
        m_form->Command("mnuDelRow")->trigger(); // only data row: clears
        QVERIFY(m_form->Editor().grid.IsBlank());
        QVERIFY(!Enabled("btnSave"));
        QVERIFY(!Enabled("mnuCheck"));
        m_form->SetReceptionActive(true);
        QVERIFY(!Enabled("btnReceiveOn") && !Enabled("mnuReceiveOn"));
        QVERIFY(Enabled("btnReceiveOff") && Enabled("mnuReceiveOff"));
    }

    void rowsAndColumns() {
        FillGrid(3, 3);
        m_form->TextBox()->setPlainText(QString::fromUtf8("Привет [№3]"));
        QCOMPARE(m_form->Grid()->model()->headerData(0, Qt::Horizontal).toString(),
                 QString::fromUtf8("Номер"));
        QCOMPARE(m_form->Grid()->model()->headerData(3, Qt::Horizontal).toString(), QString("N3"));
        QCOMPARE(m_form->Grid()->model()->headerData(2, Qt::Vertical).toString(), QString("3"));
        vexlor::test::SaveScreenshot(*m_form, "main-window-list");

        // The number column cannot go while user columns exist.
        SetCurrent(1, 2);
        m_form->DelColCommand();
        QCOMPARE(m_op.messages,
                 (std::vector<Message>{{"Нельзя удалить столбец номеров!", "Ошибка", MessageIcon::Error}}));
        QCOMPARE(m_form->Grid()->model()->columnCount(), 4);
        // User column 1 goes; 2 and 3 become N1 and N2; the text keeps its placeholder.
        SetCurrent(2, 1);
        m_form->DelColCommand();
        QCOMPARE(m_form->Grid()->model()->columnCount(), 3);
        QCOMPARE(m_form->Grid()->model()->headerData(1, Qt::Horizontal).toString(), QString("N1"));
        QCOMPARE(CellText(2, 1), QString("v1_2"));
        QCOMPARE(m_form->TextBox()->toPlainText(), QString::fromUtf8("Привет [№3]"));
        // Row 2 goes; the last row moves up; a new row is empty, not the removed content.
        SetCurrent(1, 2);
        m_form->DelRowCommand();
        QCOMPARE(m_form->Grid()->model()->rowCount(), 2);
        QCOMPARE(CellText(1, 2), QString("+79000000003"));
        m_form->AddRowCommand();
        QCOMPARE(CellText(1, 3), QString());
        QCOMPARE(CellText(2, 3), QString());
        // With only the number column left, deleting a column clears grid and text.
        SetCurrent(2, 1);
        m_form->DelColCommand();
        m_form->DelColCommand();
        SetCurrent(1, 1);
        m_form->DelColCommand();
        QVERIFY(m_form->Editor().grid.IsBlank());
        QVERIFY(m_form->TextBox()->toPlainText().isEmpty());
        QVERIFY(!Enabled("btnDelCol"));
    }

    // Typing and pasting into a number cell keep only digits and "+"; other columns take anything.
    void numberCellFilter() {
        FillGrid(1, 1);
        SetCell(1, 1, "");
        SetCell(2, 1, "");
        SetCurrent(1, 1);
        m_form->Grid()->edit(m_form->Grid()->currentIndex());
        auto* editor = m_form->Grid()->findChild<QLineEdit*>("gridEditor");
        QVERIFY(editor);
        // Letters are dropped; the separators people write numbers with are kept.
        QTest::keyClicks(editor, "+7a9 b-1x");
        QCOMPARE(editor->text(), QString("+79 -1"));
        QApplication::clipboard()->setText("55 66-ab7");
        editor->paste();
        QCOMPARE(editor->text(), QString("+79 -155 66-7"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(CellText(1, 1), QString("+79 -155 66-7"));

        SetCurrent(2, 1);
        m_form->Grid()->edit(m_form->Grid()->currentIndex());
        editor = m_form->Grid()->findChild<QLineEdit*>("gridEditor");
        QVERIFY(editor);
        QTest::keyClicks(editor, "a-b 1");
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(CellText(2, 1), QString("a-b 1"));
    }

    // A notch scrolls three rows; the current cell stays where it is.
    void wheelScrollsThreeRows() {
        FillGrid(300, 0);
        SetCurrent(1, 5);
        QScrollBar* bar = m_form->Grid()->verticalScrollBar();
        QVERIFY(bar->maximum() > 30);
        bar->setValue(0);
        QWidget* viewport = m_form->Grid()->viewport();
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        const auto turn = [&](int delta) {
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
        };
        QCOMPARE(bar->value(), 0);
        turn(-120);
        QCOMPARE(bar->value(), 3);
        turn(-1200);
        QCOMPARE(bar->value(), 33);
        turn(120);
        QCOMPARE(bar->value(), 30);
        // Half notches of a fine wheel add up to one.
        turn(-60);
        QCOMPARE(bar->value(), 30);
        turn(-60);
        QCOMPARE(bar->value(), 33);
        QCOMPARE(m_form->Grid()->indexAt(QPoint(1, 1)).row(), 33);
        QCOMPARE(m_form->Grid()->currentIndex().row(), 4);
    }

    // The first steps of the manual: "Добавить строку", type a number, Enter, type the next one. Each
    // number lands in a row of its own.
    void typedNumbersAfterAddRowAreKept() {
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        const auto typeIntoFocus = [](const QString& keys) {
            for (const QChar key : keys)
                QTest::keyClicks(QApplication::focusWidget(), QString(key));
        };
        QTest::mouseClick(m_form->findChild<QToolButton*>("btnAddRow"), Qt::LeftButton);
        QVERIFY(m_form->Grid()->findChild<QLineEdit*>("gridEditor"));
        QCOMPARE(m_form->Grid()->currentIndex(), m_form->Grid()->model()->index(0, 0));
        typeIntoFocus("+79001110001");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Enter in the last row adds a row and goes on there.
        QTRY_COMPARE(m_form->Grid()->model()->rowCount(), 2);
        QCOMPARE(m_form->Grid()->currentIndex(), m_form->Grid()->model()->index(1, 0));
        typeIntoFocus("+79001110002");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(m_form->Grid()->model()->rowCount(), 3);
        // "Добавить строку" again: the new row is the one typed into, not row 1; the empty row Enter
        // opened goes first.
        QTest::mouseClick(m_form->findChild<QToolButton*>("btnAddRow"), Qt::LeftButton);
        QCOMPARE(m_form->Grid()->model()->rowCount(), 3);
        QCOMPARE(m_form->Grid()->currentIndex(), m_form->Grid()->model()->index(2, 0));
        typeIntoFocus("+79001110003");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(CellText(1, 3), QString("+79001110003"));
        QCOMPARE(CellText(1, 1), QString("+79001110001"));
        QCOMPARE(CellText(1, 2), QString("+79001110002"));
        // Enter in a middle row moves down without adding.
        SetCurrent(1, 1);
        m_form->Grid()->edit(m_form->Grid()->currentIndex());
        QTest::keyClick(m_form->Grid()->findChild<QLineEdit*>("gridEditor"), Qt::Key_Return);
        QTRY_COMPARE(m_form->Grid()->currentIndex(), m_form->Grid()->model()->index(1, 0));
        QCOMPARE(m_form->Grid()->model()->rowCount(), 3);
    }

    // Enter after the last number opens a row to go on typing in; a list command that finds that row
    // still empty leaves it out, so the check and the save do not fail on it. A row added with
    // "Добавить строку" stays and is checked as before.
    void blankRowLeftByEnterIsNoPartOfTheList() {
        m_form->TextBox()->setPlainText("Привет");
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        QTest::mouseClick(m_form->findChild<QToolButton*>("btnAddRow"), Qt::LeftButton);
        QTest::keyClicks(QApplication::focusWidget(), "+79001110001");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(m_form->Grid()->model()->rowCount(), 2);
        m_form->Command("btnCheckErrors")->trigger();
        QCOMPARE(m_form->Grid()->model()->rowCount(), 1);
        QCOMPARE(m_op.messages.size(), std::size_t(1));
        QCOMPARE(ToQt(m_op.messages[0].text), QString("Ошибок не обнаружено."));

        m_op.messages.clear();
        m_form->AddRowCommand();
        m_form->Command("btnCheckErrors")->trigger();
        QCOMPARE(m_form->Grid()->model()->rowCount(), 2);
        QCOMPARE(m_op.messages.size(), std::size_t(1));
        QVERIFY(ToQt(m_op.messages[0].text).contains("№2"));
    }

    // Under the text: the characters and the SMS of the current row's message, as the mailing codes and
    // splits it: 160 septets in one 7-bit SMS and 152 in each part of a longer one (the 16-bit
    // concatenation reference takes a septet more than an 8-bit one), an escaped character counting two;
    // 70 UTF-16 units in one UCS2 SMS and 67 in each part, a surrogate pair never split.
    void messageSize_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        const auto size = [](int characters, int parts) {
            return QString::fromUtf8("Символов: %1 · СМС: %2").arg(characters).arg(parts);
        };
        const QString cyrillic = QString::fromUtf8("Я");
        const QString emoji = QString::fromUtf8("😀");
        QTest::newRow("empty") << QString() << QString() << size(0, 0);
        QTest::newRow("7-bit 160") << QString(160, 'a') << QString() << size(160, 1);
        QTest::newRow("7-bit 161") << QString(161, 'a') << QString() << size(161, 2);
        QTest::newRow("7-bit 304") << QString(304, 'a') << QString() << size(304, 2);
        QTest::newRow("7-bit 305") << QString(305, 'a') << QString() << size(305, 3);
        QTest::newRow("escape fits") << QString(158, 'a') + "{" << QString() << size(159, 1);
        QTest::newRow("escape counts two") << QString(159, 'a') + "{" << QString() << size(160, 2);
        QTest::newRow("escapes only") << QString(80, '^') << QString() << size(80, 1);
        QTest::newRow("escapes over") << QString(81, '|') << QString() << size(81, 2);
        QTest::newRow("UCS2 70") << cyrillic.repeated(70) << QString() << size(70, 1);
        QTest::newRow("UCS2 71") << cyrillic.repeated(71) << QString() << size(71, 2);
        QTest::newRow("UCS2 134") << cyrillic.repeated(134) << QString() << size(134, 2);
        QTest::newRow("UCS2 135") << cyrillic.repeated(135) << QString() << size(135, 3);
        QTest::newRow("one Cyrillic letter") << QString(159, 'a') + cyrillic << QString() << size(160, 3);
        QTest::newRow("surrogate pair over 70") << cyrillic.repeated(69) + emoji << QString() << size(70, 2);
        QTest::newRow("surrogate pair at 70") << cyrillic.repeated(68) + emoji << QString() << size(69, 1);
        // The row's values are put in first.
        QTest::newRow("expanded 7-bit") << QString::fromUtf8("Hi [№1]") << QString(158, 'b') << size(161, 2);
        QTest::newRow("expanded UCS2")
            << QString::fromUtf8("Здравствуйте, [№1]!") << QString::fromUtf8("Иван") << size(19, 1);
    }
    void messageSize() {
        QFETCH(QString, text);
        QFETCH(QString, value);
        QFETCH(QString, shown);
        FillGrid(2, 1);
        SetCell(2, 1, "other");
        SetCell(2, 2, value);
        SetCurrent(1, 2);
        m_form->TextBox()->setPlainText(text);
        QCOMPARE(m_form->MessageSizeLabel()->text(), shown);
        QVERIFY(m_form->MessageSizeLabel()->isVisible());
    }

    // The most SMS a row of the whole list takes comes from a count off the interface thread, and
    // follows each change of a cell or the text.
    void listMostParts() {
        FillGrid(300, 1);
        m_form->TextBox()->setPlainText(QString::fromUtf8("[№1]"));
        const QString most = QString::fromUtf8("Максимум по списку — СМС: %1");
        QTRY_COMPARE(m_form->ListPartsLabel()->text(), most.arg(1));
        QVERIFY(m_form->ListPartsLabel()->isVisible());
        SetCell(2, 250, QString(200, 'x'));
        QTRY_COMPARE(m_form->ListPartsLabel()->text(), most.arg(2));
        SetCell(2, 7, QString::fromUtf8("Ж").repeated(140));
        QTRY_COMPARE(m_form->ListPartsLabel()->text(), most.arg(3));
        // The current row is another one: its own figure is shown above.
        SetCurrent(2, 1);
        QCOMPARE(m_form->MessageSizeLabel()->text(), QString::fromUtf8("Символов: 4 · СМС: 1"));
        m_form->TextBox()->setPlainText("Hello");
        QTRY_COMPARE(m_form->ListPartsLabel()->text(), most.arg(1));
        // A blank list has no rows to count.
        m_form->ClearCommand();
        QVERIFY(!m_form->ListPartsLabel()->isVisible());
        QCOMPARE(m_form->MessageSizeLabel()->text(), QString::fromUtf8("Символов: 0 · СМС: 0"));
    }

    // The figures under the text stay whole and readable with a dark palette and a large font, and the
    // message wraps instead of running out of sight.
    void messageSizeInEveryLook_data() {
        QTest::addColumn<QString>("look");
        QTest::newRow("normal") << "normal";
        QTest::newRow("dark") << "dark";
        QTest::newRow("large font") << "large";
    }
    void messageSizeInEveryLook() {
        QFETCH(QString, look);
        const QFont font = QApplication::font();
        if (look == "dark") {
            QPalette dark;
            dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
            dark.setColor(QPalette::WindowText, Qt::white);
            dark.setColor(QPalette::Base, QColor(0x10, 0x10, 0x10));
            dark.setColor(QPalette::Text, Qt::white);
            dark.setColor(QPalette::Button, QColor(0x30, 0x30, 0x30));
            dark.setColor(QPalette::ButtonText, Qt::white);
            QApplication::setPalette(dark);
        } else if (look == "large") {
            QFont large = font;
            large.setPointSizeF(font.pointSizeF() * 2);
            QApplication::setFont(large);
        }
        FillGrid(3, 1);
        SetCurrent(1, 2);
        m_form->TextBox()->setPlainText(QString::fromUtf8("Здравствуйте, [№1]! ").repeated(8));
        QTRY_VERIFY(m_form->ListPartsLabel()->text().contains(QString::fromUtf8("СМС: 3")));
        QCOMPARE(m_form->MessageSizeLabel()->text(), QString::fromUtf8("Символов: 160 · СМС: 3"));
        QTest::qWait(50);
        for (QLabel* label : {m_form->MessageSizeLabel(), m_form->ListPartsLabel()}) {
            QVERIFY2(label->isVisible(), qPrintable(label->objectName()));
            QVERIFY2(label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(label->text()),
                     qPrintable(label->objectName()));
        }
        QCOMPARE(m_form->TextBox()->horizontalScrollBar()->maximum(), 0);
        // A cell that is not the current one shows its text in the palette's text colour.
        const QImage cells = m_form->Grid()->viewport()->grab().toImage();
        const QRect cell =
            m_form->Grid()->visualRect(m_form->Grid()->model()->index(0, 0)).adjusted(2, 2, -2, -2);
        const QColor base = m_form->Grid()->palette().color(QPalette::Base);
        int textPixels = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (std::abs(qGray(cells.pixel(x, y)) - qGray(base.rgb())) > 120)
                    ++textPixels;
        QVERIFY2(textPixels > 10, qPrintable(QString::number(textPixels)));
        vexlor::test::SaveScreenshot(*m_form, "main-window-counter-" + look);
        QApplication::setPalette(QApplication::style()->standardPalette());
        QApplication::setFont(font);
    }

    // With a dark desktop palette every text of the window stands out from what is behind it: the grid's
    // cells, the current one on its light gradient, the header bands the grid paints itself, the captions
    // and the message box.
    void readableWithDarkPalette() {
        vexlor::test::DarkPaletteScope dark;
        FillGrid(3, 1);
        SetCurrent(1, 2);
        m_form->TextBox()->setPlainText(QString::fromUtf8("Здравствуйте, [№2]!"));
        QTest::qWait(300);
        const QImage shot = vexlor::test::SaveScreenshot(*m_form, "main-window-dark");
        const auto check = [&](const QString& what, const QRect& area) {
            const double contrast = vexlor::test::TextContrastIn(shot, area);
            QVERIFY2(contrast >= 4.5, qPrintable(QString("%1: %2").arg(what).arg(contrast)));
        };
        auto* grid = m_form->Grid();
        const QPoint cells = grid->viewport()->mapTo(m_form.get(), QPoint(0, 0));
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 2; ++column)
                check(QString("cell %1,%2").arg(column).arg(row),
                      grid->visualRect(grid->model()->index(row, column))
                          .translated(cells)
                          .adjusted(1, 1, -1, -1));
        QHeaderView* columns = grid->horizontalHeader();
        const QPoint columnsAt = columns->viewport()->mapTo(m_form.get(), QPoint(0, 0));
        for (int column = 0; column < 2; ++column)
            check(QString("column header %1").arg(column),
                  QRect(columns->sectionViewportPosition(column), 0, columns->sectionSize(column),
                        columns->height() / 2)
                      .translated(columnsAt)
                      .adjusted(1, 1, -1, 0));
        QHeaderView* rows = grid->verticalHeader();
        const QPoint rowsAt = rows->viewport()->mapTo(m_form.get(), QPoint(0, 0));
        for (int row = 0; row < 3; ++row)
            check(QString("row header %1").arg(row),
                  QRect(rows->width() / 2 + 1, rows->sectionViewportPosition(row), rows->width() / 2 - 1,
                        rows->sectionSize(row))
                      .translated(rowsAt)
                      .adjusted(0, 1, -1, -1));
        for (const char* name : {"labGrid", "labTextSMS", "labMessageSize", "labListParts", "statusPanel"}) {
            auto* label = vexlor::test::Child<QLabel>(*m_form, name);
            check(name, QRect(label->mapTo(m_form.get(), QPoint(0, 0)), label->size()));
        }
        auto* text = m_form->TextBox()->viewport();
        check("memoTextSMS", QRect(text->mapTo(m_form.get(), QPoint(0, 0)), text->size()));
    }

    // A 14 pt desktop font: the grid's rows and headers grow with it and a long number fits its column;
    // the captions show whole.
    void largeFontFits() {
        m_form.reset();
        vexlor::test::FontSizeScope large(14);
        Start();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        FillGrid(3, 1);
        SetCell(1, 2, "+79161234567");
        SetCurrent(1, 2);
        m_form->TextBox()->setPlainText(QString::fromUtf8("Здравствуйте, [№2]!"));
        QTest::qWait(300);
        vexlor::test::SaveScreenshot(*m_form, "main-window-14pt");
        auto* grid = m_form->Grid();
        const QFontMetrics metrics = grid->fontMetrics();
        QVERIFY(metrics.lineSpacing() > 18);
        for (int row = 0; row < 3; ++row)
            QVERIFY2(grid->rowHeight(row) >= metrics.lineSpacing() + 2, qPrintable(QString::number(row)));
        QVERIFY(grid->horizontalHeader()->height() >= metrics.lineSpacing() + 2);
        QVERIFY(grid->columnWidth(0) >= metrics.horizontalAdvance("+79161234567") + 4);
        QVERIFY(grid->verticalHeader()->width() >= metrics.horizontalAdvance("3") + 4);
        for (const char* name : {"labGrid", "labTextSMS", "labMessageSize", "labListParts", "statusPanel"})
            QVERIFY2(vexlor::test::LabelFits(*vexlor::test::Child<QLabel>(*m_form, name)), name);
    }

    void placeholderMenu_data() {
        QTest::addColumn<int>("userColumns");
        QTest::newRow("none") << 0;
        QTest::newRow("three") << 3;
    }
    void placeholderMenu() {
        QFETCH(int, userColumns);
        FillGrid(1, userColumns);
        std::unique_ptr<QMenu> menu(m_form->BuildTextMenu());
        QCOMPARE(MenuTexts(menu.get()), Utf8List({"Вставить данные из таблицы", "Очистить"}));
        QMenu* insert = menu->findChild<QMenu*>("pmnuInsertData");
        QVERIFY(insert);
        QStringList expected;
        for (int k = 1; k <= userColumns; ++k)
            expected << QString::fromUtf8("№%1").arg(k);
        QCOMPARE(MenuTexts(insert), expected);
        if (userColumns == 0)
            return;
        // An item replaces the selection with its placeholder.
        m_form->TextBox()->setPlainText("Hello NAME!");
        QTextCursor cursor = m_form->TextBox()->textCursor();
        cursor.setPosition(6);
        cursor.setPosition(10, QTextCursor::KeepAnchor);
        m_form->TextBox()->setTextCursor(cursor);
        insert->actions().at(1)->trigger();
        QCOMPARE(m_form->TextBox()->toPlainText(), QString::fromUtf8("Hello [№2]!"));
        QCOMPARE(m_form->Editor().text, std::string("Hello [№2]!"));
        // The menu is rebuilt on every opening: a new column shows up.
        m_form->AddColCommand();
        std::unique_ptr<QMenu> again(m_form->BuildTextMenu());
        QCOMPARE(again->findChild<QMenu*>("pmnuInsertData")->actions().size(), userColumns + 1);
        again->findChild<QAction*>("pmnuClearText")->trigger();
        QVERIFY(m_form->TextBox()->toPlainText().isEmpty());
    }

    void check_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("caption");
        QTest::newRow("valid") << "+79001234567"
                               << "Hi" << QString::fromUtf8("Ошибок не обнаружено.")
                               << QString::fromUtf8("Информация");
        QTest::newRow("written with separators")
            << "+7 (900) 123-45-67"
            << "Hi" << QString::fromUtf8("Ошибок не обнаружено.") << QString::fromUtf8("Информация");
        QTest::newRow("separators out of place")
            << "7--900 123"
            << "Hi" << QString::fromUtf8("В строке №2 содержится неправильный номер!")
            << QString::fromUtf8("Ошибка");
        QTest::newRow("empty number")
            << ""
            << "Hi" << QString::fromUtf8("В строке №2 содержится неправильный номер!")
            << QString::fromUtf8("Ошибка");
        QTest::newRow("blank text") << "+1"
                                    << " \n\t " << QString::fromUtf8("Не указан текст СМС.")
                                    << QString::fromUtf8("Ошибка");
        QTest::newRow("3201 characters")
            << "+1" << QString(3201, 'a')
            << QString::fromUtf8("Превышена максимальная длина текста СМС (3200 символов).")
            << QString::fromUtf8("Ошибка");
        // 3000 letters in 102 lines: 101 line breaks count two each.
        QString lines;
        for (int i = 0; i < 102; ++i)
            lines += (i ? "\n" : "") + QString(i < 42 ? 30 : 29, 'b');
        QTest::newRow("line breaks count two")
            << "+1" << lines << QString::fromUtf8("Превышена максимальная длина текста СМС (3200 символов).")
            << QString::fromUtf8("Ошибка");
    }
    void check() {
        QFETCH(QString, number);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(QString, caption);
        FillGrid(2, 0);
        SetCell(1, 2, number);
        m_form->TextBox()->setPlainText(text);
        QTest::mouseClick(m_form->findChild<QToolButton*>("btnCheckErrors"), Qt::LeftButton);
        QCOMPARE(m_op.messages.size(), std::size_t{1});
        QCOMPARE(ToQt(m_op.messages[0].text), message);
        QCOMPARE(ToQt(m_op.messages[0].caption), caption);
        QCOMPARE(m_op.messages[0].icon,
                 caption == QString::fromUtf8("Ошибка") ? MessageIcon::Error : MessageIcon::Information);
    }

    // A list name is whatever was typed (or stored by another copy): the status panel shows it as typed.
    void listNameShowsAsTyped() {
        FillGrid(1, 1);
        m_form->TextBox()->setPlainText(QString::fromUtf8("Текст"));
        m_form->hooks.picker = [](vexlor::PickerMode, const std::vector<std::string>&, const std::string&) {
            return std::optional<std::string>("<h1>Клиенты<img src=x>");
        };
        m_form->Command("btnSave")->trigger();
        QCOMPARE(m_form->StatusPanel()->text(), QString::fromUtf8("Имя списка: <h1>Клиенты<img src=x>"));
        QVERIFY(vexlor::test::LaidOutAsLiteralText(*m_form->StatusPanel()));
    }

    // Save, New and Load through the store; the picker is the operator's choice.
    void saveNewLoadRoundTrip() {
        FillGrid(2, 2);
        m_form->TextBox()->setPlainText(QString::fromUtf8("Текст [№1]"));
        std::vector<std::string> offered;
        m_form->hooks.picker = [&](vexlor::PickerMode, const std::vector<std::string>& names,
                                   const std::string&) {
            offered = names;
            return std::optional<std::string>("RoundTrip");
        };
        m_form->Command("btnSave")->trigger();
        QCOMPARE(m_form->StatusPanel()->text(), QString::fromUtf8("Имя списка: RoundTrip"));
        const auto stored = vexlor::ReadListNames(m_form->Store());
        QVERIFY(vexlor::FindListName(stored, "RoundTrip") != nullptr);

        m_form->Command("mnuNew")->trigger();
        QVERIFY(m_form->Editor().grid.IsBlank());
        QVERIFY(m_form->TextBox()->toPlainText().isEmpty());
        QCOMPARE(m_form->StatusPanel()->text(), QString::fromUtf8("Имя списка: [нет]"));
        QVERIFY(!Enabled("btnSave"));

        m_form->hooks.picker = [&](vexlor::PickerMode mode, const std::vector<std::string>& names,
                                   const std::string&) {
            offered = names;
            return mode == vexlor::PickerMode::Load ? std::optional<std::string>("roundtrip") : std::nullopt;
        };
        m_form->Grid()->setColumnWidth(0, 40);
        m_form->Command("btnLoad")->trigger();
        QVERIFY(std::find(offered.begin(), offered.end(), "RoundTrip") != offered.end());
        QCOMPARE(m_form->StatusPanel()->text(), QString::fromUtf8("Имя списка: roundtrip"));
        QCOMPARE(m_form->Grid()->model()->rowCount(), 2);
        QCOMPARE(m_form->Grid()->model()->columnCount(), 3);
        QCOMPARE(CellText(1, 2), QString("+79000000002"));
        QCOMPARE(CellText(3, 2), QString("v2_2"));
        QCOMPARE(m_form->TextBox()->toPlainText(), QString::fromUtf8("Текст [№1]"));
        QCOMPARE(m_form->Grid()->columnWidth(0), 100);
        QVERIFY(Enabled("btnStart"));
        QVERIFY(m_op.messages.empty());
    }

    void startMailing() {
        std::optional<vexlor::MailingRequest> opened;
        m_form->hooks.showMailing = [&](const vexlor::MailingRequest& request) { opened = request; };
        FillGrid(1, 1);
        m_form->TextBox()->setPlainText("Start text");
        // A list never saved: Start opens Save; cancelled there, nothing opens and nothing is said.
        std::vector<vexlor::PickerMode> picked;
        std::optional<std::string> saveName;
        m_form->hooks.picker = [&](vexlor::PickerMode mode, const std::vector<std::string>&,
                                   const std::string&) {
            picked.push_back(mode);
            return saveName;
        };
        m_form->StartCommand();
        QCOMPARE(picked, std::vector<vexlor::PickerMode>{vexlor::PickerMode::Save});
        QVERIFY(m_op.messages.empty());
        QVERIFY(!opened);
        // Named there, the list is stored and the mailing window opens with it.
        saveName = "StartList";
        QTest::mouseClick(m_form->findChild<QToolButton*>("btnStart"), Qt::LeftButton);
        QCOMPARE(picked.size(), std::size_t{2});
        QVERIFY(m_op.messages.empty());
        QVERIFY(m_op.questions.empty());
        QVERIFY(opened);
        QCOMPARE(opened->listName, std::string("StartList"));
        QCOMPARE(m_form->StatusPanel()->text(), QString::fromUtf8("Имя списка: StartList"));
        QVERIFY(vexlor::FindListName(vexlor::ReadListNames(m_form->Store()), "StartList"));
        opened.reset();

        // Unchanged: opens at once without a question.
        m_form->Command("mnuStart")->trigger();
        QVERIFY(m_op.questions.empty());
        QVERIFY(opened);
        QCOMPARE(opened->listName, std::string("StartList"));
        QCOMPARE(opened->text, std::string("Start text"));
        const std::int64_t id = opened->listId;

        // Changed: the question with No preselected; No stops, Yes saves and opens.
        opened.reset();
        SetCell(2, 1, "changed");
        m_op.answers = {Answer::No};
        m_form->StartCommand();
        QCOMPARE(m_op.questions.size(), std::size_t{1});
        QCOMPARE(
            m_op.questions[0].text,
            std::string("Данные в списке были изменены. Сохранить\rизменения в БД и запустить рассылку?"));
        QCOMPARE(m_op.questions[0].caption, std::string("Вопрос"));
        QCOMPARE(m_op.questions[0].icon, MessageIcon::Question);
        QCOMPARE(m_op.defaults[0], Answer::No);
        QVERIFY(!opened);
        m_op.answers = {Answer::Yes};
        QTest::mouseClick(m_form->findChild<QToolButton*>("btnStart"), Qt::LeftButton);
        QVERIFY(opened);
        QCOMPARE(opened->listId, id);
        QVERIFY(!vexlor::IsListChanged(m_form->Store(), m_form->Editor()));
    }

    // A typed number takes the form it is sent in; the trunk-8 menu item is the setting and is read at
    // the next cell typed.
    void typedNumbersTakeTheirSendingForm_data() {
        QTest::addColumn<bool>("trunkEight");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("domestic 8, setting on") << true << "8 (916) 123-45-67"
                                                << "79161234567";
        QTest::newRow("domestic 8, setting off") << false << "8 (916) 123-45-67"
                                                 << "89161234567";
        QTest::newRow("international") << true << "+7 916 123.45.67"
                                       << "+79161234567";
        QTest::newRow("not a number stays for the check") << true << "7--916"
                                                          << "7--916";
    }
    void typedNumbersTakeTheirSendingForm() {
        QFETCH(bool, trunkEight);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        int changes = 0;
        m_form->hooks.settingsChanged = [&changes] { ++changes; };
        QAction* setting = m_form->Command("mnuTrunkEight");
        QVERIFY(setting->isCheckable());
        QVERIFY(setting->isChecked());
        if (!trunkEight)
            setting->trigger();
        QCOMPARE(m_form->Settings().TrunkEightIsRussian, trunkEight);
        QCOMPARE(changes, trunkEight ? 0 : 1);
        m_form->AddRowCommand();
        m_form->Grid()->CommitPendingEdit();
        SetCell(1, 1, typed);
        QCOMPARE(CellText(1, 1), stored);
    }

    // A spreadsheet's file: the header line is left out and the operator is told; the numbers written
    // with separators come in the form they are sent in.
    void importTellsAboutTheHeaderLine() {
        const QString file = m_env.Root() + "/from-calc.csv";
        QFile csv(file);
        QVERIFY(csv.open(QIODevice::WriteOnly | QIODevice::Truncate));
        csv.write("\xEF\xBB\xBFНомер,Имя\r\n8 (916) 123-45-67,\"Иванов, Иван\"\r\n");
        csv.close();
        m_form->hooks.chooseFile = [&](bool) { return file; };
        m_form->ImportCommand();
        QCOMPARE(m_form->Grid()->model()->rowCount(), 1);
        QCOMPARE(CellText(1, 1), QString("79161234567"));
        QCOMPARE(CellText(2, 1), QString("Иванов, Иван"));
        QCOMPARE(m_op.messages.size(), std::size_t(1));
        QCOMPARE(m_op.messages[0].text, std::string(vexlor::kHeaderSkippedText));
        QCOMPARE(ToQt(m_op.messages[0].caption), QString("Информация"));
    }

    void importExport() {
        FillGrid(2, 2);
        const QString file = m_env.Root() + "/exported";
        m_form->hooks.chooseFile = [&](bool save) { return save ? file : file + ".csv"; };
        m_form->Command("btnExport")->trigger();
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("+79000000001;v1_1;v1_2;\r\n+79000000002;v2_1;v2_2;"));
        written.close();
        QVERIFY(QFile::rename(file, file + ".csv"));

        m_form->TextBox()->setPlainText("kept");
        m_form->AddColCommand();
        // The list was never saved: the import replaces it after the operator lets it go.
        m_op.answers = {vexlor::Answer::No};
        m_form->Command("mnuImport")->trigger();
        QCOMPARE(m_form->Grid()->model()->columnCount(), 3);
        QCOMPARE(m_form->Grid()->model()->rowCount(), 2);
        QCOMPARE(CellText(3, 2), QString("v2_2"));
        QCOMPARE(m_form->TextBox()->toPlainText(), QString("kept"));

        // A file without numbers is refused with one line and changes nothing.
        QFile empty(file + ".csv");
        QVERIFY(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
        empty.close();
        m_op.answers = {vexlor::Answer::No};
        m_form->ImportCommand();
        QCOMPARE(m_op.messages.size(), std::size_t(1));
        QCOMPARE(ToQt(m_op.messages[0].caption), QString("Ошибка"));
        QVERIFY(ToQt(m_op.messages[0].text).contains("не содержит номеров"));
        QCOMPARE(m_form->Grid()->model()->rowCount(), 2);
        QCOMPARE(m_form->TextBox()->toPlainText(), QString("kept"));

        // In the blank state export opens no dialog.
        m_op.answers = {vexlor::Answer::No};
        m_form->NewListCommand();
        QVERIFY(m_form->Editor().grid.IsBlank());
        int dialogs = 0;
        m_form->hooks.chooseFile = [&](bool) {
            ++dialogs;
            return QString();
        };
        m_form->ExportCommand();
        QCOMPARE(dialogs, 0);
    }

    // New, Load, Import and closing the window ask first whether to save a list changed since its last
    // load or save: Yes saves through Save (its name picked there) and goes on, No goes on, Cancel and a
    // save that does not happen stay. An unchanged list is not asked about.
    void saveQuestionBeforeReplacingTheList_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("changed");
        for (const char* command : {"btnNew", "mnuLoad", "btnImport", "close"}) {
            for (const char* answer : {"yes", "no", "cancel", "yes, save cancelled"})
                QTest::newRow(qPrintable(QString("%1, %2").arg(command, answer)))
                    << QString(command) << QString(answer) << true;
            QTest::newRow(qPrintable(QString("%1, unchanged").arg(command)))
                << QString(command) << QString() << false;
        }
    }
    void saveQuestionBeforeReplacingTheList() {
        QFETCH(QString, command);
        QFETCH(QString, answer);
        QFETCH(bool, changed);
        for (const char* table : {"UserValues", "NumberList", "List"})
            m_form->Store().Execute(std::string("delete from ") + table);
        FillGrid(2, 1);
        m_form->TextBox()->setPlainText("Hi");
        std::optional<std::string> saveName = "Saved";
        bool wentOn = false;
        m_form->hooks.picker = [&](vexlor::PickerMode mode, const std::vector<std::string>&,
                                   const std::string&) -> std::optional<std::string> {
            if (mode == vexlor::PickerMode::Save)
                return saveName;
            wentOn = true;
            return std::nullopt;
        };
        m_form->hooks.chooseFile = [&](bool) {
            wentOn = true;
            return QString();
        };
        if (!changed) {
            m_form->SaveListCommand();
            QVERIFY(!m_form->Editor().IsModified());
            vexlor::DeleteListRows(m_form->Store(), vexlor::ReadListNames(m_form->Store()).at(0).ID);
            m_form->Store().Execute("delete from List");
        }
        // An edit still open in a cell counts as well.
        SetCurrent(2, 2);
        if (changed) {
            m_form->Grid()->edit(m_form->Grid()->currentIndex());
            auto* editor = m_form->Grid()->findChild<QLineEdit*>("gridEditor");
            QVERIFY(editor);
            editor->selectAll();
            QTest::keyClicks(editor, "typed");
        }
        if (answer == "yes" || answer == "yes, save cancelled")
            m_op.answers = {Answer::Yes};
        else if (answer == "no")
            m_op.answers = {Answer::No};
        else
            m_op.answers = {Answer::Cancel};
        if (answer == "yes, save cancelled")
            saveName.reset();

        if (command == "close")
            wentOn = m_form->close();
        else
            m_form->Command(command)->trigger();
        if (command == "btnNew")
            wentOn = m_form->Editor().grid.IsBlank();

        const bool stays = answer == "cancel" || answer == "yes, save cancelled";
        QCOMPARE(wentOn, !stays);
        QCOMPARE(m_form->isVisible(), command != "close" || stays);
        const auto stored = vexlor::ReadListNames(m_form->Store());
        if (!changed) {
            QVERIFY(m_op.questions.empty());
            QVERIFY(stored.empty());
            return;
        }
        QCOMPARE(m_op.questions,
                 (std::vector<Message>{{"Сохранить изменения в списке?", "Вопрос", MessageIcon::Question}}));
        QVERIFY(m_op.messages.empty());
        if (answer == "yes") {
            QCOMPARE(stored.size(), std::size_t{1});
            QCOMPARE(stored[0].Name, std::string("Saved"));
            // What was being typed went into the stored list.
            m_form->Editor().ClearList();
            vexlor::ShowList(m_form->Store(), stored[0].ID, m_form->Editor());
            QCOMPARE(m_form->Editor().grid.Cell(2, 2), std::string("typed"));
        } else {
            QVERIFY(stored.empty());
        }
        if (stays) {
            QCOMPARE(CellText(2, 2), QString("typed"));
            QVERIFY(m_form->Editor().IsModified());
        }
    }

    // A failure that reaches the event loop is shown in the error box, logged with its stack, and the
    // program goes on.
    void errorBoxAndLog() {
        QStringList boxes;
        vexlor::desktop::Application::SetErrorBox(
            [&](const QString& caption, const QString& text) { boxes << caption << text; });
        vexlor::SetExceptionTracking(true);
        const QString log = m_env.DataDir() + "/exceptions.log";
        QFile::remove(log);

        m_form->hooks.chooseFile = [&](bool) { return m_env.Root() + "/no such file.csv"; };
        QTest::mouseClick(m_form->findChild<QToolButton*>("btnImport"), Qt::LeftButton);
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[0], QString::fromUtf8("Рассылка и прием СМС"));
        QVERIFY2(boxes[1].contains("no such file.csv"), qPrintable(boxes[1]));
        QVERIFY(boxes[1].endsWith('.'));

        FailingObject failing;
        QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
        QCoreApplication::processEvents();
        QCOMPARE(boxes.size(), 4);
        QCOMPARE(boxes[3], QString("Injected failure of the store."));
        vexlor::SetExceptionTracking(false);
        vexlor::desktop::Application::SetErrorBox(nullptr);

        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString content = QString::fromUtf8(file.readAll());
        QCOMPARE(content.count(QString("|  Rev #%1 of ").arg(VEXLOR_EXPECTED_BUILD_REVISION)),
                 1); // one banner per run
        QCOMPARE(content.count("--<== "), 2);
        const int entry = content.indexOf("Injected failure of the store\r\n");
        QVERIFY(entry > 0);
        // The stack names the function that threw, with its source line.
        const QString stack = content.mid(entry);
        QVERIFY2(stack.contains("FailDeepInside"), qPrintable(stack.left(600)));
        QVERIFY2(stack.contains("MainWindowTest.cpp:"), qPrintable(stack.left(600)));
        // The window is still usable.
        m_form->AddRowCommand();
        QVERIFY(!m_form->Editor().grid.IsBlank());
    }

    void manageListsDeletedCurrent() {
        FillGrid(1, 0);
        m_form->TextBox()->setPlainText("x");
        m_form->hooks.picker = [](vexlor::PickerMode, const std::vector<std::string>&, const std::string&) {
            return std::optional<std::string>("ManagedList");
        };
        m_form->SaveListCommand();
        std::string given;
        m_form->hooks.manageLists = [&](const std::string& current) {
            given = current;
            return false;
        };
        m_form->Command("mnuManageList")->trigger();
        QCOMPARE(given, std::string("ManagedList"));
        QVERIFY(!m_form->Editor().grid.IsBlank());
        m_form->hooks.manageLists = [&](const std::string&) { return true; };
        m_form->ManageListsCommand();
        QVERIFY(m_form->Editor().grid.IsBlank());
        QCOMPARE(m_form->StatusPanel()->text(), QString::fromUtf8("Имя списка: [нет]"));
    }

    void help() {
        QString opened;
        m_form->hooks.openDocument = [&](const QString& file) {
            opened = file;
            return false;
        };
        const QString file = MainWindow::HelpFile();
        QFile::remove(file);
        m_form->Command("mnuHelp")->trigger();
        QCOMPARE(m_op.messages.size(), std::size_t{1});
        QCOMPARE(m_op.messages[0].text,
                 std::string("Ошибка запуска файла Справки!\rНет такого файла или папки."));
        QCOMPARE(m_op.messages[0].caption, std::string("Ошибка"));
        QCOMPARE(m_op.messages[0].icon, MessageIcon::Error);
        QVERIFY(opened.isEmpty());

        QFile help(file);
        QVERIFY(help.open(QIODevice::WriteOnly));
        help.close();
        m_form->HelpCommand(); // no handler: still an error
        QCOMPARE(m_op.messages.size(), std::size_t{2});
        QCOMPARE(opened, file);
        m_form->hooks.openDocument = [&](const QString&) { return true; };
        m_form->HelpCommand();
        QCOMPARE(m_op.messages.size(), std::size_t{2});
        QFile::remove(file);
    }

    // Without its hooks the main window opens no window of its own: the picker and the file chooser
    // count as cancelled, the list management window and the about box do not come, and the manual has
    // no program to open it.
    void emptyHooksOpenNothing() {
        QStringList opened;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened << modal->objectName();
                modal->close();
            }
        });
        watch.start(5);
        FillGrid(1, 0);
        m_form->TextBox()->setPlainText("x");
        const QString help = MainWindow::HelpFile();
        QFile helpFile(help);
        QVERIFY(helpFile.open(QIODevice::WriteOnly));
        helpFile.close();
        // Load and Import ask about the unsaved list first; No lets them go on to their hooks.
        m_op.answers = {Answer::No, Answer::No};
        for (const char* command :
             {"mnuSave", "mnuLoad", "mnuImport", "mnuExport", "mnuManageList", "mnuAbout", "mnuHelp"}) {
            m_form->Command(command)->trigger();
            QTest::qWait(20);
        }
        QFile::remove(help);
        QVERIFY2(opened.isEmpty(), qPrintable(opened.join(", ")));
        QCOMPARE(m_op.messages, (std::vector<Message>{{"Ошибка запуска файла Справки!\rНет программы для "
                                                       "открытия файла " +
                                                           ToUtf8(help) + ".",
                                                       "Ошибка", MessageIcon::Error}}));
        QCOMPARE(m_form->StatusPanel()->text(), QString::fromUtf8("Имя списка: [нет]"));
        QCOMPARE(CellText(1, 1), QString("+79000000001"));
    }

    // What is being typed into a cell when a list command starts is part of the list the command works
    // on, and stays in the grid when the command changes nothing.
    void listCommandsTakeTheEditInProgress_data() {
        QTest::addColumn<QString>("command");
        for (const char* command :
             {"mnuLoad", "btnImport", "mnuExport", "mnuManageList", "btnSave", "mnuCheck"})
            QTest::newRow(command) << QString(command);
    }
    void listCommandsTakeTheEditInProgress() {
        QFETCH(QString, command);
        FillGrid(2, 1);
        m_form->TextBox()->setPlainText("x");
        m_form->hooks.picker = [](vexlor::PickerMode, const std::vector<std::string>&, const std::string&) {
            return std::optional<std::string>();
        };
        m_form->hooks.chooseFile = [](bool) { return QString(); };
        m_form->hooks.manageLists = [](const std::string&) { return false; };
        SetCurrent(2, 2);
        m_form->Grid()->edit(m_form->Grid()->currentIndex());
        auto* editor = m_form->Grid()->findChild<QLineEdit*>("gridEditor");
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, "typed");
        m_form->Command(command)->trigger();
        QCOMPARE(CellText(2, 2), QString("typed"));
        QCOMPARE(CellText(2, 1), QString("v1_1"));
    }

    // A window destroyed with an edit open in the grid (the program ended without closing it) writes
    // the edit while the list is still there; the sanitizer build sees a write into a list already gone.
    void destroyedWithAnEditInProgress() {
        FillGrid(1, 1);
        SetCurrent(2, 1);
        m_form->Grid()->edit(m_form->Grid()->currentIndex());
        auto* editor = m_form->Grid()->findChild<QLineEdit*>("gridEditor");
        QVERIFY(editor);
        QTest::keyClicks(editor, "typed");
        m_form.reset();
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    // Closing stops reception before the settings are written, and remembers the geometry.
    void closeOrder() {
        m_form->Settings().SMSDelay = 17;
        bool stoppedBeforeWrite = false;
        int stops = 0;
        m_form->hooks.stopReception = [&] {
            ++stops;
            stoppedBeforeWrite = vexlor::ReadSettings().SMSDelay != 17;
        };
        m_form->move(40, 30);
        m_form->resize(700, 420);
        m_form->Command("mnuExit")->trigger();
        QVERIFY(!m_form->isVisible());
        QCOMPARE(stops, 1);
        QVERIFY(stoppedBeforeWrite);
        QCOMPARE(vexlor::ReadSettings().SMSDelay, 17);
        // The next start reads the settings and the window comes back as it was left.
        m_form.reset();
        m_state.reset();
        Start();
        QCOMPARE(m_form->Settings().SMSDelay, 17);
        QCOMPARE(m_form->size(), QSize(700, 420));
    }
};

VEXLOR_WINDOW_TEST_MAIN(MainWindowTest)

#include "MainWindowTest.moc"
