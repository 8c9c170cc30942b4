// Start-up: the instance limit, in this process and with real copies of the program.
#include "WindowTestEnvironment.h"
#include "base/InstanceSlots.h"
#include "desktop/app/Desktop.h"
#include "desktop/lists/FormList.h"
#include "desktop/lists/FormLoadSave.h"
#include "desktop/main/FormMain.h"
#include "support/ChildProcess.h"
#include "support/ScriptedOperator.h"

#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

using vexlor::InstanceSlot;
using vexlor::InstanceSlots;
using Message = vexlor::test::ScriptedOperator::Message;

namespace {

// Whether process `pid` holds the lock file of slot `slot` open.
bool ProcessHoldsSlot(pid_t pid, const QString& slotDir, int slot) {
    const QString target = slotDir + "/" + QString::fromStdString(vexlor::InstanceMutexName(slot));
    const QDir fds(QString("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == QFileInfo(target).absoluteFilePath())
            return true;
    return false;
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
                {"SMSVEXLOR_DATA_DIR", m_env.DataDir().toStdString()},
                {"XDG_CONFIG_HOME", (m_env.Root() + "/config").toStdString()},
                {"XDG_RUNTIME_DIR", m_env.RuntimeDir().toStdString()}};
    }
    // The slot files live beside the database of the data directory.
    static QString SlotDir() {
        return QString::fromStdString(vexlor::DefaultInstanceSlotDirectory().string());
    }
    static std::string Program() {
        return qEnvironmentVariable("VEXLOR_BINARY_DIR").toStdString() + "/src/desktop/smsvexlor";
    }

private slots:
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
            vexlor::test::ChildProcess refused({Program()}, ChildEnvironment(), output.toStdString(),
                                               "refused");
            // The box is up (its text is echoed for a terminal) and the copy took no slot.
            QTRY_VERIFY_WITH_TIMEOUT(
                QString::fromStdString(refused.Err())
                    .contains(QString::fromUtf8("Нельзя запускать более 20 экземпляров программы.")),
                30000);
            for (int slot = 0; slot < vexlor::kInstanceSlotCount; ++slot)
                QVERIFY(!ProcessHoldsSlot(refused.Pid(), SlotDir(), slot));
            refused.Signal(SIGKILL);
            refused.Wait();

            // Slots 0 and 2 held, 1 free: a new copy takes slot 1.
            held[1].reset();
            vexlor::test::ChildProcess started({Program()}, ChildEnvironment(), output.toStdString(),
                                               "started");
            QTRY_VERIFY_WITH_TIMEOUT(ProcessHoldsSlot(started.Pid(), SlotDir(), 1), 30000);
            started.Signal(SIGTERM);
            started.Wait();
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
        vexlor::test::ChildProcess waiting({Program()}, ChildEnvironment(), m_env.Root().toStdString(),
                                           "waiting");
        const bool told = QTest::qWaitFor(
            [&] {
                return QString::fromStdString(waiting.Err())
                    .contains(QString::fromUtf8("занят другим процессом"));
            },
            40000);
        ::close(holder);
        waiting.Signal(SIGKILL);
        waiting.Wait();
        QVERIFY2(told, waiting.Err().c_str());
        QVERIFY(QString::fromStdString(waiting.Err()).contains(QString::fromStdString(claimFile)));
    }

    // The windows are created in their order and wired to the main window.
    void windows() {
        vexlor::test::ScriptedOperator op;
        vexlor::desktop::Desktop desktop(op);
        QCOMPARE(desktop.Picker().parentWidget(), &desktop.Main());
        QCOMPARE(desktop.Lists().windowTitle(), QString::fromUtf8("Управление списками номеров"));
        QVERIFY(desktop.Main().picker);
        QVERIFY(desktop.Main().manageLists);
        QVERIFY(desktop.Main().showAbout);
    }
};

VEXLOR_WINDOW_TEST_MAIN(StartupTest)

#include "StartupTest.moc"
