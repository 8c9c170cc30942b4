// The send journal window and its filter dialog, driven over a store filled by the journal's own code:
// records of every delivery status class from two mailing runs of two modems.
#include "desktop/journals/SendJournalWindow.h"

#include "JournalWindowChecks.h"
#include "base/DataDirectory.h"
#include "desktop/app/Application.h"
#include "desktop/app/QtText.h"
#include "desktop/journals/CsvExport.h"
#include "desktop/journals/JournalPaging.h"
#include "desktop/journals/NullableDateEdit.h"
#include "desktop/journals/SendFilterDialog.h"
#include "desktop/main/GridDrawing.h"
#include "journals/SendJournal.h"
#include "journals/SendLogView.h"
#include "pdu/PhoneNumber.h"
#include "store/Schema.h"
#include "store/StoreLocation.h"
#include "store/Transaction.h"
#include "support/ScriptedOperator.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTableView>
#include <QTimeEdit>
#include <QToolButton>
#include <fstream>
#include <optional>

using namespace vexlor;
using namespace vexlor::desktop;

namespace {

// Both have 15 characters. The length matters to ShowLog, which is also tried with one of 14.
constexpr const char* kImeiA = "351234567890123";
constexpr const char* kImeiB = "359999999999999";

TDateTime At(int year, int month, int day, int hour, int minute, int second = 0) {
    return EncodeDateTime({year, month, day, hour, minute, second, 0});
}

// Start times of the two mailing runs. Record i is sent i + 1 minutes after the start of its run,
// so record 0 goes at 09:01 on 12 May and record 3 at 10:04 on 13 May.
const TDateTime kStartA = At(2016, 5, 12, 9, 0);
const TDateTime kStartB = At(2016, 5, 13, 10, 0);

// What differs between the stored records. An empty status means that no delivery report is
// written for the record; runB chooses the start time, list name, list number and IMEI together.
struct Record {
    const char* number;
    const char* text;
    bool ok;
    std::optional<int> status;
    bool runB;
};

// One record of each kind, in the order of sending.
const Record kRecords[] = {
    {"79161111111", "Привет; мир", true, std::nullopt, false},
    {"79162222222", "Say \"hi\"", true, 5, false},
    {"79163333333", "Plain", true, 40, false},
    {"79164444444", "Второй", true, 70, true},
    {"79165555555", "x", true, 200, true},
    {"79166666666", "fail", false, std::nullopt, true},
};

// Gives an empty string for a null pointer or a widget that is not a line edit, so a lookup that
// finds nothing shows up as a failed comparison with the expected text.
std::string Text(const QWidget* widget) {
    if (auto* edit = qobject_cast<const QLineEdit*>(widget))
        return ToUtf8(edit->text());
    return {};
}

} // namespace

// The test functions share one store and Qt Test runs them in the order of declaration, which
// matters here. Up to deleteRemovesExactlyTheView they rely on the six records of initTestCase;
// that test leaves three, scrollingFetchesFarPages adds 2500, the test of the late count needs the
// resulting 2503, and the last one drops a column for good. A new test that changes the store must
// undo it or take its place in this order.
class SendJournalWindowTest : public QObject {
    Q_OBJECT

    test::ScriptedOperator m_operator;
    // The windows get this object by reference, so a test can preset a choice here and afterwards
    // read back what the window stored.
    AppSettings m_settings;
    // The desktop's window memory, in the test's configuration folder.
    QSettings m_windowMemory{qEnvironmentVariable("XDG_CONFIG_HOME") + "/windows.ini", QSettings::IniFormat};

    // Counts the whole table over a connection of its own, past any filter of a window, so it
    // tells what was really deleted. A query without a row gives -1, which no expected count
    // equals.
    static std::int64_t StoredCount() {
        Database db = OpenStore();
        Statement query = db.Prepare("select count(*) from numberlog");
        return query.Step() ? query.IntAt(0) : -1;
    }
    // The journal opens while the event loop runs, so counts and rows may be checked only after
    // this wait.
    static void WaitOpened(SendJournalWindow& window) { QTRY_VERIFY(window.Model()->IsOpened()); }
    // Text of a cell once its row has been read; without the wait a row of a page still on its way
    // could be compared too early. QTRY_VERIFY leaves its function with a plain return, which a
    // function returning QString does not allow, so it stands in a lambda of its own.
    static QString Cell(SendJournalWindow& window, int row, int column) {
        const QModelIndex index = window.Model()->index(row, column);
        [&] { QTRY_VERIFY(window.Model()->IsRowLoaded(row)); }();
        return index.data().toString();
    }
    // Colour of the cell 3 pixels in from its right edge at half height, a place meant to hit the
    // background and not the text. visualRect and the grabbed picture both use viewport
    // coordinates, so the cell has to be scrolled into view.
    static QColor PixelOfCell(SendJournalWindow& window, int row, int column) {
        QTableView* grid = window.Grid();
        const QRect cell = grid->visualRect(window.Model()->index(row, column));
        const QImage image = grid->viewport()->grab().toImage();
        return image.pixelColor(cell.right() - 3, cell.center().y());
    }

private slots:
    // Fills the store once for all the tests. The status is written afterwards by an update, as a
    // report that comes in after the sending.
    void initTestCase() {
        Database db = OpenStore();
        for (std::size_t i = 0; i < std::size(kRecords); ++i) {
            const Record& r = kRecords[i];
            SendRecord record;
            record.Number = r.number;
            record.TextSMS = r.text;
            // A sent record gets its own number i as MR, a failed one the constant that marks a
            // failed sending.
            record.MR = r.ok ? static_cast<int>(i) : kFailedSendMR;
            record.SendTime = AddMinutes(r.runB ? kStartB : kStartA, static_cast<double>(i + 1));
            record.Name = r.runB ? "VIP" : "Клиенты";
            record.StartTime = r.runB ? kStartB : kStartA;
            record.SendResultOK = r.ok;
            // 100 to 105 in the order of sending, so a row can be told by its "ИД номера" alone.
            record.NumID = static_cast<std::int64_t>(100 + i);
            record.ListID = r.runB ? 2 : 1;
            record.IMEI = r.runB ? kImeiB : kImeiA;
            const std::int64_t id = InsertSendRecord(db, record);
            // Records 0 and 5 skip this and stay without a report. For the others the report comes
            // two minutes after the sending: record 1 is sent at 09:02 and reported at 09:04.
            if (r.status) {
                Statement update = db.Prepare(
                    "update numberlog set StatusSC=:prmInt, ReceiveTimeClient=:prmDT where ID=:prmInt2");
                update.BindInt("prmInt", *r.status)
                    .BindDateTime("prmDT", AddMinutes(record.SendTime, 2))
                    .BindInt("prmInt2", id);
                update.Execute();
            }
        }
    }

    // Runs before each test function and each data row. It resets the operator's answers, the
    // settings and the window memory, but not the store.
    void init() {
        m_operator = {};
        m_settings = {};
        m_windowMemory.clear();
    }

