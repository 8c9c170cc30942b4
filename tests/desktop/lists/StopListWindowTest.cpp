// The stop list window over a temporary store, driven as a user drives it.
#include "desktop/lists/StopListWindow.h"

#include "base/Windows1251.h"
#include "desktop/Appearance.h"
#include "desktop/app/QtText.h"
#include "lists/StopList.h"
#include "store/Database.h"
#include "store/StoreLocation.h"
#include "support/ScriptedOperator.h"
#include "support/desktop/WindowTest.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTreeWidget>
#include <fstream>

using vexlor::Answer;
using vexlor::MessageIcon;
using vexlor::StopListSource;
using vexlor::desktop::StopListWindow;
using vexlor::test::Child;

// Drives a real stop list window against a temporary database, with a scripted operator that
// supplies the answers to its questions and records its messages. Each test gets an empty StopList
// table from init(), optionally fills it through Seed(), opens its own window and then checks both
// what the widgets show and what the database holds. Widgets are found by object name, so renaming
// one in the window breaks these tests. The windows are locals of the test slots, so they are gone
// before cleanup() closes the database they were given.
class StopListWindowTest : public QObject {
    Q_OBJECT
public:
    // The environment is not kept, but requiring it means one already exists when m_memory is
    // constructed.
    explicit StopListWindowTest(vexlor::test::WindowTestEnvironment&) {}

private:
    vexlor::test::ScriptedOperator m_op;
    std::unique_ptr<vexlor::Database> m_db;
    // One settings object is handed to every window of the run, and init() does not clear it, so a
    // test must not count on finding it empty.
    QSettings m_memory{QSettings::IniFormat, QSettings::UserScope, "SMS Vexlor", "stop-list-test"};

    static QStringList Row(const QTreeWidgetItem* item) {
        QStringList row;
        for (int column = 0; column < item->columnCount(); ++column)
            row << item->text(column);
        return row;
    }
    // Reads column 0 in displayed order. Every top-level item is counted, hidden or not, so the
    // search test passes only if rows that don't match are absent from the tree rather than merely
    // hidden.
    QStringList Numbers(StopListWindow& window) {
        QStringList numbers;
        auto* list = Child<QTreeWidget>(window, "lvStopList");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            numbers << list->topLevelItem(i)->text(0);
        return numbers;
    }
    // Three entries with different sources, added in ascending number order. Tests address them by
    // row: 0 is the reply with a negative fourth field and no note, 1 the manual entry with a
    // note, 2 the import. Changing the order or the texts here breaks the row indexes and strings
    // expected below.
    void Seed() {
        const vexlor::TDateTime when = vexlor::EncodeDateTime({2027, 1, 4, 10, 15, 30, 0});
        vexlor::AddToStopList(*m_db, {"79031112233", when, StopListSource::Reply, -1234567, ""});
        vexlor::AddToStopList(*m_db, {"79161234567", when, StopListSource::Manual, std::nullopt, "Жалоба"});
        vexlor::AddToStopList(*m_db, {"79265550000", when, StopListSource::Import, std::nullopt, "из файла"});
    }

private slots:
    void init() {
        // Clears the messages, questions and answers of the previous test, since the tests compare
        // exact counts and indexes.
        m_op = {};
        m_db = std::make_unique<vexlor::Database>(vexlor::OpenStore());
        // The store may already hold entries from an earlier test, and several tests expect exact
        // row counts.
        m_db->Execute("delete from StopList");
    }
    void cleanup() { m_db.reset(); }

    void showsTheListWithItsColumnsAndSearches() {
        Seed();
        StopListWindow window(m_op, *m_db, m_memory);
        window.Refresh();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.objectName(), QString("formStopList"));
        QCOMPARE(window.windowTitle(), QString("Стоп-лист"));
        auto* list = Child<QTreeWidget>(window, "lvStopList");
        QCOMPARE(list->topLevelItemCount(), 3);
        QCOMPARE(Row(list->topLevelItem(0)),
                 QStringList({"79031112233", "04.01.2027 10:15:30", "Ответ", "-1234567", ""}));
        // An entry whose fourth field is nullopt shows an empty cell there, not a zero.
        QCOMPARE(Row(list->topLevelItem(1)),
                 QStringList({"79161234567", "04.01.2027 10:15:30", "Вручную", "", "Жалоба"}));
        QCOMPARE(list->topLevelItem(2)->text(2), QString("Импорт"));
        QCOMPARE(Child<QLabel>(window, "lblCount")->text(), QString("Всего номеров: 3"));
        vexlor::test::SaveScreenshot(window, "stop-list");

