// Start-up: the instance limit, in this process and with real copies of the program.
#include "base/InstanceSlots.h"
#include "desktop/app/Desktop.h"
#include "desktop/app/QtText.h"
#include "desktop/main/MainWindow.h"
#include "store/StoreLocation.h"
#include "support/ChildProcess.h"
#include "support/FaultyStores.h"
#include "support/PermissionChecks.h"
#include "support/ScriptedOperator.h"
#include "support/desktop/WindowTest.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using vexlor::InstanceSlot;
using vexlor::InstanceSlots;
using vexlor::desktop::ToQt;
using vexlor::desktop::ToUtf8;
using Message = vexlor::test::ScriptedOperator::Message;

namespace {

// Whether process `pid` holds the lock file of slot `slot` open.
bool ProcessHoldsSlot(pid_t pid, const QString& slotDir, int slot) {
    const QString target = slotDir + "/" + ToQt(vexlor::InstanceMutexName(slot));
    const QDir fds(QString("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == QFileInfo(target).absoluteFilePath())
            return true;
    return false;
}

// What came up modally over the main window.
struct Opened {
    QString objectName;
    QString title;
    QWidget* parent = nullptr;
    QString version; // the about box's version line
};
// Runs `command` of the program's main window and gives what came up modally over it (nothing when no
// window did), closed again with Esc.
std::optional<Opened> OpenFromMenu(vexlor::desktop::Desktop& desktop, const char* command) {
    std::optional<Opened> opened;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || opened)
            return;
        opened = Opened{modal->objectName(), modal->windowTitle(), modal->parentWidget(), {}};
        if (const auto* version = modal->findChild<QLabel*>("labVersion"))
            opened->version = version->text();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    watch.start(5);
    desktop.Main().Command(command)->trigger();
    return opened;
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT
public:
    explicit StartupTest(vexlor::test::WindowTestEnvironment& env) : m_env(env) {}

private:
    vexlor::test::WindowTestEnvironment& m_env;

    std::vector<std::optional<InstanceSlot>> HoldAll(const std::vector<int>& except = {}) {
        std::filesystem::create_directories(
            vexlor::DefaultInstanceSlotDirectory()); // made by the first claim
        InstanceSlots slotSet(vexlor::DefaultInstanceSlotDirectory());
        std::vector<std::optional<InstanceSlot>> held;
        for (int slot = 0; slot < vexlor::kInstanceSlotCount; ++slot)
            if (std::find(except.begin(), except.end(), slot) == except.end())
                held.push_back(slotSet.CheckFreeMutex(slot));
        for (const auto& slot : held)
            if (!slot)
                QTest::qFail("a slot was taken already", __FILE__, __LINE__);
        return held;
    }

    std::map<std::string, std::string> ChildEnvironment() const {
        return {{"QT_QPA_PLATFORM", "offscreen"},
                {"SMSVEXLOR_DATA_DIR", ToUtf8(m_env.DataDir())},
                {"XDG_CONFIG_HOME", ToUtf8(m_env.Root() + "/config")},
                {"XDG_RUNTIME_DIR", ToUtf8(m_env.RuntimeDir())}};
    }
    // The slot files live beside the database of the data directory.
    static QString SlotDir() { return ToQt(vexlor::DefaultInstanceSlotDirectory().string()); }
    static std::string Program() {
        return ToUtf8(qEnvironmentVariable("VEXLOR_BINARY_DIR")) + "/src/desktop/smsvexlor";
    }

    enum Fault { Empty, Garbage, Truncated, ReadOnlyFile, Locked };

    // The database folder as a fresh start finds it: no database, nothing set aside.
    static void ClearDatabaseFolder() {
        const std::filesystem::path folder = vexlor::DatabaseFile().parent_path();
        std::filesystem::create_directories(folder);
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().rfind("vexlor.sqlite3", 0) == 0)
                std::filesystem::remove(entry.path());
    }

    // Lays the fault out; a lock is held by the object given back.
    static std::optional<vexlor::Database> MakeFault(Fault fault) {
        const std::filesystem::path file = vexlor::DatabaseFile();
        switch (fault) {
        case Empty:
            vexlor::test::WriteFaultyStore(file, vexlor::test::StoreFault::Empty);
            break;
        case Garbage:
            vexlor::test::WriteFaultyStore(file, vexlor::test::StoreFault::Garbage);
            break;
        case Truncated:
            vexlor::test::WriteFaultyStore(file, vexlor::test::StoreFault::Truncated);
            break;
        case ReadOnlyFile:
            vexlor::test::WriteSoundStore(file, 2);
            chmod(file.c_str(), 0444);
            break;
        case Locked: {
            vexlor::test::WriteSoundStore(file, 2);
            std::optional<vexlor::Database> holder(std::in_place, file);
            holder->Execute("BEGIN IMMEDIATE");
            return holder;
        }
        }
        return std::nullopt;
    }

private slots:
    void cleanup() { ClearDatabaseFolder(); }

    // A 21st copy gets the limit box and no window; with a slot free again it starts in that slot.
    void limitInThisProcess() {
        auto held = HoldAll();
        vexlor::test::ScriptedOperator op;
        QVERIFY(!vexlor::desktop::ClaimSlotOrRefuse(op));
        QCOMPARE(op.messages, (std::vector<Message>{{"Нельзя запускать более 20 экземпляров программы. ",
                                                     "Внимание", vexlor::MessageIcon::Error}}));
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
        held[7].reset();
        QCOMPARE(vexlor::desktop::ClaimSlotOrRefuse(op), std::optional<int>(7));
        QCOMPARE(op.messages.size(), std::size_t{1});
    }

    void limitWithRealCopies() {
        const QString output = m_env.Root();
        {
            auto held = HoldAll({7}); // slot 7 is this process's own since the test above
            vexlor::test::ChildProcess refused({Program()}, ChildEnvironment(), ToUtf8(output), "refused");
            // The box is up (its text is echoed for a terminal) and the copy took no slot.
            QTRY_VERIFY_WITH_TIMEOUT(
                ToQt(refused.Err())
                    .contains(QString::fromUtf8("Нельзя запускать более 20 экземпляров программы.")),
                30000);
            for (int slot = 0; slot < vexlor::kInstanceSlotCount; ++slot)
                QVERIFY(!ProcessHoldsSlot(refused.Pid(), SlotDir(), slot));
            refused.Signal(SIGKILL);
            refused.Wait();

            // Slots 0 and 2 held, 1 free: a new copy takes slot 1.
            held[1].reset();
            vexlor::test::ChildProcess started({Program()}, ChildEnvironment(), ToUtf8(output), "started");
            QTRY_VERIFY_WITH_TIMEOUT(ProcessHoldsSlot(started.Pid(), SlotDir(), 1), 30000);
            started.Signal(SIGTERM);
            started.Wait();
        }
    }

    // Help and version come without a display, so that a packager's help2man or a script over ssh works.
    void helpAndVersionWithoutADisplay() {
        const auto noDisplay = [] {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            setenv("QT_QPA_PLATFORM", "xcb", 1);
        };
        for (const char* option : {"--help", "--version"}) {
            vexlor::test::ChildProcess shown({Program(), option}, {}, ToUtf8(m_env.Root()), "shown",
                                             noDisplay);
            QCOMPARE(shown.Wait(), 0);
            QVERIFY2(shown.Err().empty(), shown.Err().c_str());
            if (std::string(option) == "--help") {
                QVERIFY(ToQt(shown.Out()).contains(QString::fromUtf8("Использование: smsvexlor")));
                QVERIFY(ToQt(shown.Out()).contains("--simulated-modem"));
            } else {
                QVERIFY(ToQt(shown.Out()).startsWith("smsvexlor "));
            }
        }
    }

    // A process that holds the claim file (a read-only open with a shared lock is enough) keeps a copy
    // from starting for a while, never for good: the copy says which file is held.
    void heldClaimFileEndsTheStartWithAReason() {
        const std::string claimFile =
            (vexlor::DefaultInstanceSlotDirectory() / "Quillet_Mutex_claim").string();
        const int holder = ::open(claimFile.c_str(), O_RDONLY | O_CLOEXEC);
        QVERIFY(holder != -1);
        QCOMPARE(::flock(holder, LOCK_SH), 0);
        vexlor::test::ChildProcess waiting({Program()}, ChildEnvironment(), ToUtf8(m_env.Root()), "waiting");
        const bool told = QTest::qWaitFor(
            [&] { return ToQt(waiting.Err()).contains(QString::fromUtf8("занят другим процессом")); }, 40000);
        ::close(holder);
        waiting.Signal(SIGKILL);
        waiting.Wait();
        QVERIFY2(told, waiting.Err().c_str());
        QVERIFY(ToQt(waiting.Err()).contains(ToQt(claimFile)));
    }

    // Whatever the database file's fault, the start says it in one box before any window and either goes
    // on (a damaged file set aside, a read-only database for viewing) or refuses; it never aborts.
    void storeFaultsAtStart_data() {
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("goesOn");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        const QString file = ToQt(vexlor::DatabaseFile().string());
        const QString setAside = QString::fromUtf8("; он переименован в \"%1.повреждена-").arg(file);
        QTest::newRow("empty") << int(Empty) << true
                               << QString::fromUtf8("Файл базы данных \"%1\" пуст (0 байт)").arg(file) +
                                      setAside
                               << QString::fromUtf8("Внимание");
        QTest::newRow("garbage") << int(Garbage) << true
                                 << QString::fromUtf8("Файл базы данных \"%1\" поврежден").arg(file) +
                                        setAside
                                 << QString::fromUtf8("Внимание");
        QTest::newRow("truncated") << int(Truncated) << true
                                   << QString::fromUtf8("Файл базы данных \"%1\" поврежден").arg(file) +
                                          setAside
                                   << QString::fromUtf8("Внимание");
        QTest::newRow("read-only file")
            << int(ReadOnlyFile) << true
            << QString::fromUtf8(
                   "Нет права записи в базу данных \"%1\": списки и журналы можно просматривать")
                   .arg(file)
            << QString::fromUtf8("Внимание");
        QTest::newRow("locked") << int(Locked) << false
                                << QString::fromUtf8(
                                       "Не удается открыть базу данных \"%1\": база данных занята "
                                       "другой программой.")
                                       .arg(file)
                                << QString::fromUtf8("Ошибка");
    }
    void storeFaultsAtStart() {
        QFETCH(int, fault);
        QFETCH(bool, goesOn);
        QFETCH(QString, text);
        QFETCH(QString, caption);
        QVERIFY(vexlor::ClaimInstanceNumber().has_value());
        qputenv("SMSVEXLOR_BUSY_TIMEOUT_MS", "300");
        std::optional<vexlor::Database> holder = MakeFault(Fault(fault));
        vexlor::test::ScriptedOperator op;
        bool started = false;
        {
            std::optional<vexlor::test::PermissionChecksInThisThread> checks;
            if (fault == ReadOnlyFile)
                checks.emplace();
            started = vexlor::desktop::OpenStoreOrRefuse(op);
        }
        holder.reset();
        qunsetenv("SMSVEXLOR_BUSY_TIMEOUT_MS");
        QCOMPARE(started, goesOn);
        QCOMPARE(op.messages.size(), std::size_t{1});
        QVERIFY2(ToQt(op.messages[0].text).startsWith(text), op.messages[0].text.c_str());
        QCOMPARE(ToQt(op.messages[0].caption), caption);
        QCOMPARE(op.messages[0].icon, goesOn ? vexlor::MessageIcon::Warning : vexlor::MessageIcon::Error);
        QVERIFY(QApplication::topLevelWidgets().isEmpty()); // the box comes before any window
        if (goesOn) {
            vexlor::Database db = vexlor::OpenStore();
            auto lists = db.Prepare("select count(*) from List");
            QVERIFY(lists.Step());
            QCOMPARE(lists.IntAt(0), fault == ReadOnlyFile ? 2 : 0);
        }
    }

    // The real program on a damaged database while another copy (this test) runs: the box is up (its
    // text echoed for a terminal) and the program waits in it, rather than ending with an abort before any
    // window; the file is left to the copy that uses it.
    void damagedDatabaseWithTheRealProgram() {
        QVERIFY(vexlor::ClaimInstanceNumber().has_value());
        vexlor::test::WriteFaultyStore(vexlor::DatabaseFile(), vexlor::test::StoreFault::Garbage);
        vexlor::test::ChildProcess program({Program()}, ChildEnvironment(), ToUtf8(m_env.Root()), "damaged");
        QTRY_VERIFY_WITH_TIMEOUT(
            ToQt(program.Err()).contains(QString::fromUtf8("поврежден. Закройте все копии программы")),
            30000);
        QTest::qWait(200);
        QCOMPARE(waitpid(program.Pid(), nullptr, WNOHANG), 0); // still running, in the box
        program.Signal(SIGKILL);
        program.Wait();
        QVERIFY(std::filesystem::exists(vexlor::DatabaseFile()));
    }

    // The main window's commands open the program's own dialogs, modal over the main window; Esc closes
    // them.
    void commandsOpenTheProgramsDialogs_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("version");
        QTest::newRow("list management")
            << "mnuManageList"
            << "formList" << QString::fromUtf8("Управление списками номеров") << QString();
        QTest::newRow("database") << "mnuDatabase"
                                  << "formDatabase" << QString::fromUtf8("База данных") << QString();
        QTest::newRow("about") << "mnuAbout"
                               << "formAbout" << QString::fromUtf8("О программе")
                               << QString::fromUtf8("версия 1.3.0.400");
        QTest::newRow("load") << "btnLoad"
                              << "formLoadSave" << QString::fromUtf8("Загрузить список") << QString();
        QTest::newRow("one-off send")
            << "mnuOneOffSend"
            << "formOneOffSend" << QString::fromUtf8("Отправить одно СМС") << QString();
        QTest::newRow("import") << "mnuImport"
                                << "ImportList" << QFileDialog::tr("Open") << QString();
    }
    void commandsOpenTheProgramsDialogs() {
        QFETCH(QString, command);
        QFETCH(QString, dialog);
        QFETCH(QString, title);
        QFETCH(QString, version);
        vexlor::test::ScriptedOperator op;
        vexlor::desktop::Desktop desktop(op);
        desktop.Main().show();
        QVERIFY(QTest::qWaitForWindowExposed(&desktop.Main()));
        const std::optional<Opened> opened = OpenFromMenu(desktop, command.toUtf8().constData());
        QVERIFY2(opened, qPrintable(command));
        QCOMPARE(opened->objectName, dialog);
        QCOMPARE(opened->title, title);
        QCOMPARE(opened->version, version);
        QCOMPARE(opened->parent, &desktop.Main());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(op.messages.empty());
    }
};

VEXLOR_WINDOW_TEST_MAIN(StartupTest)

#include "StartupTest.moc"
