// "Итоги рассылки" over a known send journal: the figures, the two charts, the picture and the CSV, and the
// way in from the send journal's current record.
#include "desktop/journals/MailingSummaryWindow.h"

#include "JournalWindowChecks.h"
#include "desktop/app/QtText.h"
#include "desktop/journals/SendJournalWindow.h"
#include "journals/SendJournal.h"
#include "store/StoreLocation.h"
#include "support/ScriptedOperator.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QImage>
#include <QLabel>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QToolButton>

using namespace vexlor;
using namespace vexlor::desktop;
using vexlor::test::Child;
using vexlor::test::ClippedTexts;
using vexlor::test::ReadFile;
using vexlor::test::UnreadableTexts;

namespace {

// Hours and minutes must be given and seconds default to zero, so a call such as At(2027, 1, 4, 9,
// 1) is exactly 09:01:00.
TDateTime At(int year, int month, int day, int hour, int minute, int second = 0) {
    return EncodeDateTime({year, month, day, hour, minute, second, 0});
}

const TDateTime kStart = At(2027, 1, 4, 9, 0);

// Ten numbers of "Клиенты": four delivered, two not, one temporary error, one without a report, one refused
// and one skipped for the stop list; sent over 09:xx and 11:xx.
void FillJournal(Database& db) {
    // The tests share one store and call this more than once; without the delete a second call
    // would double the figures.
    db.Execute("delete from NumberLog");
    struct Row {
        int numId;
        int mr;
        bool ok;
        std::optional<int> status;
        TDateTime sent;
    };
    // The status codes 0, 0, 0 and 5 are the delivered four, 65 and 99 the two not delivered, 40
    // the temporary error; number 8 has no status and so no report. The last two both have ok
    // false and differ only in MR, which tells a refused sending from a skipped number.
    const Row rows[] = {
        {1, 1, true, 0, At(2027, 1, 4, 9, 1)},
        {2, 2, true, 0, At(2027, 1, 4, 9, 2)},
        {3, 3, true, 0, At(2027, 1, 4, 9, 3)},
        {4, 4, true, 5, At(2027, 1, 4, 11, 4)},
        {5, 5, true, 65, At(2027, 1, 4, 11, 5)},
        {6, 6, true, 99, At(2027, 1, 4, 11, 6)},
        {7, 7, true, 40, At(2027, 1, 4, 11, 7)},
        {8, 8, true, std::nullopt, At(2027, 1, 4, 11, 8)},
        {9, kFailedSendMR, false, std::nullopt, At(2027, 1, 4, 11, 9)},
        {10, kStopListedMR, false, std::nullopt, At(2027, 1, 4, 11, 10)},
    };
    for (const Row& row : rows) {
        SendRecord record;
        // Adding 10 keeps the ending at two digits, so the numbers all have eleven: numId 1 gives
        // 79160000011 and numId 10 gives 79160000020.
        record.Number = "791600000" + std::to_string(10 + row.numId);
        record.TextSMS = "Привет";
        record.MR = row.mr;
        record.SendTime = row.sent;
        record.Name = "Клиенты";
        record.StartTime = kStart;
        record.SendResultOK = row.ok;
        record.NumID = row.numId;
        record.ListID = 1;
        record.IMEI = "351234567890123";
        // The status is written by a separate update, as a report that comes after the sending,
        // and needs the ID of the new row. A row without a status stays as inserted.
        const std::int64_t id = InsertSendRecord(db, record);
        if (row.status)
            db.Prepare("update NumberLog set StatusSC=:prmInt where ID=:prmInt2",
                       {Binding::Int("prmInt", *row.status), Binding::Int("prmInt2", id)})
                .Execute();
    }
}

} // namespace

// Most tests refill the journal themselves, through Known() or FillJournal(), and the last one
// empties it, so none depends on the rows another has left.
class MailingSummaryWindowTest : public QObject {
    Q_OBJECT
public:
    // The parameter is not used, but taking it means that the environment exists before the
    // members below are constructed.
    explicit MailingSummaryWindowTest(vexlor::test::WindowTestEnvironment&) {}

private:
    // Keeps the messages the windows give the user. The tests compare their exact number, so
    // init() replaces it before each test.
    vexlor::test::ScriptedOperator m_op;
    QSettings m_memory{QSettings::IniFormat, QSettings::UserScope, "SMS Vexlor", "summary-test"};

