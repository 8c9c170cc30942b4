#include "desktop/modem/ModemPortDialog.h"

#include "desktop/app/QtText.h"
#include "desktop/app/UiThread.h"
#include "desktop/app/Widgets.h"
#include "desktop/modem/SerialPorts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QtMath>

namespace vexlor::desktop {
namespace {

constexpr const char* kCaption = "Выбрать GSM-шлюз";
// "СОМ" written with Cyrillic letters, as the window has always shown it.
constexpr const char* kPortLabel = "\u0421\u041e\u041c-порт:";
constexpr const char* kLogLabel = "Лог \u0410\u0422-команд:";

} // namespace

ModemPortDialog::ModemPortDialog(Operator& op, QWidget* parent, std::filesystem::path ttyRoot,
                                 ChannelProfile profile)
    : QDialog(parent), m_operator(op, this), m_ttyRoot(std::move(ttyRoot)), m_profile(profile) {
    setWindowTitle(kCaption);
    Named(this, "formGSM", kCaption);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* grid = new QGridLayout(this);
    auto* portLabel = Named(new QLabel(kPortLabel, this), "lblCOM");
    grid->addWidget(portLabel, 0, 0);
    m_port = Named(new QComboBox(this), "cbCOM", kPortLabel);
    m_port->setEditable(true);
    m_port->setInsertPolicy(QComboBox::NoInsert);
    m_port->setMinimumWidth(220);
    portLabel->setBuddy(m_port);
    grid->addWidget(m_port, 1, 0);
    m_test = Named(new QPushButton("Тест \nсоединения", this), "btnTest", "Тест соединения");
    m_test->setAutoDefault(false);
    grid->addWidget(m_test, 0, 1, 2, 1);

    grid->addWidget(Named(new QLabel(kLogLabel, this), "lblLog"), 2, 0, 1, 2);
    m_log = Named(new QPlainTextEdit(this), "memoLog", kLogLabel);
    m_log->setReadOnly(true);
    m_logGuard = new ReadOnlyTextGuard(m_log);
    // Seven lines of the exchange: 140 pixels with the usual font, more with a larger one.
    const int frame = 2 * (m_log->frameWidth() + qCeil(m_log->document()->documentMargin()));
    m_log->setFixedHeight(std::max(140, 7 * m_log->fontMetrics().lineSpacing() + frame));
    grid->addWidget(m_log, 3, 0, 1, 2);
    m_busy = Named(new QLabel("Идет проверка соединения...", this), "lblBusy", "Идет проверка соединения...");
    m_busy->setVisible(false);
    grid->addWidget(m_busy, 4, 0, 1, 2);

    // "Выбрать" rather than OK: a row of its own.
    auto* buttons = new QHBoxLayout;
    m_select = Named(new QPushButton("Выбрать", this), "btnSelect", "Выбрать");
    m_cancel = Named(new QPushButton("Отмена", this), "btnCancel", "Отмена");
    buttons->addStretch(1);
    buttons->addWidget(m_select);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, 5, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_test, &QPushButton::clicked, this, &ModemPortDialog::RunTest);
    connect(m_select, &QPushButton::clicked, this, [this] {
        m_chosen = true;
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_chosen = false;
        QDialog::reject();
    });
}

ModemPortDialog::~ModemPortDialog() {
    // As with a mailing: a test still going means that the application quits under the window.
    if (m_testing)
        StopAnswering();
    if (m_thread.joinable())
        m_thread.join();
}

QString ModemPortDialog::PortText() const {
    return m_port->currentText();
}

void ModemPortDialog::Prepare(const std::string& currentPort) {
    m_chosen = false;
    m_logGuard->Change([this] { m_log->clear(); });
    // With no port set the field keeps what was typed last (empty at first use): the system's first
    // port is seldom the modem's, and a test against it only waits for the time-out.
    const QString typed = m_port->currentText();
    const std::vector<std::string> ports = ListSerialPorts(m_ttyRoot);
    m_port->clear();
    for (const std::string& port : ports)
        m_port->addItem(ToQt(port));
    m_port->setEditText(currentPort.empty() ? typed : ToQt(currentPort));
}

bool ModemPortDialog::Choose(std::string& port) {
    Prepare(port);
    exec();
    if (!Chosen())
        return false;
    port = ToUtf8(PortText()); // as typed: not trimmed, not checked
    return true;
}

bool ModemPortDialog::ChoosePort(QWidget* parent, Operator& op, std::string& port,
                                 const std::filesystem::path& ttyRoot) {
    ModemPortDialog window(op, parent, ttyRoot);
    return window.Choose(port);
}

void ModemPortDialog::SetTesting(bool testing) {
    m_testing = testing;
    m_test->setEnabled(!testing);
    m_select->setEnabled(!testing);
    m_cancel->setEnabled(!testing);
    m_port->setEnabled(!testing);
    m_busy->setVisible(testing);
    if (testing)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

void ModemPortDialog::RunTest() {
    if (m_testing)
        return;
    if (m_thread.joinable())
        m_thread.join();
    m_logGuard->Change([this] { m_log->clear(); });
    SetTesting(true);
    const std::string port = ToUtf8(PortText());
    m_thread = std::thread([this, port] {
        const auto logBox = [this](const std::string& line) {
            const QString text = ToQt(line);
            QueueOn(this,
                    [this, text] { m_logGuard->Change([this, &text] { m_log->appendPlainText(text); }); });
        };
        const ConnectionTestResult result = RunConnectionTest(port, m_operator, logBox, m_profile);
        const bool passed = result.passed;
        QueueOn(this, [this, passed] {
            SetTesting(false);
            emit testFinished(passed);
        });
    });
}

void ModemPortDialog::reject() {
    // Esc during a test: the port is still open; the window closes only once the test has ended.
    if (m_testing)
        return;
    m_chosen = false;
    QDialog::reject();
}

void ModemPortDialog::closeEvent(QCloseEvent* event) {
    if (m_testing) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace vexlor::desktop