    // Compares headers, widths, texts and colours with tables that stand in the order of kRecords,
    // which is also the order in which the view shows them.
    void gridShowsColumnsTextsAndColours() {
        SendLogFilter filter;
        SendJournalWindow window(nullptr, m_operator, m_settings, m_windowMemory, filter);
        window.show();
        window.RefreshLog();
        WaitOpened(window);
        QCOMPARE(window.windowTitle(), QString::fromUtf8("Журнал отправки СМС"));
        QCOMPARE(window.findChild<QStatusBar*>("StatusBar")->currentMessage(),
                 QString::fromUtf8("Всего записей: 6"));

        struct Column {
            int index;
            const char* title;
            int width;
            const char* sample; // a value shown whole
        };
        // A full date and time of 19 characters, the sample that has to fit into the date columns.
        const char* date = "12.05.2016 09:00:00";
        // Starts at column 2: column 0 is hidden and column 1 is checked on its own below. An
        // empty sample stands for columns whose texts have no fixed length.
        const Column columns[] = {{2, "Номер", 96, "7-916-111-11-11"},
                                  {3, "Время отправки", 112, date},
                                  {4, "Результат отправки", 112, "Успех"},
                                  {5, "Время доставки", 112, date},
                                  {6, "Результат доставки", 112, "Доставлено"},
                                  {7, "Текст СМС", 200, ""},
                                  {8, "Имя списка", 112, ""},
                                  {9, "Время старта рассылки", 128, date},
                                  {10, "IMEI", 104, ""}};
        QVERIFY(window.Grid()->isColumnHidden(0));
        QCOMPARE(window.Model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QString::fromUtf8("ИД номера"));
        QVERIFY(!window.Grid()->isColumnHidden(1));
        for (const Column& c : columns) {
            QCOMPARE(window.Model()->headerData(c.index, Qt::Horizontal, Qt::DisplayRole).toString(),
                     QString::fromUtf8(c.title));
            test::CheckColumnWidth(window.Grid(), c.index, c.width, QString::fromUtf8(c.sample));
            QVERIFY(!window.Grid()->isColumnHidden(c.index));
        }
        QCOMPARE(window.Model()->headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
                 Qt::Alignment(Qt::AlignCenter));
        QCOMPARE(window.Grid()->editTriggers(), QAbstractItemView::NoEditTriggers);

        struct Row {
            const char* result;
            const char* status;
            QColor colour;
        };
        // One entry for each of kRecords. The codes 5, 40 and 70 give green, yellow and red; the
        // unknown 200 and the records without a report stay white. The last row shows that the
        // colour follows the delivery status, since its sending failed and it is white all the
        // same.
        const Row rows[] = {
            {"Успех", "Отчет не получен", QColor(255, 255, 255)},
            {"Успех", "Доставлено", QColor(0x9B, 0xFF, 0x9B)},
            {"Успех", "Временная ошибка (40)", QColor(0xFF, 0xFF, 0xAA)},
            {"Успех", "Не доставлено (70)", QColor(0xFF, 0xAA, 0xAA)},
            {"Успех", "Неизвестный код 200", QColor(255, 255, 255)},
            {"Ошибка", "Отчет не получен", QColor(255, 255, 255)},
        };
        for (int i = 0; i < 6; ++i) {
            const Record& r = kRecords[i];
            // The NumID given in initTestCase: row 0 shows 100 and row 5 shows 105.
            QCOMPARE(Cell(window, i, 1), QString::number(100 + i));
            QCOMPARE(Cell(window, i, 2), ToQt(PrettyNumber(r.number)));
            // The time of sending and not of the start: row 3 shows 13.05.2016 10:04:00, four
            // minutes after the start of its run.
            QCOMPARE(Cell(window, i, 3),
                     ToQt(FormatDisplayDateTime(AddMinutes(r.runB ? kStartB : kStartA, i + 1))));
            QCOMPARE(Cell(window, i, 4), QString::fromUtf8(rows[i].result));
            // Empty without a report; otherwise two minutes after the sending, so 10:06:00 for row
            // 3.
            QCOMPARE(Cell(window, i, 5), r.status ? ToQt(FormatDisplayDateTime(AddMinutes(
                                                        AddMinutes(r.runB ? kStartB : kStartA, i + 1), 2)))
                                                  : QString());
            QCOMPARE(Cell(window, i, 6), QString::fromUtf8(rows[i].status));
            QCOMPARE(Cell(window, i, 7), QString::fromUtf8(r.text));
            QCOMPARE(Cell(window, i, 8), QString::fromUtf8(r.runB ? "VIP" : "Клиенты"));
            // All rows of a run show the same start, whatever minute they were sent at.
            QCOMPARE(Cell(window, i, 9),
                     QString::fromUtf8(r.runB ? "13.05.2016 10:00:00" : "12.05.2016 09:00:00"));
            QCOMPARE(Cell(window, i, 10), QString::fromUtf8(r.runB ? kImeiB : kImeiA));
            // Taken in column 4, away from the current cell in column 1, whose highlight would
            // hide the colour of row 0.
            QCOMPARE(PixelOfCell(window, i, 4), rows[i].colour);
        }
        // The first cell is the current one and stays highlighted without the focus.
        QCOMPARE(window.Grid()->currentIndex(), window.Model()->index(0, 1));
        // Without focus a view would normally draw its selection in the inactive colours of the
        // palette; the Active group is expected here on purpose.
        window.Grid()->clearFocus();
        QCOMPARE(PixelOfCell(window, 0, 1),
                 window.Grid()->palette().color(QPalette::Active, QPalette::Highlight));
        QCOMPARE(window.Model()->index(0, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));

        // The buttons are found by object name, so renaming one breaks this test. The same text
        // serves as the tool tip and as the name for screen readers.
        const char* hints[][2] = {{"btnFilter", "Фильтровать записи"},
                                  {"btnRefresh", "Обновить"},
                                  {"btnDelete", "Удалить записи"},
                                  {"btnSaveCSV", "Сохранить в CSV-файл"},
                                  {"btnResetFilter", "Убрать фильтрование"}};
        for (const auto& hint : hints) {
            auto* button = window.findChild<QToolButton*>(hint[0]);
            QVERIFY2(button, hint[0]);
            QCOMPARE(button->toolTip(), QString::fromUtf8(hint[1]));
            QCOMPARE(button->accessibleName(), QString::fromUtf8(hint[1]));
        }
        test::SaveScreenshot(window, "send-journal");
    }