    // The summary is returned by value and the database closes here, so the windows built from it
    // work without an open store.
    MailingSummary Known() {
        Database db = OpenStore();
        FillJournal(db);
        return SummariseMailing(db, "Клиенты", "2027.01.04 09:00:00");
    }
    // Static, so that the callback given to WhenModal can use it on a window it did not create.
    // The key is the ending of the label's object name: "sent" reads lblFigure_sent.
    static QString Figure(QWidget& window, const char* key) {
        return Child<QLabel>(window, ("lblFigure_" + std::string(key)).c_str())->text();
    }

private slots:
    void init() { m_op = {}; }

    void showsTheFiguresAndChartsOfAKnownJournal() {
        MailingSummaryWindow window(m_op, m_memory, Known(), CsvEncoding::Utf8);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.objectName(), QString("formMailingSummary"));
        QCOMPARE(window.windowTitle(), QString("Итоги рассылки"));
        QCOMPARE(Child<QLabel>(window, "lblMailing")->text(),
                 QString("Список «Клиенты», старт рассылки 04.01.2027 09:00:00"));
        // The figures add up: 4 delivered, 2 not, 1 temporary, 1 without a report and 0 unknown
        // make the 8 sent; with 1 refused and 1 skipped they make the 10 numbers.
        const std::pair<const char*, const char*> figures[] = {
            {"numbers", "10"},  {"sent", "8"},           {"send_errors", "1"},
            {"delivered", "4"}, {"not_delivered", "2"},  {"temporary_errors", "1"},
            {"no_report", "1"}, {"result_unknown", "0"}, {"stop_listed", "1"},
        };
        for (const auto& [key, value] : figures)
            QCOMPARE(Figure(window, key), QString(value));

        auto* outcomes = Child<QChartView>(window, "chartOutcomes")->chart();
        auto* pie = qobject_cast<QPieSeries*>(outcomes->series().first());
        QVERIFY(pie != nullptr);
        QStringList slices;
        for (QPieSlice* slice : pie->slices())
            slices << slice->label();
        // Six slices that sum to 10. The unknown results, being zero, get no slice, and the order
        // of the slices is checked as well.
        QCOMPARE(slices,
                 QStringList({"Доставлено: 4", "Не доставлено: 2", "Временные ошибки: 1",
                              "Отчет не получен: 1", "Ошибки отправки: 1", "Пропущено (стоп-лист): 1"}));

