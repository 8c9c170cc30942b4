// The list picker and the list management window over a temporary store.
#include "desktop/Appearance.h"
#include "desktop/app/Desktop.h"
#include "desktop/app/QtText.h"
#include "desktop/lists/ListManagerDialog.h"
#include "desktop/lists/ListPickerDialog.h"
#include "desktop/main/MainWindow.h"
#include "desktop/main/NumberGridView.h"
#include "lists/ListStorage.h"
#include "store/Database.h"
#include "store/StoreLocation.h"
#include "support/ScriptedOperator.h"
#include "support/desktop/WindowTest.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

using vexlor::MessageIcon;
using vexlor::PickerMode;
using vexlor::desktop::ListManagerDialog;
using vexlor::desktop::ListPickerDialog;
using vexlor::desktop::ToQt;
using Message = vexlor::test::ScriptedOperator::Message;

namespace {

// Stores a list of `numbers` numbers, the first `processed` of them marked processed.
std::int64_t StoreList(vexlor::Database& db, const std::string& name, int numbers, int processed) {
    // The list's text is derived from its name, so "First" is stored with "text of First".
    const std::int64_t id = vexlor::AddList(db, name, "text of " + name);
    // Numbers differ only in what is appended: three numbers give +79000000000 to +79000000002,
    // and with `processed` at 1 only the first is marked. A `processed` equal to `numbers` marks
    // the whole list, and zero numbers leave it empty.
    for (int i = 0; i < numbers; ++i)
        db.Prepare("insert into NumberList (ListID, Number, Processed) values (:prmInt, :prmStr, :prmBool)")
            .BindInt("prmInt", id)
            .BindText("prmStr", "+7900000000" + std::to_string(i))
            .BindBool("prmBool", i < processed)
            .Execute();
    // Needed by a test that changes the stored list afterwards, such as setting Active on it.
    return id;
}

// Takes the three columns as shown (name, all numbers, processed numbers), so one comparison
// checks a whole row and a failure prints it in full.
QStringList Row(const QTreeWidgetItem* item) {
    return {item->text(0), item->text(1), item->text(2)};
}

} // namespace

// Drives the dialogs mostly through their widgets, found by objectName, and checks three things:
// what the window shows, what the store holds and what the scripted operator was told or asked.
// Each private slot is a test run by Qt Test; a slot ending in _data fills the table for the slot
// of the same name, which then runs once for each row.
class ListWindowsTest : public QObject {
    Q_OBJECT
public:
    // The environment is not kept. Asking for a reference means one must already exist when the
    // test object is built, before init() opens the store.
    explicit ListWindowsTest(vexlor::test::WindowTestEnvironment&) {}

private:
    // Stands in for the user: tests put the replies into `answers` beforehand and read `messages`,
    // `questions` and `defaults` afterwards. These records add up within one test.
    vexlor::test::ScriptedOperator m_op;
    // A pointer, so that the store can be opened by init() and closed by cleanup() around each
    // test.
    std::unique_ptr<vexlor::Database> m_db;

    // Searches by objectName and gives null when no such child exists, so renaming the widget in
    // the dialog breaks the tests that use this.
    QListWidget* Names(ListPickerDialog& form) { return form.findChild<QListWidget*>("lbNames"); }
    QLineEdit* NameField(ListPickerDialog& form) { return form.findChild<QLineEdit*>("edName"); }

private slots:
    // Qt Test calls this before each test and before each row of a data table, so replies,
    // messages and stored lists from an earlier run can't leak into the next.
    void init() {
        m_op = {};
        m_db = std::make_unique<vexlor::Database>(vexlor::OpenStore());
        m_db->Execute("delete from UserValues");
        // Numbers are deleted before the lists they refer to by ListID, so at no step do numbers
        // remain without their list.
        m_db->Execute("delete from NumberList");
        m_db->Execute("delete from List");
    }
    // Runs after each test, failed ones included. The dialogs are locals of the test functions and
    // already destroyed by then, so none is left using the closed database.
    void cleanup() { m_db.reset(); }

