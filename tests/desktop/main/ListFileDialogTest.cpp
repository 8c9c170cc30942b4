// The number lists' import and export dialogs: where they open and what they remember.
#include "desktop/main/ListFileDialog.h"

#include "support/desktop/WindowTest.h"

#include <QComboBox>
#include <QSettings>

using namespace vexlor;
using namespace vexlor::desktop;

namespace {

// What a list dialog showed when it opened.
struct Seen {
    QString objectName;
    QString folder;
    QStringList types;
    bool native = true;
};

// Answers the next file dialog with `file` (cancels it when empty), noting what it showed.
void Answer(const QString& file, Seen& seen) {
    test::WhenModal<QFileDialog>([file, &seen](QFileDialog* dialog) {
        seen.objectName = dialog->objectName();
        seen.folder = dialog->directory().absolutePath();
        seen.types.clear();
        if (const auto* types = dialog->findChild<QComboBox*>("fileTypeCombo"))
            for (int i = 0; i < types->count(); ++i)
                seen.types << types->itemText(i);
        seen.native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
        if (file.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(file);
        static_cast<QDialog*>(dialog)->accept();
    });
}

} // namespace

class ListFileDialogTest : public QObject {
    Q_OBJECT

    test::WindowTestEnvironment& m_env;
    QSettings m_windowMemory{qEnvironmentVariable("XDG_CONFIG_HOME") + "/windows.ini", QSettings::IniFormat};

public:
    explicit ListFileDialogTest(test::WindowTestEnvironment& env) : m_env(env) {}

private slots:
    void init() { m_windowMemory.clear(); }

    // Both open in the documents folder, then where the last list file was; Qt's own dialog, as the
    // journals' CSV dialog.
    void openInTheDocumentsFolderThenTheLastOne() {
        const QString documents = test::UseDocumentsFolder("Документы", true);
        const QString lists = m_env.Root() + "/списки";
        QDir().mkpath(lists);
        Seen seen;
        for (const bool save : {false, true}) {
            m_windowMemory.clear();
            Answer({}, seen);
            QCOMPARE(ChooseListFile(nullptr, m_windowMemory, save), QString());
            QCOMPARE(seen.objectName, QString(save ? "ExportList" : "ImportList"));
            QCOMPARE(seen.folder, documents);
            QCOMPARE(seen.types, (QStringList{"Файлы CSV (*.csv)", "Все файлы (*.*)"}));
            QVERIFY(!seen.native);
        }

        Answer(lists + "/клиенты.csv", seen);
        QCOMPARE(ChooseListFile(nullptr, m_windowMemory, true), lists + "/клиенты.csv");
        for (const bool save : {false, true}) {
            Answer({}, seen);
            ChooseListFile(nullptr, m_windowMemory, save);
            QCOMPARE(seen.folder, lists);
        }
        QCOMPARE(QDir(documents).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});

        // The folder is gone: the documents folder again.
        QVERIFY(QDir(lists).removeRecursively());
        Answer({}, seen);
        ChooseListFile(nullptr, m_windowMemory, false);
        QCOMPARE(seen.folder, documents);
    }

    // Without a documents folder the dialog opens in the home folder and makes none.
    void withoutADocumentsFolderTheHomeFolder() {
        const QString missing = test::UseDocumentsFolder("Нет такой папки", false);
        Seen seen;
        Answer({}, seen);
        QCOMPARE(ChooseListFile(nullptr, m_windowMemory, true), QString());
        QCOMPARE(seen.folder, QDir::homePath());
        QVERIFY(!QFileInfo::exists(missing));
    }
};

VEXLOR_WINDOW_TEST_MAIN(ListFileDialogTest)

#include "ListFileDialogTest.moc"
