// The received-message journal window and its filter dialog over messages stored by the reception's
// store: single messages, a joined three-part message and a message with a part missing.
#include "desktop/journals/ReceivedJournalWindow.h"

#include "JournalWindowChecks.h"
#include "desktop/app/Application.h"
#include "desktop/app/QtText.h"
#include "desktop/journals/JournalPaging.h"
#include "desktop/journals/NullableDateEdit.h"
#include "desktop/journals/ReceivedFilterDialog.h"
#include "journals/ReceivedStore.h"
#include "pdu/DeliverParser.h"
#include "pdu/PhoneNumber.h"
#include "store/Schema.h"
#include "store/StoreLocation.h"
#include "store/Transaction.h"
#include "support/JournalFixture.h"
#include "support/ScriptedOperator.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTimeEdit>
#include <QToolButton>
#include <optional>

using namespace vexlor;
using namespace vexlor::desktop;
using test::At;
using test::DeliverSpec;

namespace {

constexpr const char* kA = "79161234567";
constexpr const char* kB = "79169999999";
constexpr const char* kImei = "351234567890123";

// ReceivedStore needs a notifier. This one does nothing, as the tests look at what is stored and
// not at how an arrival is announced.
class NoNotifier : public ArrivalNotifier {
public:
    void NotifyArrival(const std::string&, const std::string&) override {}
};

// The messages in order of arrival: the incomplete one at the time of its first part.
const char* const kTexts[] = {"Hello world", "Big today news ", "Lost news[часть 3 из 3 не получена]",
                              "it's \"fine\"; ok"};

} // namespace

// The tests share one store, filled once by initTestCase(), and QtTest runs them in the order they
// are declared. Those before the deletion rely on seven stored parts shown as four rows.
// deleteAsksAndTakesEveryPartOfTheMessages leaves two rows, and the last test counts on exactly
// those two, so the order of the slots must be kept. A test that adds rows earlier has to remove
// them again.
class ReceivedJournalWindowTest : public QObject {
    Q_OBJECT

    test::ScriptedOperator m_operator;
    AppSettings m_settings;
    // The desktop's window memory, in the test's configuration folder.
    QSettings m_windowMemory{qEnvironmentVariable("XDG_CONFIG_HOME") + "/windows.ini", QSettings::IniFormat};

    // Counts the stored parts, not the messages the window shows: the seven parts make four rows
    // there. Gives -1 when the query yields no row, which no expected count equals.
    static std::int64_t StoredCount() {
        Database db = OpenStore();
        Statement query = db.Prepare("select count(*) from receivedsms");
        return query.Step() ? query.IntAt(0) : -1;
    }
    // The model counts as opened only when the number of rows is known, which can be after its
    // first rows are there. Waiting keeps the event loop running, and the model needs that to
    // deliver its results.
    static void WaitOpened(ReceivedJournalWindow& window) { QTRY_VERIFY(window.Model()->IsOpened()); }
    static QString Cell(ReceivedJournalWindow& window, int row, int column) {
        // QTRY_VERIFY leaves the enclosing function with a plain return, which a function
        // returning QString does not allow; the lambda gives it a void function to leave.
        [&] { QTRY_VERIFY(window.Model()->IsRowLoaded(row)); }();
        return window.Model()->index(row, column).data().toString();
    }
    // Gives model column numbers, the same ones Cell() takes. Column 0 is expected in neither
    // view.
    static std::vector<int> ShownColumns(ReceivedJournalWindow& window) {
        std::vector<int> shown;
        for (int c = 0; c < window.Model()->columnCount(); ++c)
            if (!window.Grid()->isColumnHidden(c))
                shown.push_back(c);
        return shown;
    }

private slots:
    // Runs once, before the first test. The messages go through the PDU parser and ReceivedStore,
    // as received ones do, so the windows are tested on rows the store itself has written.
    void initTestCase() {
        Database db = OpenStore();
        NoNotifier notifier;
        int minute = 0;
        // Each call is one arriving part. The clock given to the store reads `minute` by reference
        // and the call ends by advancing it, so the seven parts arrive at 12:00, 12:01 and so on
        // up to 12:06.
        const auto store = [&](const DeliverSpec& spec) {
            ReceivedStore received(db, notifier, {}, [&] { return At(2016, 5, 12, 12, minute); });
            TSMSDeliver sms;
            QCOMPARE(ParseReceivedSMS(test::MakeDeliverPdu(spec), 2026, sms), DeliverResult::Parsed);
            // All parts get the same reception start, 09:00, and the same IMEI, so the filter
            // dialog has one of each to offer.
            received.StoreReceivedSMS(sms, {12, At(2016, 5, 12, 9, 0), kImei});
            ++minute;
        };
        // The service centre's time, an hour before the first arrival, so that a window mixing up
        // the two time columns would fail the comparison.
        const TDateTime t = At(2016, 5, 12, 11, 0);
        store({kA, "Hello world", t});
        // The last two numbers are the count of parts and the part's own number, the one before
        // them tells the sender's messages apart. Part 3 arrives before part 2, so the text "Big
        // today news " comes out right only if the parts are joined by number and not by arrival.
        store({kB, "Big ", t, 12, 1, 3, 1});
        store({kB, "news ", t, 12, 1, 3, 3});
        store({kB, "today ", t, 12, 1, 3, 2});
        // Parts 1 and 2 of 3, arriving at 12:04 and 12:05. The third never comes, which gives the
        // row that ends with the mark of the missing part.
        store({kA, "Lost ", t, 12, 2, 3, 1});
        store({kA, "news", t, 12, 2, 3, 2});
        store({kB, "it's \"fine\"; ok", t});
        // Every part has a row of its own in the table, even those of the joined message.
        QCOMPARE(StoredCount(), std::int64_t(7));
    }