    void pickerLoadMode() {
        ListPickerDialog form(m_op);
        // The current name differs from its entry in the case of each letter and is Cyrillic, so a
        // comparison that folds only ASCII letters would select nothing.
        form.Prepare(PickerMode::Load, {"Alpha", "Бета", "Gamma"}, "бЕТА");
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), QString("Загрузить список"));
        QCOMPARE(form.findChild<QPushButton*>("btnOK")->text(), QString("Загрузить"));
        QCOMPARE(form.findChild<QPushButton*>("btnCancel")->text(), QString("Отмена"));
        // A child of a hidden window is never visible, so this check means something only because
        // the form was shown first.
        QVERIFY(!NameField(form)->isVisible());
        QVERIFY(!form.findChild<QLabel*>("labName")->isVisible());
        QCOMPARE(Names(form)->count(), 3);
        QCOMPARE(Names(form)->currentItem()->text(), QString("Бета")); // any letter case
        vexlor::test::SaveScreenshot(form, "list-picker");
        form.findChild<QPushButton*>("btnOK")->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        // The name comes back as the entry spells it, not as the "бЕТА" passed to Prepare().
        QCOMPARE(form.ChosenName(), std::string("Бета"));
        QVERIFY(m_op.messages.empty());
    }

    // OK carries an icon, Cancel none: the row still has one height, in either mode.
    void pickerButtonsHaveOneHeight_data() {
        QTest::addColumn<bool>("save");
        QTest::newRow("load") << false;
        QTest::newRow("save") << true;
    }
    void pickerButtonsHaveOneHeight() {
        QFETCH(bool, save);
        ListPickerDialog form(m_op);
        form.Prepare(save ? PickerMode::Save : PickerMode::Load, {"Alpha"}, "Alpha");
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const auto* ok = form.findChild<QPushButton*>("btnOK");
        const auto* cancel = form.findChild<QPushButton*>("btnCancel");
        // Guards the comparison below: without an icon on OK the two heights could agree for no
        // useful reason.
        QVERIFY(!ok->icon().isNull());
        QCOMPARE(ok->height(), cancel->height());
        QCOMPARE(ok->geometry().top(), cancel->geometry().top());
    }

    // OK returns the selected entry, never what an earlier use left in the hidden name field.
    void pickerLoadAfterSave() {
        // One form goes through three Prepare() calls, since the fault to catch is state carried
        // from one use into the next.
        ListPickerDialog form(m_op);
        form.Prepare(PickerMode::Save, {"Alpha", "Gamma"}, "");
        NameField(form)->setText("Typed before");
        form.accept();
        QCOMPARE(form.ChosenName(), std::string("Typed before"));
        form.Prepare(PickerMode::Load, {"Alpha", "Gamma"}, "Gamma");
        form.accept();
        // Were accept() to read the name field in Load mode too, "Typed before" would come back
        // here.
        QCOMPARE(form.ChosenName(), std::string("Gamma"));
        // No entry selected: refused, the window stays open.
        form.Prepare(PickerMode::Load, {"Alpha", "Gamma"}, "Missing");
        // Shown before accept(), or the check that the window stays open could not pass.
        form.show();
        form.accept();
        QCOMPARE(m_op.messages, (std::vector<Message>{{"Укажите имя.", "Внимание", MessageIcon::Warning}}));
        QVERIFY(form.isVisible());
        // A double click on an entry acts as OK.
        QListWidgetItem* alpha = Names(form)->item(0);
        // Emitting the signal by hand does not move the selection as a real double click would, so
        // the entry is made current first.
        Names(form)->setCurrentItem(alpha);
        emit Names(form)->itemDoubleClicked(alpha);
        QVERIFY(!form.isVisible());
        QCOMPARE(form.ChosenName(), std::string("Alpha"));
    }

    void pickerSaveMode_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen"); // empty: refused
        // Spaces and tabs are cut from both ends while the space inside stays: "  New list \t"
        // becomes "New list". A name with nothing left after that is refused like an empty one.
        QTest::newRow("trimmed") << "  New list \t"
                                 << "New list";
        QTest::newRow("blank") << "   "
                               << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void pickerSaveMode() {
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        ListPickerDialog form(m_op);
        // "Current" is not among the entries, yet Save mode still offers it in the field, as a
        // list may be saved under a new name.
        form.Prepare(PickerMode::Save, {"Alpha", "Gamma"}, "Current");
        form.show();
        QCOMPARE(form.windowTitle(), QString("Сохранить список"));
        QCOMPARE(form.findChild<QPushButton*>("btnOK")->text(), QString("Сохранить"));
        QVERIFY(NameField(form)->isVisible());
        QCOMPARE(NameField(form)->text(), QString("Current"));
        // Selecting an entry copies it into the field.
        Names(form)->setCurrentRow(1);
        QCOMPARE(NameField(form)->text(), QString("Gamma"));
        // Typed after "Gamma" was selected, so the field must win over the selected entry, and a
        // blank field must be refused rather than replaced by it.
        NameField(form)->setText(typed);
        form.findChild<QPushButton*>("btnOK")->click();
        if (chosen.isEmpty()) {
            QCOMPARE(m_op.messages,
                     (std::vector<Message>{{"Укажите имя.", "Внимание", MessageIcon::Warning}}));
            QVERIFY(form.isVisible());
        } else {
            QVERIFY(m_op.messages.empty());
            QCOMPARE(ToQt(form.ChosenName()), chosen);
            QVERIFY(!form.isVisible());
        }
    }

    void pickerCancel() {
        ListPickerDialog form(m_op);
        form.Prepare(PickerMode::Save, {"Alpha"}, "Alpha");
        form.show();
        QTest::keyClick(&form, Qt::Key_Escape);
        // Rejected is also the result a dialog starts with, so it is the closed window that shows
        // the key was handled.
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Rejected));
    }

    void managementCountsAndColours() {
        // The three lists cover a partly processed list, an empty one and a fully processed one.
        StoreList(*m_db, "First", 3, 1);
        StoreList(*m_db, "Second", 0, 0);
        StoreList(*m_db, "Third", 2, 2);
        ListManagerDialog form(*m_db, m_op);
        form.Prepare("");
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* list = form.findChild<QTreeWidget*>("lvList");
        QCOMPARE(form.windowTitle(), QString("Управление списками номеров"));
        QCOMPARE(form.size(), QSize(460, 260));
        QCOMPARE(list->headerItem()->text(1), QString("Всего номеров"));
        QCOMPARE(list->columnWidth(0), 140);
        QVERIFY(list->columnWidth(1) >= 90);
        QCOMPARE(list->topLevelItemCount(), 3);
        QCOMPARE(Row(list->topLevelItem(0)), QStringList({"First", "3", "1"}));
        QCOMPARE(Row(list->topLevelItem(1)), QStringList({"Second", "0", "0"}));
        QCOMPARE(Row(list->topLevelItem(2)), QStringList({"Third", "2", "2"}));
        // Every second item on its own background.
        QCOMPARE(list->topLevelItem(1)->background(0).color(), QColor(0xEE, 0xEE, 0xFF));
        // An item without a background of its own has a NoBrush brush, so the first row shows
        // whatever the view paints behind it.
        QCOMPARE(list->topLevelItem(0)->background(0).style(), Qt::NoBrush);
        // The brush checked above is only what was set on the item; the grabbed image shows that
        // it is really painted.
        const QImage image = list->viewport()->grab().toImage();
        const QRect second = list->visualItemRect(list->topLevelItem(1));
        // The item rectangle is in viewport coordinates, as is the image, so it needs no shift;
        // this holds at a device pixel ratio of 1. The point lies at the row's right end to hit
        // background rather than text.
        QCOMPARE(image.pixelColor(second.right() - 3, second.center().y()), QColor(0xEE, 0xEE, 0xFF));
        QCOMPARE(form.findChild<QPushButton*>("btnRename")->toolTip(), QString("Переименовать"));
        QCOMPARE(form.findChild<QPushButton*>("btnDel")->accessibleName(), QString("Удалить"));
        vexlor::test::SaveScreenshot(form, "list-management");
    }

    // Every second row has a light background of its own: with a dark desktop palette its text must not
    // be the palette's light one. The picker paints nothing of its own and follows the palette.
    void readableWithDarkPalette() {
        // Declared before both dialogs, so it is in place when they are built and outlives them.
        vexlor::test::DarkPaletteScope dark;
        StoreList(*m_db, "First", 3, 1);
        StoreList(*m_db, "Second", 0, 0);
        StoreList(*m_db, "Third", 2, 2);
        ListManagerDialog form(*m_db, m_op);
        form.Prepare("");
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QImage shot = vexlor::test::SaveScreenshot(form, "list-management-dark");
        auto* list = form.findChild<QTreeWidget*>("lvList");
        // Cell rectangles are relative to the viewport while the screenshot covers the whole form,
        // so each is moved by the viewport's position in the form.
        const QPoint at = list->viewport()->mapTo(&form, QPoint(0, 0));
        // Rows 0 and 2 have the view's background and row 1 its own, so the loop covers both kinds
        // of row in all three columns.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column) {
                const QModelIndex index = list->model()->index(row, column);
                const double contrast =
                    vexlor::test::TextContrastIn(shot, list->visualRect(index).translated(at));
                QVERIFY2(contrast >= 4.5,
                         qPrintable(QString("%1,%2: %3").arg(row).arg(column).arg(contrast)));
            }

        ListPickerDialog picker(m_op);
        picker.Prepare(PickerMode::Save, {"Alpha", "Бета"}, "Alpha");
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        const QImage pickerShot = vexlor::test::SaveScreenshot(picker, "list-picker-dark");
        auto* label = picker.findChild<QLabel*>("labName");
        QVERIFY(vexlor::test::TextContrastOf(pickerShot, picker, *label) >= 4.5);
    }

    // A 14 pt desktop font: the columns, the window and the buttons grow so that every caption, figure
    // and button text shows whole.
    void largeFontFits() {
        vexlor::test::FontSizeScope large(14);
        // The name has 28 characters, longer than the name column is required to hold: the check
        // further down asks for 20 average character widths.
        StoreList(*m_db, "Рассылка постоянным клиентам", 3, 1);
        ListManagerDialog form(*m_db, m_op);
        form.Prepare("");
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        vexlor::test::SaveScreenshot(form, "list-management-14pt");
        auto* list = form.findChild<QTreeWidget*>("lvList");
        const QFontMetrics metrics = list->fontMetrics();
        for (int column = 0; column < 3; ++column) {
            // The header may use a font other than the rows, so captions are measured with the
            // header's own metrics.
            const int caption =
                list->header()->fontMetrics().horizontalAdvance(list->headerItem()->text(column));
            QVERIFY2(list->columnWidth(column) >= caption, qPrintable(QString::number(column)));
        }
        // The columns are all in sight, side by side with the buttons.
        int columns = 0;
        for (int column = 0; column < 3; ++column)
            columns += list->columnWidth(column);
        // The viewport leaves out the frame and scroll bars, so a sum within its width means that
        // no column has to be scrolled to.
        QVERIFY(list->viewport()->width() >= columns);
        for (QPushButton* button : form.findChildren<QPushButton*>()) {
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->objectName()));
            // A widget's geometry is relative to its parent, so comparing it with the form's
            // rectangle relies on the buttons being direct children of the form.
            QVERIFY2(form.rect().contains(button->geometry()), qPrintable(button->objectName()));
        }
        QVERIFY(list->visualItemRect(list->topLevelItem(0)).height() >= metrics.height());
        QVERIFY(list->columnWidth(0) >= 20 * metrics.averageCharWidth());

        ListPickerDialog picker(m_op);
        picker.Prepare(PickerMode::Save, {"Alpha"}, "Alpha");
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        vexlor::test::SaveScreenshot(picker, "list-picker-14pt");
        QVERIFY(vexlor::test::LabelFits(*picker.findChild<QLabel*>("labName")));
        for (QPushButton* button : picker.findChildren<QPushButton*>())
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->objectName()));
    }

    void rename_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("stored");  // the first list's name afterwards
        QTest::addColumn<QString>("message"); // empty: none
        // The first list starts as "First" in each row, next to a second one named "Second".
        QTest::newRow("trimmed") << "  Renamed "
                                 << "Renamed"
                                 << "";
        // only the letter case changes: carried out
        QTest::newRow("same name other case") << "FIRST"
                                              << "FIRST"
                                              << "";
        // Trimmed to "second", which matches the other list regardless of case, so the first keeps
        // its name.
        QTest::newRow("taken in other case") << " second "
                                             << "First" << QString("Такое имя уже существует.");
        QTest::newRow("blank") << "  "
                               << "First" << QString("Укажите имя.");
        // Cancelling is played by the old name coming back, which changes nothing and brings no
        // message.
        QTest::newRow("cancelled") << "First"
                                   << "First"
                                   << "";
    }
    void rename() {
        QFETCH(QString, answer);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        StoreList(*m_db, "First", 1, 0);
        StoreList(*m_db, "Second", 1, 0);
        ListManagerDialog form(*m_db, m_op);
        form.Prepare("First");
        QString asked;
        // Replaces the question to the user. `asked` keeps the old name offered and, while empty,
        // shows that no question was put.
        form.askNewName = [&](const QString& old) {
            asked = old;
            return answer;
        };
        auto* list = form.findChild<QTreeWidget*>("lvList");
        form.RenameSelected(); // nothing selected: nothing asked
        // Prepare("First") names the current list but does not select its row, so there was
        // nothing to rename.
        QVERIFY(asked.isEmpty());
        list->setCurrentItem(list->topLevelItem(0));
        form.findChild<QPushButton*>("btnRename")->click();
        QCOMPARE(asked, QString("First"));
        QCOMPARE(list->topLevelItem(0)->text(0), stored);
        // The row in the window and the stored name are checked apart, since either could change
        // without the other.
        QCOMPARE(ToQt(vexlor::ReadListNames(*m_db).at(0).Name), stored);
        QCOMPARE(m_op.messages.empty() ? QString() : ToQt(m_op.messages[0].text), message);
    }

    void lockedListIsNeitherRenamedNorDeleted() {
        const auto id = StoreList(*m_db, "Busy", 1, 0);
        // The lock is written straight to the store, before the window reads its lists.
        m_db->Prepare("update List set Active=1 where ID=:prmInt").BindInt("prmInt", id).Execute();
        ListManagerDialog form(*m_db, m_op);
        form.Prepare("Busy");
        bool asked = false;
        form.askNewName = [&](const QString&) {
            asked = true;
            return QString("Other");
        };
        auto* list = form.findChild<QTreeWidget*>("lvList");
        list->setCurrentItem(list->topLevelItem(0));
        form.RenameSelected();
        // With Yes ready, a deletion that skipped the lock check would go through and be noticed
        // below.
        m_op.answers = {vexlor::Answer::Yes};
        form.DeleteSelected();
        QVERIFY(!asked);
        const Message lock{"Список \"Busy\" нельзя изменять, т.к. по нему идет рассылка.", "Внимание",
                           MessageIcon::Error};
        // One message for the rename and one for the deletion, with the same text.
        QCOMPARE(m_op.messages, (std::vector<Message>{lock, lock}));
        QVERIFY(!form.DeletedCurrent());
        QCOMPARE(vexlor::ReadListNames(*m_db).size(), std::size_t{1});
    }

    // Each deletion is asked first, with No preselected; only Yes deletes.
    void deleteLists() {
        StoreList(*m_db, "Keep", 2, 0);
        StoreList(*m_db, "Current", 3, 0);
        ListManagerDialog form(*m_db, m_op);
        // Given in lower case although the list is stored as "Current": the flag checked at the
        // end must be raised regardless of case.
        form.Prepare("current");
        auto* list = form.findChild<QTreeWidget*>("lvList");
        for (const auto answer : {vexlor::Answer::No, vexlor::Answer::Cancel}) {
            // Rows follow the order of storing, not the alphabet: "Keep" is item 0 and "Current"
            // item 1.
            list->setCurrentItem(list->topLevelItem(1));
            m_op.answers = {answer};
            form.findChild<QPushButton*>("btnDel")->click();
            QCOMPARE(list->topLevelItemCount(), 2);
            QCOMPARE(vexlor::ReadListNames(*m_db).size(), std::size_t{2});
        }
        // Questions add up over both passes of the loop, hence two equal entries, one for No and
        // one for Cancel.
        QCOMPARE(m_op.questions, (std::vector<Message>(2, Message{"Удалить список «Current»?", "Вопрос",
                                                                  MessageIcon::Question})));
        QCOMPARE(m_op.defaults, (std::vector<vexlor::Answer>(2, vexlor::Answer::No)));
        QVERIFY(!form.DeletedCurrent());

        list->setCurrentItem(list->topLevelItem(0));
        m_op.answers = {vexlor::Answer::Yes};
        form.findChild<QPushButton*>("btnDel")->click();
        QCOMPARE(ToQt(m_op.questions.back().text), QString::fromUtf8("Удалить список «Keep»?"));
        // Deleting some other list must not raise the flag; only losing the current one does.
        QVERIFY(!form.DeletedCurrent());
        QCOMPARE(list->topLevelItemCount(), 1);
        list->setCurrentItem(list->topLevelItem(0));
        m_op.answers = {vexlor::Answer::Yes};
        form.DeleteSelected();
        QVERIFY(form.DeletedCurrent());
        QCOMPARE(list->topLevelItemCount(), 0);
        // The 2 numbers of "Keep" and the 3 of "Current" must be gone with their lists, leaving 0
        // of 5 rows.
        auto count = m_db->Prepare("select count(*) as cnt from NumberList");
        QVERIFY(count.Step());
        QCOMPARE(count.Int("cnt"), 0);
        QVERIFY(m_op.messages.empty());
        // Opening again clears the flag.
        form.Prepare("current");
        QVERIFY(!form.DeletedCurrent());
    }

    // The main window drives the real picker and list management window.
    void mainWindowWithRealWindows() {
        vexlor::AppSettings settings;
        const auto windowMemory = vexlor::desktop::OpenWindowMemory();
        vexlor::desktop::MainWindow main(m_op, settings, *m_db, *windowMemory);
        // Both dialogs are locals with `main` as parent. Declared after it, they are destroyed
        // first and leave its list of children; in the reverse order `main` would try to delete
        // objects on the stack.
        ListPickerDialog picker(m_op, &main);
        ListManagerDialog lists(*m_db, m_op, &main);
        main.hooks.picker = [&](PickerMode mode, const std::vector<std::string>& names,
                                const std::string& current) {
            // Queued before Pick(), which returns only once the window is closed. The zero timer
            // fires in the event loop that Pick() runs, so the typing and the click reach the open
            // window.
            QTimer::singleShot(0, &picker, [&] {
                picker.findChild<QLineEdit*>("edName")->setText("Via picker");
                picker.findChild<QPushButton*>("btnOK")->click();
            });
            return picker.Pick(mode, names, current);
        };
        main.hooks.manageLists = [&](const std::string& current) {
            QTimer::singleShot(0, &lists, [&] {
                auto* view = lists.findChild<QTreeWidget*>("lvList");
                view->setCurrentItem(view->topLevelItem(0));
                lists.DeleteSelected();
                // Run() also waits for its window to close, so without this key the test would
                // hang.
                QTest::keyClick(&lists, Qt::Key_Escape);
            });
            return lists.Run(current);
        };
        main.AddRowCommand();
        // Any edit still open in the grid is finished before the cell is written directly, so that
        // its text can't land on top of the number.
        main.Grid()->CommitPendingEdit();
        main.Editor().grid.SetCell(1, 1, "+79001112233");
        main.Editor().text = "hello";
        main.SaveListCommand();
        // The name typed in the picker travels back through the hook and becomes the editor's
        // current name.
        QCOMPARE(main.Editor().currentName, std::string("Via picker"));
        QVERIFY(vexlor::FindListName(vexlor::ReadListNames(*m_db), "via picker"));
        // Set before the command, because the question is asked while it is still running.
        m_op.answers = {vexlor::Answer::Yes};
        main.ManageListsCommand();
        QVERIFY(vexlor::ReadListNames(*m_db).empty());
        // The deleted list was the one open in the editor, so the main window also drops its
        // numbers, its name and its entry in the catalogue.
        QVERIFY(main.Editor().grid.IsBlank());
        QVERIFY(main.Editor().currentName.empty());
        QVERIFY(main.Editor().catalogue.empty());
    }
};

// The .moc include that follows is needed because a Q_OBJECT class is defined in a .cpp file;
// without it the class's meta-object would be undefined at link time.
VEXLOR_WINDOW_TEST_MAIN(ListWindowsTest)

#include "ListWindowsTest.moc"