    // The grid sets its own light colours and the bands of the indicator column are painted: with a
    // dark desktop palette, and with a 14 pt font, every title, cell and caption of the window and of its
    // filter dialog can still be read whole.
    void everyLook_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark palette") << true;
        QTest::newRow("14 pt") << false;
    }
    // Walks through the window and then the dialog under one look. The dark palette is checked for
    // texts that cannot be read, the larger font for the row height, and both for clipped texts.
    void everyLook() {
        QFETCH(bool, dark);
        // Comes before the window and the dialog so that they are built under this look, and goes
        // after them.
        const test::LookScope lookScope(dark);
        const QString look = lookScope.Name();
        SendLogFilter filter;
        SendJournalWindow window(nullptr, m_operator, m_settings, m_windowMemory, filter);
        window.show();
        window.RefreshLog();
        WaitOpened(window);
        // The texts are thrown away; the calls are made for their wait, so that the screenshot and
        // the checks see filled rows.
        for (int row = 0; row < 3; ++row)
            Cell(window, row, 2);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        test::SaveScreenshot(window, "send-journal-" + look);
        if (dark)
            QVERIFY2(test::UnreadableTexts(window, 3).isEmpty(),
                     qPrintable(test::UnreadableTexts(window, 3)));
        else
            QVERIFY2(window.Grid()->rowHeight(0) >= window.Grid()->fontMetrics().height(), "row height");
        QVERIFY2(test::ClippedTexts(window).isEmpty(), qPrintable(test::ClippedTexts(window)));
        QVERIFY2(test::ClippedTitles(window.Grid()).isEmpty(),
                 qPrintable(test::ClippedTitles(window.Grid())));

        SendFilterValues values;
        values.Names = {"Клиенты", "VIP"};
        // A time with seconds puts a full date and a full time of day into the two fields whose
        // widths are measured below.
        filter.SendFrom = At(2016, 5, 12, 17, 30, 15);
        SendFilterDialog dialog(nullptr, filter, values);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        test::SaveScreenshot(dialog, "send-journal-filter-" + look);
        // A set date and time show whole in their fields.
        for (QAbstractSpinBox* field :
             {static_cast<QAbstractSpinBox*>(dialog.findChild<NullableDateEdit*>("deSendFrom")->Editor()),
              static_cast<QAbstractSpinBox*>(dialog.findChild<QTimeEdit*>("tpSendFrom"))})
            QVERIFY2(field->width() >= field->sizeHint().width(), qPrintable(field->text()));
        if (dark)
            QVERIFY2(test::UnreadableTexts(dialog, 0).isEmpty(),
                     qPrintable(test::UnreadableTexts(dialog, 0)));
        QVERIFY2(test::ClippedTexts(dialog).isEmpty(), qPrintable(test::ClippedTexts(dialog)));
    }

    void escapeClosesTheWindow() {
        SendLogFilter filter;
        SendJournalWindow window(nullptr, m_operator, m_settings, m_windowMemory, filter);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The key goes to the window itself, not to the grid.
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
    }

    // Takes a filter through the dialog in both directions: the fields are compared with the
    // filter first, then Taken is compared with the filter that should come out, and last the date
    // fields are changed by hand.
    void filterDialogLoadsAndTakesTheFilter() {
        SendLogFilter filter;
        filter.Number = "7916%";
        filter.TextSMS = "Plain";
        // "клиенты" differs from the offered "Клиенты" in case only and has to tick it, so the
        // match must ignore case for Cyrillic letters too. "Gone" is not among the offered values.
        filter.Names = {"клиенты", "Gone"};
        filter.StartTimes = {"2016.05.12 09:00:00"};
        filter.SendFrom = At(2016, 5, 12, 17, 30, 15);
        // Sets of flags: each flag stands for one check box, and the boxes whose flags are missing
        // have to come up empty.
        filter.StatusSet = kStatusDelivered | kStatusNoReport;
        filter.SendResultSet = kSendError;
        SendFilterValues values;
        values.Names = {"Клиенты", "VIP"};
        // Offered with the later run first. The list has to keep this order, so the start time in
        // the filter ticks the second entry and not the first.
        values.StartTimes = {"2016.05.13 10:00:00", "2016.05.12 09:00:00"};
        // The filter names no IMEI, so both entries are expected unticked: an empty choice is not
        // shown as everything ticked.
        values.IMEIs = {kImeiA, kImeiB};

        SendFilterDialog dialog(nullptr, filter, values);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QString::fromUtf8("Фильтр"));
        QCOMPARE(Text(dialog.findChild<QLineEdit*>("edNumber")), std::string("7916%"));
        QCOMPARE(Text(dialog.findChild<QLineEdit*>("edTextSMS")), std::string("Plain"));
        const struct {
            const char* list;
            std::vector<Qt::CheckState> states;
        } lists[] = {{"clbNames", {Qt::Checked, Qt::Unchecked}},
                     {"clbStartTimes", {Qt::Unchecked, Qt::Checked}},
                     {"clbIMEIs", {Qt::Unchecked, Qt::Unchecked}}};
        for (const auto& l : lists) {
            auto* list = dialog.findChild<QListWidget*>(l.list);
            QVERIFY2(list, l.list);
            // The sizes are compared first because the loop below uses the list's row number as an
            // index into states.
            QCOMPARE(static_cast<std::size_t>(list->count()), l.states.size());
            for (int i = 0; i < list->count(); ++i)
                QCOMPARE(list->item(i)->checkState(), l.states[static_cast<std::size_t>(i)]);
        }
        QCOMPARE(dialog.findChild<QListWidget*>("clbStartTimes")->item(0)->text(),
                 QString::fromUtf8("2016.05.13 10:00:00"));
        // A set time shows its date and time of day; an unset one an empty date and 00:00:00.
        auto* sendFrom = dialog.findChild<NullableDateEdit*>("deSendFrom");
        auto* sendTo = dialog.findChild<NullableDateEdit*>("deSendTo");
        QVERIFY(sendFrom && sendTo);
        QCOMPARE(sendFrom->Date(), std::optional<QDate>(QDate(2016, 5, 12)));
        QCOMPARE(dialog.findChild<QTimeEdit*>("tpSendFrom")->time(), QTime(17, 30, 15));
        QVERIFY(sendTo->IsNull());
        QCOMPARE(sendTo->Editor()->text().trimmed(), QString());
        QCOMPARE(dialog.findChild<QTimeEdit*>("tpSendTo")->time(), QTime(0, 0, 0));
        // The expected ticks follow from the two sets above: delivered and no report from
        // StatusSet, the error alone from SendResultSet.
        const std::pair<const char*, bool> checks[] = {{"chkDelivered", true},  {"chkNotDelivered", false},
                                                       {"chkTempError", false}, {"chkNoReport", true},
                                                       {"chkSuccess", false},   {"chkError", true}};
        for (const auto& [name, checked] : checks) {
            auto* check = dialog.findChild<QCheckBox*>(name);
            QVERIFY2(check, name);
            QCOMPARE(check->isChecked(), checked);
        }
        test::SaveScreenshot(dialog, "send-journal-filter");

        // Taken back: the name missing from the offered values is gone, the matching one takes the
        // offered spelling, an unset date stays 0.
        SendLogFilter taken = dialog.Taken();
        // Everything but the names has to come back as it went in, so a field that the dialog
        // forgets to take shows up in the comparison below.
        SendLogFilter expected = filter;
        expected.Names = {"Клиенты"};
        // TDateTime is a floating-point number, and a value put together again from a date and a
        // time of day may differ in its last bits. The times are therefore compared as text to the
        // second, and then the original value is put in so that the exact comparison of the whole
        // filter can be used.
        QCOMPARE(FormatDisplayDateTime(taken.SendFrom), FormatDisplayDateTime(filter.SendFrom));
        taken.SendFrom = filter.SendFrom;
        QVERIFY(taken == expected);

        // A date chosen with its time picker left at 00:00:00 is that midnight; the clear button unsets.
        sendTo->SetDate(QDate(2016, 5, 13));
        dialog.findChild<QCheckBox*>("chkSuccess")->setChecked(true);
        QTest::mouseClick(sendFrom->ClearButton(), Qt::LeftButton);
        // Taken reads the fields as they are at the moment of the call, so the same open dialog
        // can be asked again after the changes.
        taken = dialog.Taken();
        QCOMPARE(taken.SendTo, At(2016, 5, 13, 0, 0, 0));
        // 0 is an unset time. The time of day 17:30:15 that was loaded with the date must not
        // survive the clearing as a filter of its own.
        QCOMPARE(taken.SendFrom, 0.0);
        // The error was ticked from the start and success has been added, so both flags are
        // expected.
        QCOMPARE(taken.SendResultSet, kSendSuccess | kSendError);

        // Delete on the date empties it too.
        sendTo->Editor()->setFocus();
        // Only the first section of the date is made current, yet Delete has to empty the whole
        // date and not just that part.
        sendTo->Editor()->setCurrentSectionIndex(0);
        QTest::keyClick(sendTo->Editor(), Qt::Key_Delete);
        QVERIFY(sendTo->IsNull());
    }

    // Tab goes through the fields as they stand, top to bottom and left to right, then OK and Cancel.
    void tabOrder() {
        SendLogFilter filter;
        SendJournalWindow window(nullptr, m_operator, m_settings, m_windowMemory, filter);
        window.show();
        // The tool buttons are not among the stops: the keyboard focus of the window has the grid
        // as its one place.
        QCOMPARE(test::TabOrder(&window), QStringList{"grid"});
        // The lists are empty here and still have to be stops of their own.
        SendFilterDialog dialog(nullptr, filter, SendFilterValues{});
        dialog.show();
        QCOMPARE(
            test::TabOrder(&dialog),
            (QStringList{"edNumber",       "edTextSMS",    "clbNames",     "clbStartTimes", "clbIMEIs",
                         "deSendFrom",     "tpSendFrom",   "deSendTo",     "tpSendTo",      "deDeliveryFrom",
                         "tpDeliveryFrom", "deDeliveryTo", "tpDeliveryTo", "chkDelivered",  "chkNotDelivered",
                         "chkTempError",   "chkNoReport",  "chkSuccess",   "chkError",      "btnOK",
                         "btnCancel"}));
    }

    // Runs the same edit twice, left once by Escape and once by OK. Execute tells the caller by
    // its result whether the filter was taken.
    void filterDialogCancelAndOk() {
        SendLogFilter filter;
        filter.Number = "1";
        const SendFilterValues values;
        // Has to be arranged before Execute, which returns only when the dialog is closed; the
        // callback does its work while Execute is running.
        test::WhenModal<SendFilterDialog>([](SendFilterDialog* dialog) {
            dialog->findChild<QLineEdit*>("edNumber")->setText("2");
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QVERIFY(!SendFilterDialog::Execute(nullptr, filter, values));
        // The text in the dialog was already "2" when it was left, so the filter must not be
        // written while the operator is typing.
        QCOMPARE(filter.Number, std::string("1"));
        test::WhenModal<SendFilterDialog>([](SendFilterDialog* dialog) {
            dialog->findChild<QLineEdit*>("edNumber")->setText("2");
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        });
        QVERIFY(SendFilterDialog::Execute(nullptr, filter, values));
        QCOMPARE(filter.Number, std::string("2"));
    }

    // Digits typed into an empty date make that date, and OK filters by it (a date other than today
    // shows that the digits, not the starting value, made it).
    void dateTypedIntoAnEmptyFieldFilters_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date");
        // Day, month and year typed without separators: 15, 12, 2026.
        QTest::newRow("today's form") << "15122026" << QDate(2026, 12, 15);
        QTest::newRow("another year") << "07032019" << QDate(2019, 3, 7);
        // 29 February exists in 2024 because it is a leap year, so the day and the month are
        // acceptable only together with the year typed last.
        QTest::newRow("leap day") << "29022024" << QDate(2024, 2, 29);
        // The separators may be typed as well and must not push the digits into the wrong section.
        QTest::newRow("with dots") << "31.01.2025" << QDate(2025, 1, 31);
    }
    void dateTypedIntoAnEmptyFieldFilters() {
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        SendLogFilter filter;
        // The text is captured by value, so the callback has its own copy when it runs inside
        // Execute.
        test::WhenModal<SendFilterDialog>([typed](SendFilterDialog* dialog) {
            auto* sendFrom = dialog->findChild<NullableDateEdit*>("deSendFrom");
            QVERIFY(sendFrom->IsNull());
            sendFrom->Editor()->setFocus();
            QTest::keyClicks(sendFrom->Editor(), typed);
            // OK is clicked right after the last key, with no step in between that would confirm
            // the date.
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        });
        QVERIFY(SendFilterDialog::Execute(nullptr, filter, SendFilterValues{}));
        // Compared as text to the second. The time of day was not touched, so the filter has to
        // start at midnight of the typed date.
        QCOMPARE(QString::fromStdString(FormatDisplayDateTime(filter.SendFrom)),
                 QString::fromStdString(
                     FormatDisplayDateTime(At(date.year(), date.month(), date.day(), 0, 0, 0))));
    }

    // The calendar of an empty date opens at the current month; that of a set date at its own.
    void calendarOpensAtTheCurrentMonth() {
        NullableDateEdit edit;
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        // Opens the calendar, notes its month and closes it again by Escape, so that it can be
        // called once for the empty date and once for the set one.
        const auto shownMonth = [&edit] {
            // The drop-down arrow at the right end of the field.
            QDateEdit* editor = edit.Editor();
            // Four pixels from the right edge at half height falls on the arrow; a click further
            // left would go into the text and open nothing.
            QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(editor->width() - 4, editor->height() / 2));
            QCalendarWidget* calendar = edit.Editor()->calendarWidget();
            // The wait stands in a lambda because the macro leaves its function with a plain
            // return, while this one returns a date.
            [&] { QTRY_VERIFY(calendar->isVisible()); }();
            // The day is set to 1 so that two dates are equal exactly when year and month are.
            const QDate shown(calendar->yearShown(), calendar->monthShown(), 1);
            QTest::keyClick(calendar, Qt::Key_Escape);
            [&] { QTRY_VERIFY(!calendar->isVisible()); }();
            return shown;
        };
        const QDate today = QDate::currentDate();
        QCOMPARE(shownMonth(), QDate(today.year(), today.month(), 1));
        // Looking at the calendar and leaving it by Escape must not put a date into the empty
        // field.
        QVERIFY(edit.IsNull());
        edit.SetDate(QDate(2016, 5, 12));
        QCOMPARE(shownMonth(), QDate(2016, 5, 1));
    }

    // Follows one filter from the dialog through refresh to its removal. The window works on the
    // caller's filter object, so the test reads the result from its own variable and can also set
    // the filter there before calling RefreshLog.
    void filterButtonThenRefreshAndRemoveFilter() {
        SendLogFilter filter;
        SendJournalWindow window(nullptr, m_operator, m_settings, m_windowMemory, filter);
        window.show();
        window.RefreshLog();
        WaitOpened(window);
        test::WhenModal<SendFilterDialog>([](SendFilterDialog* dialog) {
            // The offered values come from the journal.
            QCOMPARE(dialog->findChild<QListWidget*>("clbNames")->count(), 2);
            QCOMPARE(dialog->findChild<QListWidget*>("clbIMEIs")->count(), 2);
            // The number of record 3, whose text "Второй" is expected in the one row that is left.
            dialog->findChild<QLineEdit*>("edNumber")->setText("79164444444");
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        });
        // The click returns only after the callback above has closed the dialog by OK; the new
        // opening of the journal is then under way.
        QTest::mouseClick(window.findChild<QToolButton*>("btnFilter"), Qt::LeftButton);
        // The filtered page can arrive before the count: wait for the opened view.
        QTRY_COMPARE(window.Model()->rowCount(), 1);
        WaitOpened(window);
        QCOMPARE(Cell(window, 0, 7), QString::fromUtf8("Второй"));
        // The caption changes on its own after the opening, so it is waited for and not read once.
        QTRY_COMPARE(window.findChild<QStatusBar*>("StatusBar")->currentMessage(),
                     QString::fromUtf8("Всего записей: 1"));

        // Refresh keeps the filter; removing it shows everything again.
        QTest::mouseClick(window.findChild<QToolButton*>("btnRefresh"), Qt::LeftButton);
        WaitOpened(window);
        QCOMPARE(window.Model()->rowCount(), 1);
        QTest::mouseClick(window.findChild<QToolButton*>("btnResetFilter"), Qt::LeftButton);
        WaitOpened(window);
        QCOMPARE(window.Model()->rowCount(), 6);
        // Removing the filter has to empty the caller's object and not merely show all the rows.
        QVERIFY(filter == SendLogFilter{});

        // An opening that a newer one overtakes is dropped without a word.
        filter.Number = "79162222222";
        // Starts an opening that would give one row, then others before it can be waited for. If
        // the result of the first were taken late, the view would end with 1 row in place of 6.
        window.RefreshLog();
        ResetFilter(filter);
        window.RefreshLog();
        window.close();
        // Refreshing has to work after close too: the window object still exists and is only
        // hidden.
        window.RefreshLog();
        WaitOpened(window);
        QCOMPARE(window.Model()->rowCount(), 6);
        QVERIFY(m_operator.messages.empty());
    }

    // The indicator column marks the current row (the main grid's current-row colours and a marker)
    // and the mark follows the current row.
    void indicatorMarksTheCurrentRow() {
        SendLogFilter filter;
        SendJournalWindow window(nullptr, m_operator, m_settings, m_windowMemory, filter);
        window.show();
        window.RefreshLog();
        WaitOpened(window);
        QTableView* grid = window.Grid();
        // The current cell is set when the opening is finished, which may come after the wait
        // above has returned.
        QTRY_COMPARE(grid->currentIndex().row(), 0);
        QHeaderView* rows = grid->verticalHeader();
        // Looks at a row's section of the vertical header in a fresh picture and tells two things
        // apart: the coloured band near the left edge and the black marker in the middle.
        const auto marked = [rows](int row) {
            const QImage image = rows->viewport()->grab().toImage();
            const int top = rows->sectionViewportPosition(row);
            const QRect section(0, top, rows->width(), rows->sectionSize(row));
            // One pixel in from the left and at half height, where the marker in the middle does
            // not reach, so the band is seen alone.
            const bool band = image.pixelColor(1, section.center().y()) == gridcolors::kCurrentLight;
            const bool marker = image.pixelColor(section.center()) == QColor(Qt::black);
            return std::make_pair(band, marker);
        };
        QCOMPARE(marked(0), std::make_pair(true, true));
        QCOMPARE(marked(1), std::make_pair(false, false));
        test::SaveScreenshot(window, "send-journal-current-row");
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(grid->currentIndex().row(), 1);
        // The repaint follows the key press by way of the event loop, hence the wait. Row 0 is
        // checked as well, since a mark that was only added would leave two current rows.
        QTRY_COMPARE(marked(1), std::make_pair(true, true));
        QCOMPARE(marked(0), std::make_pair(false, false));
    }

    // The save dialog opens in the user's documents folder with today's journal name suggested, the
    // encoding preselected from the settings; the file is the view's own export, byte for byte.
    void csvExportThroughTheDialog() {
        SendLogFilter filter;
        SendJournalWindow window(nullptr, m_operator, m_settings, m_windowMemory, filter);
        window.show();
        // Changed after the window was built: the window refers to this object, and RefreshLog
        // reads it anew. Three records of run A remain.
        filter.IMEIs = {kImeiA};
        window.RefreshLog();
        WaitOpened(window);
        const QString documents = test::UseDocumentsFolder("Документы", true);
        const QString data = qEnvironmentVariable("SMSVEXLOR_DATA_DIR");
        const QString file = data + "/journal.csv";
        test::CsvDialogSeen seen;
        // The second argument is the position in the list of file types: 0 is CSV in UTF-8, 1 is
        // Windows-1251, 2 is all files.
        test::AnswerCsvDialog(file, 0, &seen, "send-journal-csv-dialog");
        QTest::mouseClick(window.findChild<QToolButton*>("btnSaveCSV"), Qt::LeftButton);
        QCOMPARE(seen.folder, documents);
        QCOMPARE(seen.suggestedName, QString::fromUtf8("Журнал отправки СМС ") +
                                         QDate::currentDate().toString("yyyy-MM-dd") + ".csv");
        QCOMPARE(seen.filters, (QStringList{"CSV (*.csv)", "CSV, Windows-1251 (*.csv)",
                                            QString::fromUtf8("Все файлы (*)")}));
        // The chosen type is reported without its pattern, so it is "CSV" here while the list
        // above has "CSV (*.csv)".
        QCOMPARE(seen.selectedFilter, QString("CSV"));
        QVERIFY(!seen.native);

        // The expected bytes come from the view itself, written over a separate connection with
        // the same filter. The checks of their content below keep the two from being equal but
        // both wrong.
        std::ostringstream core;
        {
            Database db = OpenStore();
            SendLogView(db, filter).WriteCsv(core, CsvEncoding::Utf8);
        }
        const std::string expected = core.str();
        // The file begins with the byte order mark of UTF-8, and its lines end in CR LF. The order
        // of the columns differs from the grid: "ИД номера" stands after the text and not before
        // the number.
        QVERIFY(expected.starts_with("\xEF\xBB\xBFНомер;Время отправки;Результат отправки;Время доставки;"
                                     "Результат доставки;Текст СМС;ИД номера;Имя списка;"
                                     "Время старта рассылки;IMEI шлюза\r\n"));
        // Record 0 in full. The number and the IMEI are written as ="79161111111", the form that
        // keeps a spreadsheet from turning long digits into a rounded number, and its quotes are
        // doubled inside the quoted field. The missing delivery time is the empty field between
        // the two semicolons, and the semicolon inside the text makes quotes necessary there.
        QVERIFY(
            expected.find("\r\n\"=\"\"79161111111\"\"\";\"12.05.2016 09:01:00\";Успех;;\"Отчет не получен\";"
                          "\"Привет; мир\";100;Клиенты;\"12.05.2016 09:00:00\";"
                          "\"=\"\"351234567890123\"\"\"\r\n") != std::string::npos);
        // Quotes inside a text are doubled: Say "hi" becomes Say ""hi"" within the outer pair.
        QVERIFY(expected.find("\"Say \"\"hi\"\"\"") != std::string::npos);
        // The header line and the three records of run A.
        QCOMPARE(std::count(expected.begin(), expected.end(), '\n'), 4L);
        QCOMPARE(test::ReadFile(file), expected);
        // The finished file has to stand alone in its folder; a temporary file left behind would
        // appear in this list.
        QCOMPARE(test::FilesIn(data), QStringList{"journal.csv"});
        QCOMPARE(test::FilesIn(documents), QStringList{});
        QCOMPARE(m_settings.JournalCsvEncoding, CsvEncoding::Utf8);
        QVERIFY(m_operator.messages.empty());

        // The next dialog opens where the last file went; Windows-1251 chosen there is kept in the settings
        // and preselected the time after.
        QVERIFY(QFile::remove(file));
        // The answer now picks Windows-1251 and reuses the record of what the dialog showed.
        test::AnswerCsvDialog(file, 1, &seen);
        QTest::mouseClick(window.findChild<QToolButton*>("btnSaveCSV"), Qt::LeftButton);
        // The canonical paths are compared because the same folder can be spelt in two ways, for
        // example through a symbolic link.
        QCOMPARE(QDir(seen.folder).canonicalPath(), QDir(data).canonicalPath());
        QCOMPARE(m_settings.JournalCsvEncoding, CsvEncoding::Windows1251);
        std::ostringstream core1251;
        {
            Database db = OpenStore();
            SendLogView(db, filter).WriteCsv(core1251, CsvEncoding::Windows1251);
        }
        QCOMPARE(test::ReadFile(file), core1251.str());
        // Begins at once with the first title: there is no byte order mark in this encoding.
        QVERIFY(core1251.str().starts_with(Utf8ToWindows1251("Номер;")));
        QVERIFY(m_operator.messages.empty());

        // Cancel in the dialog writes nothing and changes nothing.
        test::WhenModal<QFileDialog>([&seen](QFileDialog* dialog) {
            // The preselected type is read before the dialog is rejected; this is how the choice
            // kept from the previous export is seen.
            seen.selectedFilter = dialog->selectedNameFilter();
            dialog->reject();
        });
        QTest::mouseClick(window.findChild<QToolButton*>("btnSaveCSV"), Qt::LeftButton);
        QCOMPARE(seen.selectedFilter, QString("CSV, Windows-1251"));
        // The file of the previous export is still there, and nothing has joined it.
        QCOMPARE(test::FilesIn(data), QStringList{"journal.csv"});
        QCOMPARE(m_settings.JournalCsvEncoding, CsvEncoding::Windows1251);
        QFile::remove(file);

        // "Все файлы" writes in the encoding chosen last and leaves it chosen.
        test::AnswerCsvDialog(file, 2, &seen);
        // This type names no encoding itself, so the last chosen Windows-1251 has to decide. The
        // result is the same bytes as in the second export.
        QTest::mouseClick(window.findChild<QToolButton*>("btnSaveCSV"), Qt::LeftButton);
        QCOMPARE(test::ReadFile(file), core1251.str());
        QCOMPARE(m_settings.JournalCsvEncoding, CsvEncoding::Windows1251);
        QFile::remove(file);
    }

    // A folder that is gone is passed over; without a documents folder the dialog opens in the home
    // folder and creates none.
    void csvDialogFallsBackWhenFoldersAreMissing() {
        SendLogFilter filter;
        SendJournalWindow window(nullptr, m_operator, m_settings, m_windowMemory, filter);
        window.show();
        window.RefreshLog();
        WaitOpened(window);
        const QString documents = test::UseDocumentsFolder("Мои документы", true);
        // A folder next to the documents folder, so removing it leaves the documents folder itself
        // untouched.
        const QString gone = QFileInfo(documents).absolutePath() + "/gone";
        QDir().mkpath(gone);
        test::CsvDialogSeen seen;
        // A real export into this folder makes it the last one used, which is the state the
        // fallback needs.
        test::AnswerCsvDialog(gone + "/x.csv", 0, &seen);
        QTest::mouseClick(window.findChild<QToolButton*>("btnSaveCSV"), Qt::LeftButton);
        QCOMPARE(seen.folder, documents);
        // The file goes first because rmdir removes only an empty folder.
        QVERIFY(QFile::remove(gone + "/x.csv"));
        QVERIFY(QDir().rmdir(gone));

        test::WhenModal<QFileDialog>([&seen](QFileDialog* dialog) {
            seen.folder = dialog->directory().absolutePath();
            dialog->reject();
        });
        QTest::mouseClick(window.findChild<QToolButton*>("btnSaveCSV"), Qt::LeftButton);
        // The remembered folder no longer exists, so the documents folder is next in line.
        QCOMPARE(seen.folder, documents);

        // With false the folder is named as the documents folder but not made on the disk.
        const QString missing = test::UseDocumentsFolder("Нет такой папки", false);
        // Forgets the last used folder, so the choice is between the missing documents folder and
        // the home folder alone.
        m_windowMemory.clear();
        test::WhenModal<QFileDialog>([&seen](QFileDialog* dialog) {
            seen.folder = dialog->directory().absolutePath();
            dialog->reject();
        });
        QTest::mouseClick(window.findChild<QToolButton*>("btnSaveCSV"), Qt::LeftButton);
        QCOMPARE(seen.folder, QDir::homePath());
        // Merely opening the dialog must create neither this folder nor the one removed earlier.
        QVERIFY(!QFileInfo::exists(missing));
        QVERIFY(!QFileInfo::exists(gone));
    }

    // A Windows-1251 file keeps its place for a character it cannot hold with "?" and says how many.
    void csvInWindows1251SaysWhatWasReplaced() {
        {
            // The connection is closed at the end of this block, before the window opens the
            // journal.
            Database db = OpenStore();
            SendRecord record;
            // A number that no other record has: the filter finds this record by it, and the
            // clean-up at the end deletes by it.
            record.Number = "79169999999";
            // The emoji and the star have no place in Windows-1251, while the Cyrillic letters
            // around them do. The emoji takes four bytes in UTF-8 but counts as one character, so
            // two replacements are expected.
            record.TextSMS = "Улыбка 😀 и ★";
            record.SendTime = kStartB;
            record.IMEI = kImeiB;
            InsertSendRecord(db, record);
        }
        SendLogFilter filter;
        filter.Number = "79169999999";
        m_settings.JournalCsvEncoding = CsvEncoding::Windows1251;
        SendJournalWindow window(nullptr, m_operator, m_settings, m_windowMemory, filter);
        window.show();
        window.RefreshLog();
        WaitOpened(window);
        const QString file = qEnvironmentVariable("SMSVEXLOR_DATA_DIR") + "/emoji.csv";
        test::CsvDialogSeen seen;
        test::AnswerCsvDialog(file, 1, &seen);
        QTest::mouseClick(window.findChild<QToolButton*>("btnSaveCSV"), Qt::LeftButton);
        QCOMPARE(seen.selectedFilter, QString("CSV, Windows-1251"));
        // One question mark for each lost character, with the text around it unchanged.
        QVERIFY(test::ReadFile(file).find(Utf8ToWindows1251("\"Улыбка ? и ?\"")) != std::string::npos);
        // One message for the whole file, with the number of replacements in it, and not one for
        // each character.
        QCOMPARE(m_operator.messages.size(), std::size_t(1));
        QCOMPARE(
            m_operator.messages[0].text,
            std::string("В кодировке Windows-1251 нет некоторых символов, они записаны в файл знаком \"?\". "
                        "Заменено символов: 2"));
        QCOMPARE(m_operator.messages[0].icon, MessageIcon::Warning);
        QFile::remove(file);

        // The same journal in UTF-8 loses nothing and says nothing.
        m_operator = {};
        test::AnswerCsvDialog(file, 0, &seen);
        QTest::mouseClick(window.findChild<QToolButton*>("btnSaveCSV"), Qt::LeftButton);
        QVERIFY(test::ReadFile(file).find("\"Улыбка 😀 и ★\"") != std::string::npos);
        QVERIFY(m_operator.messages.empty());
        QFile::remove(file);
        Database db = OpenStore();
        // Takes the extra record away again, because the tests that follow count on the six
        // original ones.
        db.Prepare("delete from numberlog where Number='79169999999'").Execute();
    }

    // Runs the export job without a dialog in three ways: cancelled, completed and failing at the
    // file. After the first and the last the folder has to be empty.
    void csvExportCancelledOrFailedLeavesNoFile() {
        const QString data = qEnvironmentVariable("SMSVEXLOR_DATA_DIR");
        const std::filesystem::path file = ToUtf8(data + "/cancelled.csv");
        // Writes the whole journal to whatever stream it is given, over a connection it is handed,
        // so it can be used by the job and by ExportCsvWithProgress alike.
        const auto write = [](Database& db, std::ostream& out) {
            return SendLogView(db, SendLogFilter{}).WriteCsv(out, CsvEncoding::Utf8);
        };
        {
            CsvExportJob job(file, write);
            // Cancelled before it starts, so the outcome does not depend on how fast the job
            // writes.
            job.Cancel();
            job.Start();
            job.Wait();
            QVERIFY(job.Cancelled());
            // A cancelled export is not an error; a caller can tell the two apart.
            QVERIFY(!job.Error());
        }
        QCOMPARE(test::FilesIn(data), QStringList{});
        {
            CsvExportJob job(file, write);
            job.Start();
            job.Wait();
            QVERIFY(!job.Cancelled());
            QVERIFY(!job.Error());
            // The header line counts too: 1 + 6 records.
            QCOMPARE(job.LinesWritten(), std::int64_t(7));
        }
        // Removed so that the last check of the folder sees only what the failing export leaves.
        QFile::remove(ToQt(file.string()));
        // An error of the file reaches the caller on its own thread.
        bool thrown = false;
        // The folder in the path does not exist, so the file cannot be made. The error has to come
        // out of the call as an exception whose text contains the path.
        try {
            ExportCsvWithProgress(nullptr, ToUtf8(data + "/no such folder/x.csv"), 6, write);
        } catch (const std::exception& error) {
            thrown = std::string(error.what()).find("no such folder") != std::string::npos; // names the file
        }
        QVERIFY(thrown);
        QCOMPARE(test::FilesIn(data), QStringList{});
    }

    // Opens the journal through ShowLog three times with one filter object, so each call starts
    // from the filter that the previous one left.
    void openedFromTheMailingWindowShowsTheRun() {
        SendLogFilter filter;
        filter.Number = "79161111111";
        // Stays -1 when the window closes without having opened the journal, so such a run cannot
        // pass for an empty view.
        std::int64_t shown = -1;
        // Arranges the closing of the next window, and has to be called before each ShowLog, which
        // holds the caller until the window is closed. A timer looks every 5 ms whether the
        // journal is open, notes the count and only then rejects the window.
        const auto closeWhenOpened = [&shown] {
            test::WhenModal<SendJournalWindow>([&shown](SendJournalWindow* window) {
                // A child of the window, so the timer ends together with it.
                auto* poll = new QTimer(window);
                QObject::connect(poll, &QTimer::timeout, window, [window, &shown] {
                    if (window->Model()->IsOpened()) {
                        shown = window->Model()->Count();
                        window->reject();
                    }
                });
                poll->start(5);
            });
        };
        // An IMEI of 14 characters leaves the previous filter.
        closeWhenOpened();
        SendJournalWindow::ShowLog(nullptr, m_operator, m_settings, m_windowMemory, filter, "35123456789012",
                                   kStartA);
        // The number set at the top still filters, and one record has it.
        QCOMPARE(shown, std::int64_t(1));
        QCOMPARE(filter.Number, std::string("79161111111"));

        closeWhenOpened();
        // The spaces around the IMEI have to be cut off before its length is judged; as given, the
        // text has 17 characters.
        SendJournalWindow::ShowLog(nullptr, m_operator, m_settings, m_windowMemory, filter,
                                   std::string(" ") + kImeiB + " ", kStartB);
        // The three records of run B. Had the old number stayed in the filter, the count would be
        // 0.
        QCOMPARE(shown, std::int64_t(3));
        // The start time goes into the filter as text with the year first, the same form that the
        // filter dialog offers.
        QCOMPARE(filter.StartTimes, std::vector<std::string>{"2016.05.13 10:00:00"});
        QCOMPARE(filter.IMEIs, std::vector<std::string>{kImeiB});
        QVERIFY(filter.Number.empty());

        // From the main window: the previous filter stays.
        closeWhenOpened();
        SendJournalWindow::ShowLog(nullptr, m_operator, m_settings, m_windowMemory, filter);
        QCOMPARE(shown, std::int64_t(3));
    }

    // Compares pages read out of order with a plain walk through the whole view, which serves as
    // the reference for the order of the records.
    void pagesByKeyFromEitherEnd() {
        // A store in memory that belongs to this test alone, so its 1234 records do not reach the
        // shared journal.
        Database db(":memory:");
        CreateMissingTables(db);
        for (int i = 0; i < 1234; ++i) {
            SendRecord record;
            record.Number = std::to_string(79160000000LL + i);
            record.TextSMS = "t" + std::to_string(i);
            // All the records have the same time, so sorting by time alone would leave their order
            // open; the pages agree with the walk only if ties are settled the same way in both.
            record.SendTime = At(2016, 5, 12, 9, 0);
            // Every third record, beginning with the first, goes to kImeiB: 412 of the 1234.
            record.IMEI = i % 3 ? kImeiA : kImeiB;
            // The record's own number, by which a record that is missing, repeated or out of place
            // is found.
            record.NumID = i;
            InsertSendRecord(db, record);
        }
        // The empty string stands for no filter. The pages are checked over the whole view of 1234
        // records and over the filtered one of 412.
        for (const char* imei : {"", kImeiB}) {
            SendLogFilter filter;
            if (*imei)
                filter.IMEIs = {imei};
            std::vector<std::int64_t> all;
            SendLogView(db, filter).ForEach([&](const SendLogRow& row) { all.push_back(row.NumID); });
            // One source serves all the jumps below, so whatever it remembers from earlier pages
            // is put to use and tested too.
            SendPageSource source(db, filter);
            const std::int64_t count = source.Count();
            QCOMPARE(count, static_cast<std::int64_t>(all.size()));
            // Jumps first, then neighbours of pages already read, from both halves and both ends.
            for (const std::int64_t first :
                 {count - 100, std::int64_t(0), count / 2 + 7, std::int64_t(300), std::int64_t(400),
                  count - 1, count / 2 - 1, std::int64_t(100)}) {
                // With 1234 records the starts are 1134, 0, 624, 300, 400, 1233, 616 and 100; with
                // 412 they are 312, 0, 213, 300, 400, 411, 205 and 100.
                const std::vector<SendLogRow> page = source.Page(first, 100, count);
                // A page at the end is shorter: from 400 in a view of 412 there are 12 rows, and
                // from count - 1 there is one.
                const std::size_t expected = static_cast<std::size_t>(
                    std::min<std::int64_t>(100, std::max<std::int64_t>(count - first, 0)));
                QCOMPARE(page.size(), expected);
                for (std::size_t k = 0; k < page.size(); ++k)
                    QCOMPARE(page[k].NumID, all[static_cast<std::size_t>(first) + k]);
            }
        }
    }

    // Goes through refusal, consent and an empty view. It leaves the shared store with the three
    // records of run A, on which the tests after it rely.
    void deleteRemovesExactlyTheView() {
        SendLogFilter filter;
        SendJournalWindow window(nullptr, m_operator, m_settings, m_windowMemory, filter);
        window.show();
        filter.IMEIs = {kImeiB};
        window.RefreshLog();
        WaitOpened(window);
        // The answer is put in before the click, since the question is asked while the click is
        // being handled.
        m_operator.answers = {Answer::No};
        QTest::mouseClick(window.findChild<QToolButton*>("btnDelete"), Qt::LeftButton);
        QCOMPARE(m_operator.questions.size(), std::size_t(1));
        QCOMPARE(m_operator.questions[0].text,
                 std::string("Будет удалено записей: 3.\rВы уверены, что хотите удалить?"));
        QCOMPARE(m_operator.questions[0].caption, std::string("Вопрос"));
        QCOMPARE(m_operator.questions[0].icon, MessageIcon::Question);
        // The button preselected in the box is No, so Enter pressed by habit deletes nothing.
        QCOMPARE(m_operator.defaults[0], Answer::No);
        QCOMPARE(StoredCount(), std::int64_t(6));
        // After a refusal the filter stays, so the operator still sees the records he was asked
        // about.
        QCOMPARE(filter.IMEIs, std::vector<std::string>{kImeiB});

        m_operator.answers = {Answer::Yes};
        QTest::mouseClick(window.findChild<QToolButton*>("btnDelete"), Qt::LeftButton);
        // The three records of run B are gone and the three of run A remain, though the filter has
        // shown only the former.
        QCOMPARE(StoredCount(), std::int64_t(3));
        // The filter is emptied with the deletion; kept as it was, it would now show an empty
        // view.
        QVERIFY(filter == SendLogFilter{});
        WaitOpened(window);
        QCOMPARE(window.Model()->rowCount(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(Cell(window, i, 10), QString::fromUtf8(kImeiA));

        // An empty view still asks, with 0.
        filter.Number = "none";
        window.RefreshLog();
        WaitOpened(window);
        m_operator.answers = {Answer::No};
        QTest::mouseClick(window.findChild<QToolButton*>("btnDelete"), Qt::LeftButton);
        // The last question is looked at because the list has grown with each click since the
        // start of the test.
        QCOMPARE(m_operator.questions.back().text,
                 std::string("Будет удалено записей: 0.\rВы уверены, что хотите удалить?"));
    }
    // After the deletion: it adds a long run of records.
    void scrollingFetchesFarPages() {
        {
            Database db = OpenStore();
            // One transaction for all the inserts spares SQLite a commit to disk for each of the
            // 2500 records. It has to be committed before the block ends, or the window would not
            // see them.
            Transaction transaction(db);
            for (int i = 0; i < 2500; ++i) {
                SendRecord record;
                record.Number = "7917" + std::to_string(1000000 + i);
                record.TextSMS = "bulk " + std::to_string(i);
                // Later than both runs in May, so the new records come after the three that are
                // left.
                record.SendTime = At(2016, 6, 1, 9, 0);
                record.Name = "Bulk";
                record.IMEI = kImeiA;
                // Record i stands in row i + 3, so a row can be checked by calculation: its NumID
                // is 5000 + row - 3.
                record.NumID = 5000 + i;
                InsertSendRecord(db, record);
            }
            transaction.Commit();
        }
        SendLogFilter filter;
        SendJournalWindow window(nullptr, m_operator, m_settings, m_windowMemory, filter);
        window.show();
        window.RefreshLog();
        WaitOpened(window);
        QCOMPARE(window.Model()->rowCount(), 2503);
        // The end first (counted from the end of the view), then the middle, then the page before it.
        for (const int row : {2502, 1700, 1650, 3}) {
            // Scrolling is what makes the view ask for the page; the row is then waited for and
            // checked without reading the ones in between.
            window.Grid()->scrollTo(window.Model()->index(row, 1));
            QTRY_VERIFY(window.Model()->IsRowLoaded(row));
            // Row 2502 has to show 7499 and "bulk 2499", row 1700 shows 6697 and "bulk 1697", and
            // row 3 shows 5000 and "bulk 0".
            QCOMPARE(window.Model()->index(row, 1).data().toString(), QString::number(5000 + row - 3));
            QCOMPARE(window.Model()->index(row, 7).data().toString(), QString("bulk %1").arg(row - 3));
        }
    }

    // After the long run: the count of a big view comes after its first rows. The width the operator gave
    // a column meanwhile stays; the grid goes to the first row and the top, as on every opening; the rows
    // already read are not read again.
    void countAfterTheFirstRowsKeepsTheColumnsAndGoesToTheFirstRow() {
        SendLogFilter filter;
        SendJournalWindow window(nullptr, m_operator, m_settings, m_windowMemory, filter);
        // A fixed size, so that the scroll positions below do not depend on a remembered or
        // default one.
        window.resize(1100, 520);
        window.show();
        test::CountGate gate;
        // Named with its class so that the base's Open is called with a source chosen here. The
        // real page source is wrapped in one that holds its count back until the gate is opened,
        // which makes the moment between the first rows and the count last as long as the test
        // needs.
        window.Model()->PagedJournalModel::Open(
            [&filter, &gate](Database& db) -> std::unique_ptr<JournalPageSource<SendLogRow>> {
                return std::make_unique<test::HeldCountSource<SendLogRow>>(
                    std::make_unique<SendPageSource>(db, filter), gate);
            });
        QTRY_VERIFY(window.Model()->IsRowLoaded(0));
        // The rows of the first page alone, as long as the full count is not known.
        QCOMPARE(window.Model()->rowCount(), 100);
        QVERIFY(!window.Model()->IsOpened());
        QTableView* grid = window.Grid();
        // A width that no column has by default, so keeping it cannot be a coincidence.
        grid->horizontalHeader()->resizeSection(7, 333);
        // The current cell and the scroll position are both moved away from the start; otherwise
        // the return to the first row could not be seen.
        grid->setCurrentIndex(window.Model()->index(40, 3));
        grid->scrollTo(window.Model()->index(90, 3));
        QVERIFY(grid->verticalScrollBar()->value() > 0);

        gate.Open();
        WaitOpened(window);
        QCOMPARE(window.Model()->rowCount(), 2503);
        QCOMPARE(window.findChild<QStatusBar*>("StatusBar")->currentMessage(),
                 QString::fromUtf8("Всего записей: 2503"));
        // Checked without waiting: row 99, the last of the first page, has to be there at the
        // moment the count arrives.
        QVERIFY(window.Model()->IsRowLoaded(99));
        QCOMPARE(grid->columnWidth(7), 333);
        QVERIFY(grid->isColumnHidden(0));
        // Column 1 is the first one that is shown, as column 0 is hidden.
        QCOMPARE(grid->currentIndex(), window.Model()->index(0, 1));
        // The selection made in row 40 has to go as well, leaving exactly the first cell selected.
        QCOMPARE(grid->selectionModel()->selectedIndexes(), QModelIndexList{window.Model()->index(0, 1)});
        QCOMPARE(grid->verticalScrollBar()->value(), 0);
        QVERIFY(grid->verticalScrollBar()->maximum() > 2400); // the whole view can be scrolled to
        grid->scrollTo(window.Model()->index(2502, 1));
        // Row 2502 is the last one; less the three records of run A it is bulk record 2499.
        QCOMPARE(Cell(window, 2502, 7), QString("bulk 2499"));
    }

    // After the others: it takes a column away from the journal. The box says it in one Russian line;
    // SQLite's message and the query go to the exception log.
    void failedQueryShowsOneLineAndLogsErrorAndQuery() {
        SendLogFilter filter;
        // Built while the table is still whole, so the failure comes from the refresh and not from
        // opening the window.
        SendJournalWindow window(nullptr, m_operator, m_settings, m_windowMemory, filter);
        {
            // The column is dropped over another connection, which is closed again before the
            // refresh.
            Database db = OpenStore();
            db.Execute("alter table numberlog drop column StatusSC");
        }
        window.RefreshLog();
        // The error comes back from the opening later, so the message is waited for. The count of
        // exactly one also rules out a second box for the same failure.
        QTRY_COMPARE(m_operator.messages.size(), std::size_t(1));
        const auto& message = m_operator.messages.front();
        QCOMPARE(message.caption, std::string("Ошибка"));
        QCOMPARE(message.icon, MessageIcon::Error);
        QCOMPARE(message.text, std::string("Ошибка базы данных: операция не выполнена."));
        // Read as binary so that the carriage return searched for below comes through unchanged.
        std::ifstream in(DataDirectory() / "exceptions.log", std::ios::binary);
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        QVERIFY2(log.find("no such column: StatusSC") != std::string::npos, log.c_str());
        // The query stands after a carriage return in the log, with its own line breaks kept.
        QVERIFY2(log.find("\rselect\nID, NUMID, Number") != std::string::npos, log.c_str());
        // A failed opening leaves an empty grid and no old rows.
        QCOMPARE(window.Model()->rowCount(), 0);
    }
};

int main(int argc, char** argv) {
    // Created first, before the application and the test object, because the latter reads the
    // configuration folder from the environment in its constructor. Being first, it is also
    // destroyed last.
    vexlor::test::WindowTestEnvironment environment;
    // The program's application object: Qt's standard dialogs in Russian, as users see them.
    vexlor::desktop::Application app(argc, argv);
    SendJournalWindowTest test;
    // qExec returns 0 when all the tests pass, so its result serves directly as the exit code of
    // the program.
    return QTest::qExec(&test, argc, argv);
}

#include "SendJournalWindowTest.moc"