    void init() {
        m_operator = {};
        m_settings = {};
        // The windows keep their layout here. Without the clearing, a column width left by one
        // test would reach the width checks of the next.
        m_windowMemory.clear();
    }

    // With a dark desktop palette and with a 14 pt font every title, cell and caption of the window in
    // its full view (the message panel too) and of its filter dialog can be read whole.
    void everyLook_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark palette") << true;
        QTest::newRow("14 pt") << false;
    }
    void everyLook() {
        QFETCH(bool, dark);
        // Set before the window and the dialog are built and given up after both are destroyed, so
        // that they live wholly in this look.
        const test::LookScope lookScope(dark);
        const QString look = lookScope.Name();
        ReceivedLogFilter filter;
        ReceivedJournalWindow window(nullptr, m_operator, m_settings, m_windowMemory, filter);
        window.show();
        window.RefreshLog();
        WaitOpened(window);
        QTest::mouseClick(window.findChild<QRadioButton*>("rbFull"), Qt::LeftButton);
        // UnreadableTexts passes over cells without text, so the three rows it is to measure are
        // loaded first. Waiting for one cell is enough for its whole row.
        for (int row = 0; row < 3; ++row)
            Cell(window, row, 2);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        test::SaveScreenshot(window, "received-journal-" + look);
        // Contrast depends on the palette and is measured only in the dark one; whether texts fit
        // is checked in both looks.
        if (dark)
            QVERIFY2(test::UnreadableTexts(window, 3).isEmpty(),
                     qPrintable(test::UnreadableTexts(window, 3)));
        QVERIFY2(test::ClippedTexts(window).isEmpty(), qPrintable(test::ClippedTexts(window)));
        QVERIFY2(test::ClippedTitles(window.Grid()).isEmpty(),
                 qPrintable(test::ClippedTitles(window.Grid())));

        ReceivedFilterValues values;
        // Gives the IMEI list an entry, so that the dialog is not pictured with both of its lists
        // empty.
        values.IMEIs = {kImei};
        ReceivedFilterDialog dialog(nullptr, filter, values);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        test::SaveScreenshot(dialog, "received-journal-filter-" + look);
        if (dark)
            QVERIFY2(test::UnreadableTexts(dialog, 0).isEmpty(),
                     qPrintable(test::UnreadableTexts(dialog, 0)));
        QVERIFY2(test::ClippedTexts(dialog).isEmpty(), qPrintable(test::ClippedTexts(dialog)));
    }

    void shortAndFullViews() {
        ReceivedLogFilter filter;
        ReceivedJournalWindow window(nullptr, m_operator, m_settings, m_windowMemory, filter);
        window.show();
        window.RefreshLog();
        WaitOpened(window);
        QCOMPARE(window.windowTitle(), QString::fromUtf8("Журнал принятых СМС"));
        // The joined message once, the incomplete one once with its missing part marked.
        QCOMPARE(window.Model()->rowCount(), 4);
        QCOMPARE(window.findChild<QStatusBar*>("StatusBar")->currentMessage(),
                 QString::fromUtf8("Всего записей: 4"));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(Cell(window, i, 7), QString::fromUtf8(kTexts[i]));
        // The incomplete message stands at 12:04, the arrival of its part 1, and not at 12:05,
        // when part 2 came.
        QCOMPARE(Cell(window, 2, 1), ToQt(PrettyNumber(kA)));
        QCOMPARE(Cell(window, 2, 2), QString::fromUtf8("12.05.2016 12:04:00"));
        QCOMPARE(Cell(window, 0, 1), ToQt(PrettyNumber(kA)));
        // Arrival 12:00, service centre 11:00 and reception start 09:00 all differ, so each of the
        // three columns is shown to take its own value.
        QCOMPARE(Cell(window, 0, 2), QString::fromUtf8("12.05.2016 12:00:00"));
        QCOMPARE(Cell(window, 0, 3), QString::fromUtf8("12.05.2016 11:00:00"));
        QCOMPARE(Cell(window, 0, 4), QString::fromUtf8("12.05.2016 09:00:00"));
        QCOMPARE(Cell(window, 0, 6), QString::fromUtf8(kImei));

        // The widths are design widths; CheckColumnWidth multiplies them by the factor of the
        // current font before comparing. The message text has no widest usual value, so its sample
        // is empty and in effect its title and width are what is checked.
        const struct {
            int column;
            const char* title;
            int width;
            const char* sample; // a value shown whole
        } columns[] = {{1, "Номер", 100, "7-916-123-45-67"},
                       {2, "Время получения", 120, "12.05.2016 12:00:00"},
                       {3, "Время получения СЦ", 120, "12.05.2016 11:00:00"},
                       {4, "Время старта приема", 120, "12.05.2016 09:00:00"},
                       {5, "Номер СЦ", 100, "7-916-899-99-99"},
                       {6, "IMEI", 120, "351234567890123"},
                       {7, "Текст СМС", 464, ""}};
        // Titles of all columns, widths of those shown (in both views between them).
        const auto checkColumns = [&] {
            for (const auto& c : columns) {
                QCOMPARE(window.Model()->headerData(c.column, Qt::Horizontal, Qt::DisplayRole).toString(),
                         QString::fromUtf8(c.title));
                if (!window.Grid()->isColumnHidden(c.column))
                    test::CheckColumnWidth(window.Grid(), c.column, c.width, QString::fromUtf8(c.sample));
            }
        };
        // Checked once in each view, because hidden columns are passed over: here 1, 2 and 7 are
        // measured, after the switch 1 to 6.
        checkColumns();

        auto* shortView = window.findChild<QRadioButton*>("rbShort");
        auto* fullView = window.findChild<QRadioButton*>("rbFull");
        auto* panel = window.findChild<QWidget*>("pnlText");
        auto* memo = window.findChild<QPlainTextEdit*>("memoTextSMS");
        // A renamed widget ends the test here instead of crashing at the first use of a null
        // pointer below.
        QVERIFY(shortView && fullView && panel && memo);
        QCOMPARE(shortView->text(), QString::fromUtf8("сокращенный"));
        QCOMPARE(fullView->text(), QString::fromUtf8("полный"));
        QVERIFY(shortView->isChecked());
        QCOMPARE(ShownColumns(window), (std::vector<int>{1, 2, 7}));
        QVERIFY(!panel->isVisible());
        test::SaveScreenshot(window, "received-journal-short");

        QTest::mouseClick(fullView, Qt::LeftButton);
        QCOMPARE(window.ViewMode(), ReceivedViewMode::Full);
        // The text column leaves the grid in the full view, since the panel below shows the text
        // of the current row.
        QCOMPARE(ShownColumns(window), (std::vector<int>{1, 2, 3, 4, 5, 6}));
        checkColumns();
        QVERIFY(panel->isVisible());
        // Visible is not enough: a panel squeezed to almost nothing would still count as visible.
        QVERIFY(memo->height() > 30);
        QVERIFY(memo->isReadOnly());
        QCOMPARE(panel->findChild<QLabel*>()->text(), QString::fromUtf8("Текст СМС:"));
        // The panel may get its first text a little after the switch, so this comparison waits.
        // The moves below go to rows already loaded and must change the text at once.
        QTRY_COMPARE(memo->toPlainText(), QString::fromUtf8(kTexts[0]));
        window.Grid()->setCurrentIndex(window.Model()->index(1, 2));
        QCOMPARE(memo->toPlainText(), QString::fromUtf8(kTexts[1]));
        window.Grid()->setCurrentIndex(window.Model()->index(2, 2));
        QCOMPARE(memo->toPlainText(), QString::fromUtf8(kTexts[2]));
        test::SaveScreenshot(window, "received-journal-full");

        // Refresh returns to the short view.
        QTest::mouseClick(window.findChild<QToolButton*>("btnRefresh"), Qt::LeftButton);
        QVERIFY(shortView->isChecked());
        QCOMPARE(ShownColumns(window), (std::vector<int>{1, 2, 7}));
        QVERIFY(!panel->isVisible());
        // The refresh opens the model anew; it has to finish before the next switch and refresh.
        WaitOpened(window);
        // F5 refreshes the same way, wherever the focus is in the window.
        QTest::mouseClick(fullView, Qt::LeftButton);
        // A key shortcut is taken only by the active window, so the key is not sent before the
        // window has become active.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(window.Grid(), Qt::Key_F5);
        QVERIFY(shortView->isChecked());
        WaitOpened(window);

        const char* hints[][2] = {{"btnFilter", "Фильтровать записи"},
                                  {"btnRefresh", "Обновить"},
                                  {"btnDelete", "Удалить записи"},
                                  {"btnSaveCSV", "Сохранить в CSV-файл"},
                                  {"btnResetFilter", "Убрать фильтрование"}};
        for (const auto& hint : hints) {
            auto* button = window.findChild<QToolButton*>(hint[0]);
            QVERIFY2(button, hint[0]);
            QCOMPARE(button->toolTip(), QString::fromUtf8(hint[1]));
            // A screen reader is given the same words as the tooltip shows.
            QCOMPARE(button->accessibleName(), QString::fromUtf8(hint[1]));
        }
    }

    // A sender and a text from a stranger: characters that turn the text around show as a mark, a NUL
    // (which would end the text on the screen) is dropped, in the grid and in the text panel.
    void outsideTextsShowWhatIsThere() {
        using namespace std::string_literals;
        const std::string sender = "\xE2\x80\xAE"
                                   "knab";
        {
            Database db = OpenStore();
            // Written straight into the table, so that the bytes are exactly these. The literal is
            // split after the NUL because "\034" would be read as one octal escape, and the s
            // suffix keeps the part behind the NUL, where a plain C string would end. The fixed
            // Hash serves to find the row again for its removal.
            db.Prepare(
                  "insert into receivedsms (Hash, Number, ReceiveTimeClient, TextSMS, StartTime, IMEI, "
                  "SMSCount, SMSNo, FullSMS, RefNum, MainHash) values (999001, :prmStr, :prmDT, :prmStr2, "
                  "'', '', 1, 1, 1, 0, 0)")
                .BindText("prmStr", sender)
                .BindDateTime("prmDT", At(2016, 5, 13, 9, 0))
                .BindText("prmStr2", "Code 12\0"
                                     "34 \xE2\x81\xA6"
                                     "ok"s)
                .Execute();
        }
        ReceivedLogFilter filter;
        // The filter takes the sender as it is stored, not as it is displayed; it leaves this one
        // row out of the five.
        filter.Number = sender;
        {
            // The inner block destroys the window before its row is deleted from the store.
            ReceivedJournalWindow window(nullptr, m_operator, m_settings, m_windowMemory, filter);
            window.show();
            window.RefreshLog();
            WaitOpened(window);
            QCOMPARE(window.Model()->rowCount(), 1);
            // The dropped NUL leaves nothing behind, so "12" and "34" meet as "1234", while the
            // turning character is replaced by a visible mark and keeps its place.
            const QString shownText = QString::fromUtf8("Code 1234 \xEF\xBF\xBDok");
            QCOMPARE(Cell(window, 0, 1), QString::fromUtf8("\xEF\xBF\xBDknab"));
            QCOMPARE(Cell(window, 0, 7), shownText);
            QTest::mouseClick(window.findChild<QRadioButton*>("rbFull"), Qt::LeftButton);
            QTRY_COMPARE(window.findChild<QPlainTextEdit*>("memoTextSMS")->toPlainText(), shownText);
        }
        // Brings the store back to the seven parts the following tests expect.
        OpenStore().Execute("delete from receivedsms where Hash=999001");
    }

    // A screen reader checks a radio button with its toggle action, which is not a click; the view follows.
    void viewFollowsTheAccessibleToggle() {
        ReceivedLogFilter filter;
        ReceivedJournalWindow window(nullptr, m_operator, m_settings, m_windowMemory, filter);
        window.show();
        window.RefreshLog();
        WaitOpened(window);
        // The action changes the button's checked state without a mouse event or a clicked signal.
        // A window that listened for clicks alone would stay in the old view here.
        const auto toggle = [&](const char* name) {
            QAccessibleInterface* button =
                QAccessible::queryAccessibleInterface(window.findChild<QRadioButton*>(name));
            QVERIFY(button != nullptr && button->actionInterface() != nullptr);
            button->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        };
        toggle("rbFull");
        QCOMPARE(window.ViewMode(), ReceivedViewMode::Full);
        QCOMPARE(ShownColumns(window), (std::vector<int>{1, 2, 3, 4, 5, 6}));
        QVERIFY(window.findChild<QWidget*>("pnlText")->isVisible());
        toggle("rbShort");
        QCOMPARE(window.ViewMode(), ReceivedViewMode::Short);
        QCOMPARE(ShownColumns(window), (std::vector<int>{1, 2, 7}));
        QVERIFY(!window.findChild<QWidget*>("pnlText")->isVisible());
    }

    void filterDialogLoadsAndTakesTheFilter() {
        ReceivedLogFilter filter;
        filter.Number = "7916%";
        filter.SCA = "79168999100";
        filter.TextSMS = "%news%";
        filter.StartTimes = {"2016.05.12 09:00:00"};
        // An IMEI that is not among the values offered below: the list has no entry to check for
        // it.
        filter.IMEIs = {"GONE00000000000"};
        filter.ReceivedTo = At(2016, 5, 12, 12, 30, 0);
        filter.SCFrom = At(2016, 5, 11, 8, 0, 5);
        ReceivedFilterValues values;
        values.StartTimes = {"2016.05.12 09:00:00"};
        values.IMEIs = {kImei};
        ReceivedFilterDialog dialog(nullptr, filter, values);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QString::fromUtf8("Фильтр"));
        QCOMPARE(dialog.findChild<QLineEdit*>("edSCA")->text(), QString::fromUtf8("79168999100"));
        QCOMPARE(dialog.findChild<QListWidget*>("clbStartTimes")->item(0)->checkState(), Qt::Checked);
        QCOMPARE(dialog.findChild<QListWidget*>("clbIMEIs")->item(0)->checkState(), Qt::Unchecked);
        // An empty date goes with the time 00:00; a bound that is set fills both fields, down to
        // the seconds (08:00:05 below).
        QVERIFY(dialog.findChild<NullableDateEdit*>("deReceivedFrom")->IsNull());
        QCOMPARE(dialog.findChild<QTimeEdit*>("tpReceivedFrom")->time(), QTime(0, 0));
        QCOMPARE(dialog.findChild<NullableDateEdit*>("deReceivedTo")->Date(),
                 std::optional<QDate>(QDate(2016, 5, 12)));
        QCOMPARE(dialog.findChild<QTimeEdit*>("tpReceivedTo")->time(), QTime(12, 30, 0));
        QCOMPARE(dialog.findChild<QTimeEdit*>("tpSCFrom")->time(), QTime(8, 0, 5));
        QVERIFY(dialog.findChild<NullableDateEdit*>("deSCTo")->IsNull());
        test::SaveScreenshot(dialog, "received-journal-filter");

        ReceivedLogFilter expected = filter;
        // The dialog reads the chosen IMEIs back from its list, so one without an entry is lost
        // from the taken filter.
        expected.IMEIs.clear();
        ReceivedLogFilter taken = dialog.Taken();
        // The dialog puts these times together again from a date field and a time field, so they
        // are compared as displayed, to the second. They are then overwritten with the expected
        // values, and the == below judges the remaining fields.
        QCOMPARE(FormatDisplayDateTime(taken.ReceivedTo), FormatDisplayDateTime(expected.ReceivedTo));
        QCOMPARE(FormatDisplayDateTime(taken.SCFrom), FormatDisplayDateTime(expected.SCFrom));
        taken.ReceivedTo = expected.ReceivedTo;
        taken.SCFrom = expected.SCFrom;
        QVERIFY(taken == expected);

        ReceivedLogFilter kept = filter;
        test::WhenModal<ReceivedFilterDialog>([](ReceivedFilterDialog* d) {
            // Something is changed before the cancel, so that an edit reaching the caller's filter
            // would be noticed.
            d->findChild<QLineEdit*>("edNumber")->setText("changed");
            QTest::mouseClick(d->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
        });
        // Execute returns false on cancel and leaves the filter passed by reference as it was.
        QVERIFY(!ReceivedFilterDialog::Execute(nullptr, kept, values));
        QVERIFY(kept == filter);
    }

    // In the window the grid and the text come before the view switch; in the filter dialog the check
    // lists come before the times they stand under.
    void tabOrder() {
        ReceivedLogFilter filter;
        ReceivedJournalWindow window(nullptr, m_operator, m_settings, m_windowMemory, filter);
        window.show();
        // TabOrder leaves out hidden widgets, which is why the text panel's memo appears in the
        // order only after the switch to the full view.
        QCOMPARE(test::TabOrder(&window), (QStringList{"grid", "rbShort", "rbFull"}));
        window.SetViewMode(ReceivedViewMode::Full);
        QCOMPARE(test::TabOrder(&window), (QStringList{"grid", "memoTextSMS", "rbShort", "rbFull"}));
        ReceivedFilterDialog dialog(nullptr, filter, ReceivedFilterValues{});
        dialog.show();
        QCOMPARE(test::TabOrder(&dialog),
                 (QStringList{"edNumber", "edSCA", "edTextSMS", "clbStartTimes", "clbIMEIs", "deReceivedFrom",
                              "tpReceivedFrom", "deReceivedTo", "tpReceivedTo", "deSCFrom", "tpSCFrom",
                              "deSCTo", "tpSCTo", "btnOK", "btnCancel"}));
    }

    void filterButtonThenRemoveFilter() {
        ReceivedLogFilter filter;
        ReceivedJournalWindow window(nullptr, m_operator, m_settings, m_windowMemory, filter);
        window.show();
        window.RefreshLog();
        WaitOpened(window);
        // Set up before the click, which returns only when the modal dialog has been closed by its
        // button.
        test::WhenModal<ReceivedFilterDialog>([](ReceivedFilterDialog* dialog) {
            // Seven stored parts with the same IMEI give one entry, not seven.
            QCOMPARE(dialog->findChild<QListWidget*>("clbIMEIs")->count(), 1);
            dialog->findChild<QLineEdit*>("edNumber")->setText(kB);
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        });
        QTest::mouseClick(window.findChild<QToolButton*>("btnFilter"), Qt::LeftButton);
        // Two of the four rows come from this sender: the joined message and the one with quotes.
        // The other sender has the greeting and the incomplete message.
        QTRY_COMPARE(window.Model()->rowCount(), 2);
        WaitOpened(window);
        QCOMPARE(Cell(window, 1, 7), QString::fromUtf8(kTexts[3]));
        QTest::mouseClick(window.findChild<QToolButton*>("btnResetFilter"), Qt::LeftButton);
        WaitOpened(window);
        QCOMPARE(window.Model()->rowCount(), 4);
    }

    void csvFollowsTheViewShown() {
        ReceivedLogFilter filter;
        ReceivedJournalWindow window(nullptr, m_operator, m_settings, m_windowMemory, filter);
        window.show();
        window.RefreshLog();
        WaitOpened(window);
        const QString data = qEnvironmentVariable("SMSVEXLOR_DATA_DIR");
        for (const ReceivedViewMode mode : {ReceivedViewMode::Short, ReceivedViewMode::Full}) {
            window.SetViewMode(mode);
            // A file of its own for each view, so neither can pass on what the other has written.
            const QString file = data + (mode == ReceivedViewMode::Full ? "/full.csv" : "/short.csv");
            test::CsvDialogSeen seen;
            test::AnswerCsvDialog(file, 0, &seen);
            QTest::mouseClick(window.findChild<QToolButton*>("btnSaveCSV"), Qt::LeftButton);
            QCOMPARE(seen.suggestedName, QString::fromUtf8("Журнал принятых СМС ") +
                                             QDate::currentDate().toString("yyyy-MM-dd") + ".csv");
            // The expected text is written by the view itself, without a window, and the file must
            // equal it byte for byte. The header and the quoting are then checked separately,
            // since a mistake in WriteCsv would be in both texts.
            std::ostringstream core;
            {
                Database db = OpenStore();
                ReceivedLogView(db, filter).WriteCsv(core, mode, CsvEncoding::Utf8);
            }
            const std::string written = test::ReadFile(file);
            QCOMPARE(written, core.str());
            // The file has its own column order: the text comes third in both views, although the
            // full view keeps it out of the grid.
            const std::string header = mode == ReceivedViewMode::Full
                                           ? "Номер;Время получения;Текст СМС;Время получения СЦ;Время "
                                             "старта приема;Номер СЦ;IMEI шлюза\r\n"
                                           : "Номер;Время получения;Текст СМС\r\n";
            QVERIFY(written.starts_with("\xEF\xBB\xBF" + header));
            // A quote inside a field is doubled and the field is quoted, so its semicolon does not
            // start a new column.
            QVERIFY(written.find("\"it's \"\"fine\"\"; ok\"") != std::string::npos);
            QVERIFY(written.find("\"Lost news[часть 3 из 3 не получена]\"") != std::string::npos);
            // The header and four messages, each ended by one line feed; the joined message is one
            // line here too.
            QCOMPARE(std::count(written.begin(), written.end(), '\n'), 5L);
            QFile::remove(file);
        }
    }

    // Last: it changes the journal.
    // Pages read by key, after short and long jumps from either end, are exactly the view's rows there:
    // equal arrival times, messages without a time and waiting parts (one row for each of the two senders'
    // incomplete messages, at the time of its earliest part) included.
    void pagesByKeyMatchTheWholeView() {
        // A database in memory, so the 3000 rows do not touch the store the other tests share.
        Database db(":memory:");
        CreateMissingTables(db);
        {
            // One transaction for all the rows; without it SQLite would commit after every insert.
            Transaction transaction(db);
            Statement insert = db.Prepare(
                "insert into receivedsms (Hash, Number, ReceiveTimeClient, TextSMS, StartTime, IMEI, "
                "SMSCount, SMSNo, FullSMS, RefNum, MainHash) values (:prmInt, :prmStr, :prmDT, "
                "'t', '', :prmStr2, 1, 1, :prmBool, 0, 0)");
            for (int i = 0; i < 3000; ++i) {
                // The statement is prepared once and run 3000 times; SQLite accepts new values
                // only after a reset.
                insert.Reset();
                // Keys out of arrival order, three messages a minute, a few without a time.
                insert.BindInt("prmInt", (i * 7919) % 3001 + 1)
                    .BindText("prmStr", i % 2 ? kA : kB)
                    .BindText("prmStr2", kImei)
                    .BindBool("prmBool", i % 11 != 0);
                // 31 rows get no time. For the others i / 3 drops the remainder, so that i = 3, 4
                // and 5 all arrive at 09:01 and only the key can tell them apart.
                if (i % 97 == 0)
                    insert.BindNull("prmDT");
                else
                    insert.BindDateTime("prmDT", AddMinutes(At(2016, 5, 12, 9, 0), i / 3));
                insert.Execute();
            }
            transaction.Commit();
        }
        for (const char* number : {"", kB}) {
            ReceivedLogFilter filter;
            filter.Number = number;
            std::vector<std::int64_t> all;
            // The whole view in its own order is the yardstick: position n of a page must be the
            // n-th row met here.
            ReceivedLogView(db, filter).ForEach([&](const ReceivedLogRow& row) { all.push_back(row.Hash); });
            ReceivedPageSource source(db, filter);
            const std::int64_t count = source.Count();
            QCOMPARE(count, static_cast<std::int64_t>(all.size()));
            QVERIFY(count > 1000);
            // One source serves all the requests, so the order of the offsets matters: it makes
            // the source go from the end to the start, to the middle, on by exactly one page (300
            // to 400) and back again. The offset count - 1 asks for the last row alone.
            for (const std::int64_t first :
                 {count - 100, std::int64_t(0), count / 2 + 7, std::int64_t(300), std::int64_t(400),
                  count - 1, count / 2 - 1, std::int64_t(100), count - 250, std::int64_t(1150)}) {
                const std::vector<ReceivedLogRow> page = source.Page(first, 100, count);
                // A page is cut short at the end: for first = count - 1 it is min(100, 1) = 1 row.
                // An offset past the end would give 0, not a negative size.
                const std::size_t expected = static_cast<std::size_t>(
                    std::min<std::int64_t>(100, std::max<std::int64_t>(count - first, 0)));
                // Compared before the loop, which keeps the index into `all` within its range.
                QCOMPARE(page.size(), expected);
                for (std::size_t k = 0; k < page.size(); ++k)
                    QCOMPARE(page[k].Hash, all[static_cast<std::size_t>(first) + k]);
            }
        }
    }

    void deleteAsksAndTakesEveryPartOfTheMessages() {
        ReceivedLogFilter filter;
        ReceivedJournalWindow window(nullptr, m_operator, m_settings, m_windowMemory, filter);
        window.show();
        // Changed after the window was built: the window works on the caller's filter itself, so
        // the next refresh uses the new value.
        filter.TextSMS = "%news%";
        window.RefreshLog();
        WaitOpened(window);
        QCOMPARE(window.Model()->rowCount(), 2);
        // First the refusal: the question is asked, No is its default, and nothing may be deleted.
        m_operator.answers = {Answer::No};
        QTest::mouseClick(window.findChild<QToolButton*>("btnDelete"), Qt::LeftButton);
        QCOMPARE(m_operator.questions.size(), std::size_t(1));
        // The question counts messages as the grid shows them: 2, although five stored parts would
        // go.
        QCOMPARE(m_operator.questions[0].text,
                 std::string("Будет удалено СМС: 2.\rВы уверены, что хотите удалить?"));
        QCOMPARE(m_operator.questions[0].caption, std::string("Вопрос"));
        QCOMPARE(m_operator.questions[0].icon, MessageIcon::Question);
        QCOMPARE(m_operator.defaults[0], Answer::No);
        QCOMPARE(StoredCount(), std::int64_t(7));

        // All three parts of the joined message go, and both parts of the incomplete one.
        m_operator.answers = {Answer::Yes};
        QTest::mouseClick(window.findChild<QToolButton*>("btnDelete"), Qt::LeftButton);
        // Seven parts less three and two leave the two single messages.
        QCOMPARE(StoredCount(), std::int64_t(2));
        // A completed deletion also empties the caller's filter, so the window then shows all that
        // is left instead of an empty selection.
        QVERIFY(filter == ReceivedLogFilter{});
        WaitOpened(window);
        QCOMPARE(window.Model()->rowCount(), 2);
        QCOMPARE(Cell(window, 0, 7), QString::fromUtf8(kTexts[0]));
        QCOMPARE(Cell(window, 1, 7), QString::fromUtf8(kTexts[3]));
    }

    // Last: it adds messages. The count of a big view comes after its first rows: the view the operator
    // chose meanwhile and the width given to a column stay; the grid goes to the first row, whose text
    // the panel shows.
    void countAfterTheFirstRowsKeepsTheViewAndGoesToTheFirstRow() {
        {
            Database db = OpenStore();
            Transaction transaction(db);
            Statement insert = db.Prepare(
                "insert into receivedsms (Hash, Number, ReceiveTimeClient, TextSMS, StartTime, IMEI, "
                "SMSCount, SMSNo, FullSMS, RefNum, MainHash) values (:prmInt, :prmStr, :prmDT, :prmStr2, "
                "'', :prmStr3, 1, 1, 1, 0, 0)");
            // The rows are a minute apart and dated 2017, after the messages of 2016, so the two
            // left by the deletion stay at the top.
            for (int i = 0; i < 250; ++i) {
                insert.Reset();
                insert.BindInt("prmInt", 900000 + i)
                    .BindText("prmStr", kB)
                    .BindDateTime("prmDT", AddMinutes(At(2017, 1, 1, 9, 0), i))
                    .BindText("prmStr2", "bulk " + std::to_string(i))
                    .BindText("prmStr3", kImei);
                insert.Execute();
            }
            transaction.Commit();
        }
        ReceivedLogFilter filter;
        ReceivedJournalWindow window(nullptr, m_operator, m_settings, m_windowMemory, filter);
        window.show();
        test::CountGate gate;
        // The qualified name reaches the base class's Open, which takes a function that makes the
        // page source. That lets the test wrap the window's usual source in one whose count waits
        // at the gate, while its pages pass through at once.
        window.Model()->PagedJournalModel::Open(
            [&filter, &gate](Database& db) -> std::unique_ptr<JournalPageSource<ReceivedLogRow>> {
                return std::make_unique<test::HeldCountSource<ReceivedLogRow>>(
                    std::make_unique<ReceivedPageSource>(db, filter), gate);
            });
        QTRY_VERIFY(window.Model()->IsRowLoaded(0));
        // Until the count is known the model offers just the first page of 100 rows, and it is not
        // yet opened.
        QCOMPARE(window.Model()->rowCount(), 100);
        QVERIFY(!window.Model()->IsOpened());
        // What an operator may do before the count arrives: change the view, widen a column and
        // move to another row. The first two must survive, the third is undone.
        QTest::mouseClick(window.findChild<QRadioButton*>("rbFull"), Qt::LeftButton);
        window.Grid()->horizontalHeader()->resizeSection(3, 222);
        window.Grid()->setCurrentIndex(window.Model()->index(30, 2));

        // Lets the waiting Count() go on; the model can then finish opening.
        gate.Open();
        WaitOpened(window);
        // The 250 new rows and the two the deletion test left. Run without that test, the count
        // would be 254.
        QCOMPARE(window.Model()->rowCount(), 252);
        QCOMPARE(window.findChild<QStatusBar*>("StatusBar")->currentMessage(),
                 QString::fromUtf8("Всего записей: 252"));
        QCOMPARE(window.ViewMode(), ReceivedViewMode::Full);
        QCOMPARE(ShownColumns(window), (std::vector<int>{1, 2, 3, 4, 5, 6}));
        QCOMPARE(window.Grid()->columnWidth(3), 222);
        // Column 1, because column 0 is hidden and cannot hold a visible current cell.
        QCOMPARE(window.Grid()->currentIndex(), window.Model()->index(0, 1));
        QCOMPARE(window.findChild<QPlainTextEdit*>("memoTextSMS")->toPlainText(), Cell(window, 0, 7));
        // Without this the comparison above would also pass with an empty panel and an empty cell.
        QVERIFY(!Cell(window, 0, 7).isEmpty());
    }
};

int main(int argc, char** argv) {
    // Built first and destroyed last. The test object reads XDG_CONFIG_HOME while its members are
    // set up, and its windows need the application object, so the order of these three lines
    // matters.
    vexlor::test::WindowTestEnvironment environment;
    // The program's application object: Qt's standard dialogs in Russian, as users see them.
    vexlor::desktop::Application app(argc, argv);
    ReceivedJournalWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ReceivedJournalWindowTest.moc"
