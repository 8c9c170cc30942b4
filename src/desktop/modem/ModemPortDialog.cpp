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
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>
#include <QtMath>
#include <algorithm>

namespace vexlor::desktop {
namespace {

constexpr const char* kCaption = "Выбрать GSM-шлюз";
// "СОМ" written with Cyrillic letters, as the window has always shown it.
constexpr const char* kPortLabel = "\u0421\u041e\u041c-порт:";
constexpr const char* kLogLabel = "Лог \u0410\u0422-команд:";
constexpr const char* kMorePortsLabel = "Еще модемы для рассылки:";
// Rows of the further ports' list shown without scrolling.
constexpr int kMorePortsRows = 4;

// One row of the list: the text's line or the check box, whichever is taller, and a little air.
int PortRowHeight(const QListWidget* list) {
    const int indicator = list->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, list);
    return std::max(list->fontMetrics().height(), indicator) + 4;
}

QListWidgetItem* AddPortItem(QListWidget* list, const QString& port, bool ticked) {
    auto* item = new QListWidgetItem(port, list);
    item->setSizeHint(QSize(0, PortRowHeight(list)));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    return item;
}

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

    // The further modems of a mailing: the system's ports and any other name added, each ticked or not.
    auto* moreLabel = Named(new QLabel(kMorePortsLabel, this), "lblMorePorts");
    grid->addWidget(moreLabel, 2, 0, 1, 2);
    m_morePorts = Named(new QListWidget(this), "lstMorePorts", kMorePortsLabel);
    m_morePorts->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked);
    m_morePorts->setFixedHeight(kMorePortsRows * PortRowHeight(m_morePorts) + 2 * m_morePorts->frameWidth());
    moreLabel->setBuddy(m_morePorts);
    grid->addWidget(m_morePorts, 3, 0);
    m_addPort = Named(new QPushButton("Добавить порт", this), "btnAddPort", "Добавить порт");
    m_addPort->setAutoDefault(false);
    grid->addWidget(m_addPort, 3, 1, Qt::AlignTop);

    grid->addWidget(Named(new QLabel(kLogLabel, this), "lblLog"), 4, 0, 1, 2);
    m_log = Named(new QPlainTextEdit(this), "memoLog", kLogLabel);
    m_log->setReadOnly(true);
    m_logGuard = new ReadOnlyTextGuard(m_log);
    // Seven lines of the exchange: 140 pixels with the usual font, more with a larger one.
    const int frame = 2 * (m_log->frameWidth() + qCeil(m_log->document()->documentMargin()));
    m_log->setFixedHeight(std::max(140, 7 * m_log->fontMetrics().lineSpacing() + frame));
    grid->addWidget(m_log, 5, 0, 1, 2);
    m_busy = Named(new QLabel("Идет проверка соединения...", this), "lblBusy", "Идет проверка соединения...");
    m_busy->setVisible(false);
    grid->addWidget(m_busy, 6, 0, 1, 2);

    // "Выбрать" rather than OK: a row of its own.
    auto* buttons = new QHBoxLayout;
    m_select = Named(new QPushButton("Выбрать", this), "btnSelect", "Выбрать");
    m_cancel = Named(new QPushButton("Отмена", this), "btnCancel", "Отмена");
    buttons->addStretch(1);
    buttons->addWidget(m_select);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, 7, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_test, &QPushButton::clicked, this, &ModemPortDialog::RunTest);
    connect(m_addPort, &QPushButton::clicked, this, &ModemPortDialog::AddPort);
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

void ModemPortDialog::Prepare(const std::string& currentPort, const std::vector<std::string>& morePorts) {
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

    m_morePorts->clear();
    const auto ticked = [&](const std::string& port) {
        return std::ranges::find(morePorts, port) != morePorts.end();
    };
    for (const std::string& port : ports)
        AddPortItem(m_morePorts, ToQt(port), ticked(port));
    for (const std::string& port : morePorts)
        if (std::ranges::find(ports, port) == ports.end())
            AddPortItem(m_morePorts, ToQt(port), true);
}

std::vector<std::string> ModemPortDialog::MorePorts() const {
    const std::string first = ToUtf8(PortText());
    std::vector<std::string> ports;
    for (int row = 0; row < m_morePorts->count(); ++row) {
        const QListWidgetItem* item = m_morePorts->item(row);
        const std::string port = ToUtf8(item->text().trimmed());
        if (item->checkState() != Qt::Checked || port.empty() || port == first ||
            std::ranges::find(ports, port) != ports.end())
            continue;
        ports.push_back(port);
    }
    return ports;
}

void ModemPortDialog::AddPort() {
    // A port the system does not list (a modem pool's own device names, a simulator's pseudo-terminal):
    // a new ticked row, its name typed in place.
    QListWidgetItem* item = AddPortItem(m_morePorts, QString(), true);
    m_morePorts->setCurrentItem(item);
    m_morePorts->setFocus();
    m_morePorts->editItem(item);
}

bool ModemPortDialog::Choose(std::string& port, std::vector<std::string>& morePorts) {
    Prepare(port, morePorts);
    exec();
    if (!Chosen())
        return false;
    port = ToUtf8(PortText()); // as typed: not trimmed, not checked
    morePorts = MorePorts();
    return true;
}

bool ModemPortDialog::Choose(std::string& port) {
    Prepare(port);
    exec();
    if (!Chosen())
        return false;
    port = ToUtf8(PortText());
    return true;
}

bool ModemPortDialog::ChoosePort(QWidget* parent, Operator& op, std::string& port,
                                 std::vector<std::string>& morePorts, const std::filesystem::path& ttyRoot) {
    ModemPortDialog window(op, parent, ttyRoot);
    return window.Choose(port, morePorts);
}

void ModemPortDialog::SetTesting(bool testing) {
    m_testing = testing;
    m_test->setEnabled(!testing);
    m_select->setEnabled(!testing);
    m_cancel->setEnabled(!testing);
    m_port->setEnabled(!testing);
    m_morePorts->setEnabled(!testing);
    m_addPort->setEnabled(!testing);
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