        // Typed as a paste would put it: the test keyboard types Latin letters only.
        Child<QLineEdit>(window, "edSearch")->insert("жАЛОБ");
        // The typed fragment has its letter case reversed against the stored note "Жалоба", so one
        // match shows that the search looks into notes, accepts part of a word and ignores case
        // for Cyrillic too.
        QCOMPARE(Numbers(window), QStringList({"79161234567"}));
        QCOMPARE(Child<QLabel>(window, "lblCount")->text(), QString("Показано: 1 из 3"));
        Child<QLineEdit>(window, "edSearch")->clear();
        QCOMPARE(Numbers(window).size(), 3);
    }

    void looksInDarkPaletteAndLargeFont() {
        Seed();
        for (const bool dark : {true, false}) {
            // Declared before the window, so the look is in force while the window is built and is
            // undone only after the window is destroyed.
            vexlor::test::LookScope look(dark);
            StopListWindow window(m_op, *m_db, m_memory);
            window.Refresh();
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            const QImage image = vexlor::test::SaveScreenshot(window, "stop-list-" + look.Name());
            auto* count = Child<QLabel>(window, "lblCount");
            QVERIFY2(vexlor::test::LabelFits(*count), qPrintable(look.Name()));
            // Contrast is measured on the saved image, so the screenshot has to be taken before
            // this check and with the label in its final state.
            QVERIFY2(vexlor::test::TextContrastOf(image, window, *count) >= 4.5, qPrintable(look.Name()));
            // Every caption and every value is whole.
            auto* list = Child<QTreeWidget>(window, "lvStopList");
            for (int column = 0; column < list->columnCount(); ++column) {
                // Captions are measured with the header's font and values with the list's, as the
                // two may differ. A caption may fill its column exactly, while a value must leave
                // at least one pixel over.
                QVERIFY(list->columnWidth(column) >=
                        list->header()->fontMetrics().horizontalAdvance(list->headerItem()->text(column)));
                for (int row = 0; row < list->topLevelItemCount(); ++row)
                    QVERIFY2(list->columnWidth(column) >
                                 list->fontMetrics().horizontalAdvance(list->topLevelItem(row)->text(column)),
                             qPrintable(look.Name() + " " + list->topLevelItem(row)->text(column)));
            }
        }
    }

    void addsATypedNumberInItsNormalForm() {
        StopListWindow window(m_op, *m_db, m_memory);
        window.Refresh();
        window.show();
        // The leading 8 becomes 7 and the spaces, brackets and dashes are dropped, so "8 (916)
        // 123-45-67" is stored as 79161234567.
        QTest::keyClicks(Child<QLineEdit>(window, "edNumber"), "8 (916) 123-45-67");
        Child<QLineEdit>(window, "edNote")->insert("просил по телефону");
        QTest::mouseClick(Child<QPushButton>(window, "btnAdd"), Qt::LeftButton);
        QCOMPARE(Numbers(window), QStringList({"79161234567"}));
        const auto entries = vexlor::ReadStopList(*m_db);
        QCOMPARE(entries.size(), std::size_t(1));
        QCOMPARE(entries[0].note, std::string("просил по телефону"));
        QCOMPARE(entries[0].source, StopListSource::Manual);
        // The field has to be empty after a successful addition, because the next keyClicks()
        // types into whatever is left there.
        QVERIFY(Child<QLineEdit>(window, "edNumber")->text().isEmpty());

        // The same number again is said, and a text that is no number is refused with its reason.
        QTest::keyClicks(Child<QLineEdit>(window, "edNumber"), "+79161234567");
        // Return in the number field has to add the number just as the button does.
        QTest::keyClick(Child<QLineEdit>(window, "edNumber"), Qt::Key_Return);
        QTest::keyClicks(Child<QLineEdit>(window, "edNumber"), "MTS");
        QTest::mouseClick(Child<QPushButton>(window, "btnAdd"), Qt::LeftButton);
        // Two messages in total also means that the first, successful addition showed none.
        QCOMPARE(m_op.messages.size(), std::size_t(2));
        QCOMPARE(m_op.messages[0].text, std::string("Номер 79161234567 уже в стоп-листе."));
        // The quoted text is exactly "MTS", which holds only if the refused duplicate did not stay
        // in the field in front of the newly typed letters.
        QCOMPARE(m_op.messages[1].text, std::string("\"MTS\" не является номером телефона."));
        QCOMPARE(m_op.messages[1].icon, MessageIcon::Warning);
        QCOMPARE(vexlor::CountStopList(*m_db), 1);
    }

    void deleteAsksWithNoAsTheDefault() {
        Seed();
        StopListWindow window(m_op, *m_db, m_memory);
        window.Refresh();
        window.show();
        auto* list = Child<QTreeWidget>(window, "lvStopList");
        auto* remove = Child<QPushButton>(window, "btnDelete");
        // Nothing is selected in a freshly filled list, so there is nothing to delete yet.
        QVERIFY(!remove->isEnabled());
        list->setCurrentItem(list->topLevelItem(1));
        QVERIFY(remove->isEnabled());

        // The answer must be in place before the click, because the question is asked while the
        // click is being handled.
        m_op.answers = {Answer::No};
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(m_op.questions.size(), std::size_t(1));
        QCOMPARE(m_op.questions[0].text, std::string("Удалить из стоп-листа номер 79161234567?"));
        QCOMPARE(m_op.defaults[0], Answer::No);
        QCOMPARE(vexlor::CountStopList(*m_db), 3);

        // Selects the row again, so the second attempt does not depend on whether the refused one
        // kept the selection.
        list->setCurrentItem(list->topLevelItem(1));
        m_op.answers = {Answer::Yes};
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(Numbers(window), QStringList({"79031112233", "79265550000"}));
    }

    void importsAndExportsListFiles() {
        const QString folder = vexlor::test::UseDocumentsFolder("Документы", true);
        const QString input = folder + "/stop.csv";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the window reads it. Binary mode keeps the CRLF line ends as written. The three
        // lines are a number with a note, a number in another notation and a text that is no
        // number.
        std::ofstream(input.toStdString(), std::ios::binary)
            << vexlor::Utf8ToWindows1251("79161234567;жалоба\r\n8-903-111-22-33\r\nабв\r\n");
        StopListWindow window(m_op, *m_db, m_memory);
        window.Refresh();
        window.show();
        // The helper must be armed before the click that opens the dialog. It serves the import
        // dialog here as well as the export one below.
        vexlor::test::AnswerSaveDialog(input);
        QTest::mouseClick(Child<QPushButton>(window, "btnImport"), Qt::LeftButton);
        // The file lists 79161234567 first, yet the window shows 79031112233 first, so the rows
        // follow the numbers and not the order of import.
        QCOMPARE(Numbers(window), QStringList({"79031112233", "79161234567"}));
        QCOMPARE(m_op.messages.size(), std::size_t(1));
        QCOMPARE(
            m_op.messages[0].text,
            std::string("Добавлено в стоп-лист: 2.\nУже были в стоп-листе: 0.\nНе номера (пропущены): 1."));

        const QString output = folder + "/out.txt";
        vexlor::test::AnswerSaveDialog(output);
        QTest::mouseClick(Child<QPushButton>(window, "btnExport"), Qt::LeftButton);
        std::ifstream in(output.toStdString(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Fields are separated by semicolons, an entry without a note keeps its empty field, and
        // CRLF stands between lines but not after the last one. The text is compared after
        // conversion from Windows-1251.
        QCOMPARE(vexlor::Windows1251ToUtf8(bytes), std::string("79031112233;;\r\n79161234567;жалоба;"));

        // A file that is not a list is refused with its reason, and the list stays.
        const QString empty = folder + "/empty.csv";
        // Despite its name the file holds one blank line, so it is readable but has no number in
        // it.
        std::ofstream(empty.toStdString()) << "\r\n";
        vexlor::test::AnswerSaveDialog(empty);
        QTest::mouseClick(Child<QPushButton>(window, "btnImport"), Qt::LeftButton);
        // One message came from the first import and one from this refusal, so the export between
        // them must have been silent.
        QCOMPARE(m_op.messages.size(), std::size_t(2));
        QCOMPARE(m_op.messages[1].icon, MessageIcon::Error);
        QVERIFY(m_op.messages[1].text.find("не содержит номеров") != std::string::npos);
        QCOMPARE(Numbers(window).size(), 2);
    }
};

VEXLOR_WINDOW_TEST_MAIN(StopListWindowTest)
#include "StopListWindowTest.moc"
