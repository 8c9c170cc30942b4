#pragma once

#include "base/Operator.h"
#include "desktop/app/QueuedOperator.h"
#include "desktop/app/ReadOnlyTextGuard.h"
#include "link/ChannelProfile.h"
#include "link/ConnectionTest.h"

#include <QDialog>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace vexlor::desktop {

// "Выбрать GSM-шлюз": picks the modem's serial port and tests the connection. The test runs on a thread
// of its own; meanwhile the window stays responsive, says that the test is going on and cannot be closed
// (the port is closed when the test ends). Below the port field the operator ticks the further modems that
// mail a list together with it; with none ticked the window is what it always was.
// objectName "formGSM", by which the tests and the accessibility check find it.
class ModemPortDialog : public QDialog {
    Q_OBJECT
public:
    ModemPortDialog(Operator& op, QWidget* parent = nullptr, std::filesystem::path ttyRoot = "/sys/class/tty",
                    ChannelProfile profile = TestWindowProfile());
    ~ModemPortDialog() override;

    // The main window's menu item "Выбрать GSM-шлюз...": `port` (the COMPort setting) becomes the field's
    // text when the window is closed by "Выбрать"; gives whether it was.
    // `morePorts` (the MoreCOMPorts setting) becomes the ports ticked in the list.
    static bool ChoosePort(QWidget* parent, Operator& op, std::string& port,
                           std::vector<std::string>& morePorts,
                           const std::filesystem::path& ttyRoot = "/sys/class/tty");

    // The same on a window that is kept from one opening to the next, so that its field keeps the text
    // typed last while no port is set.
    bool Choose(std::string& port, std::vector<std::string>& morePorts);
    // Leaves the further ports as they are.
    bool Choose(std::string& port);

    // Everything ChoosePort does before the window is shown: the system's ports and the further ports set
    // (ticked, added to the list when the system does not know them).
    void Prepare(const std::string& currentPort, const std::vector<std::string>& morePorts = {});
    bool Chosen() const { return m_chosen; }
    QString PortText() const;
    // The ports ticked in the list, in its order, without the port field's own and without repeats.
    std::vector<std::string> MorePorts() const;
    bool Testing() const { return m_testing; }

signals:
    void testFinished(bool passed);

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void RunTest();
    void AddPort();
    void SetTesting(bool testing);

    QueuedOperator m_operator;
    std::filesystem::path m_ttyRoot;
    ChannelProfile m_profile;
    bool m_chosen = false;
    bool m_testing = false;
    std::thread m_thread;

    QComboBox* m_port = nullptr;
    QListWidget* m_morePorts = nullptr;
    QPushButton* m_addPort = nullptr;
    QPlainTextEdit* m_log = nullptr;
    ReadOnlyTextGuard* m_logGuard = nullptr;
    QLabel* m_busy = nullptr;
    QPushButton* m_test = nullptr;
    QPushButton* m_select = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace vexlor::desktop