        auto* hours = Child<QChartView>(window, "chartHours")->chart();
        auto* bars = qobject_cast<QBarSeries*>(hours->series().first());
        QVERIFY(bars != nullptr);
        QBarSet* set = bars->barSets().first();
        // One bar for each hour from 09 to 11, the empty 10 included. The bars sum to the 8 sent:
        // the refused number of 11:09 and the skipped one of 11:10 are not counted, which leaves
        // five for 11.
        QCOMPARE(set->count(), 3);
        QCOMPARE(QList<qreal>({set->at(0), set->at(1), set->at(2)}), QList<qreal>({3, 0, 5}));
        vexlor::test::SaveScreenshot(window, "mailing-summary");
        QCOMPARE(ClippedTexts(window), QString());
    }

    void looksInDarkPaletteAndLargeFont() {
        const MailingSummary summary = Known();
        for (const bool dark : {true, false}) {
            // Declared before the window, so the look is in force while the window is built and is
            // given up only after the window is gone.
            vexlor::test::LookScope look(dark);
            MailingSummaryWindow window(m_op, m_memory, summary, CsvEncoding::Utf8);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            vexlor::test::SaveScreenshot(window, "mailing-summary-" + look.Name());
            // Zero rows, because the window's texts are judged by its labels and no grid cells are
            // to be measured.
            QVERIFY2(UnreadableTexts(window, 0).isEmpty(),
                     qPrintable(look.Name() + ": " + UnreadableTexts(window, 0)));
            QVERIFY2(ClippedTexts(window).isEmpty(), qPrintable(look.Name() + ": " + ClippedTexts(window)));
        }
    }

    void savesThePictureAndTheCsv() {
        const QString folder = vexlor::test::UseDocumentsFolder("Документы", true);
        MailingSummaryWindow window(m_op, m_memory, Known(), CsvEncoding::Utf8);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The answer is prepared before the click, since the dialog opens and closes within it and
        // the file is read on the next line.
        vexlor::test::AnswerSaveDialog(folder + "/итоги");
        QTest::mouseClick(Child<QPushButton>(window, "btnSavePng"), Qt::LeftButton);
        const QImage picture(folder + "/итоги.png");
        QVERIFY2(!picture.isNull(), "the default suffix .png is added");
        QVERIFY(picture.width() > 400 && picture.height() > 300);

        vexlor::test::AnswerSaveDialog(folder + "/итоги.csv");
        QTest::mouseClick(Child<QPushButton>(window, "btnSaveCsv"), Qt::LeftButton);
        const std::string csv = ReadFile(folder + "/итоги.csv");
        // The file starts with the UTF-8 byte order mark, separates fields with semicolons and
        // ends lines with CR LF; the start is compared byte for byte.
        QVERIFY2(csv.starts_with("\xEF\xBB\xBFПоказатель;Значение\r\nНомеров;10\r\nОтправлено;8\r\n"),
                 csv.c_str());
        QVERIFY(csv.find("\"Пропущено (стоп-лист)\";1\r\n") != std::string::npos);
        // The hours close the file with the same 3, 0 and 5 as the bar chart, the empty hour
        // written out too.
        QVERIFY(
            csv.ends_with("\"04.01.2027 09:00\";3\r\n\"04.01.2027 10:00\";0\r\n\"04.01.2027 11:00\";5\r\n"));
        QVERIFY(m_op.messages.empty());
    }

    void opensFromTheCurrentRecordOfTheSendJournal() {
        {
            // The block closes this connection before the journal window opens the store.
            Database db = OpenStore();
            FillJournal(db);
        }
        AppSettings settings;
        SendLogFilter filter;
        SendJournalWindow journal(nullptr, m_op, settings, m_memory, filter);
        journal.show();
        journal.RefreshLog();
        QTRY_VERIFY(journal.Model()->IsOpened());
        // Rows are loaded in the background, so an opened journal may not have row 3 yet. Any row
        // would do for the summary, as all ten belong to the same mailing.
        QTRY_VERIFY(journal.Model()->IsRowLoaded(3));
        journal.Grid()->setCurrentIndex(journal.Model()->index(3, 2));
        QString numbers;
        // Set up before the click, because the summary is modal: accept() in the callback is what
        // lets the click return.
        vexlor::test::WhenModal<MailingSummaryWindow>([&numbers](MailingSummaryWindow* window) {
            numbers = Figure(*window, "numbers");
            window->accept();
        });
        QTest::mouseClick(Child<QToolButton>(journal, "btnSummary"), Qt::LeftButton);
        QTRY_COMPARE(numbers, QString("10"));

        // Without a current record it says what to do.
        journal.Grid()->setCurrentIndex({});
        journal.ShowSummary();
        // Exactly one message also shows that the summary opened by the click above gave none.
        QCOMPARE(m_op.messages.size(), std::size_t(1));
        QCOMPARE(m_op.messages[0].text,
                 std::string("Выберите запись рассылки, итоги которой нужно показать."));
    }

    void mailingWithoutRecordsIsSaid() {
        {
            Database db = OpenStore();
            db.Execute("delete from NumberLog");
        }
        // No answer to a modal window is prepared here: with no records the message takes the
        // place of the summary window. The start goes in with the year first and is shown with the
        // day first.
        MailingSummaryWindow::ShowSummary(nullptr, m_op, m_memory, CsvEncoding::Utf8, "Клиенты",
                                          "2027.01.04 09:00:00");
        QCOMPARE(m_op.messages.size(), std::size_t(1));
        QCOMPARE(
            m_op.messages[0].text,
            std::string(
                "В журнале отправки нет записей рассылки списка «Клиенты» со стартом 04.01.2027 09:00:00."));
    }
};

VEXLOR_WINDOW_TEST_MAIN(MailingSummaryWindowTest)
#include "MailingSummaryWindowTest.moc"
