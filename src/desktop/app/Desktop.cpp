/*
 * Runs the desktop program from its command line to its exit status. RunDesktop deals with the
 * options, then makes the application object, claims an instance slot, checks the store and only
 * then builds Desktop and enters the event loop; a refusal at either check ends the run with
 * status 1. Desktop owns the settings, the store connection and the windows, and ties them
 * together through callbacks set on the main window. The windows work on one shared settings
 * object, and SaveSettings both writes it to disk and hands the stop-list reply settings to the
 * worker threads.
 */
#include "desktop/app/Desktop.h"

#include "base/ExceptionLog.h"
#include "base/InstanceSlots.h"
#include "base/TrafficLog.h"
#include "base/Version.h"
#include "desktop/about/AboutDialog.h"
#include "desktop/app/Application.h"
#include "desktop/app/DesktopOperator.h"
#include "desktop/app/PlatformChoice.h"
#include "desktop/journals/MailingSummaryWindow.h"
#include "desktop/journals/ReceivedJournalWindow.h"
#include "desktop/journals/SendJournalWindow.h"
#include "desktop/lists/ListManagerDialog.h"
#include "desktop/lists/ListPickerDialog.h"
#include "desktop/lists/StopListWindow.h"
#include "desktop/mailing/MailingWindow.h"
#include "desktop/mailing/OneOffSendDialog.h"
#include "desktop/main/ListFileDialog.h"
#include "desktop/main/MainWindow.h"
#include "desktop/modem/ModemPortDialog.h"
#include "desktop/reception/ArrivalNotification.h"
#include "desktop/reception/NotificationSettingsDialog.h"
#include "desktop/reception/ReceptionController.h"
#include "desktop/store/DatabaseDialog.h"
#include "link/SimulatedModem.h"
#include "lists/ListStorage.h"
#include "lists/StoreInUse.h"
#include "settings/SettingsStore.h"
#include "store/StoreLocation.h"

#include <QDesktopServices>
#include <QSettings>
#include <QUrl>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace vexlor::desktop {

// RunDesktop claims the slot before it builds Desktop, so the instance number is already settled
// when this member is constructed.
TrafficLogSession::TrafficLogSession() {
    // A window test makes the windows without claiming a slot; its log is that of the first copy.
    StartLogs(InstanceNumber() < 0 ? 0 : InstanceNumber());
}

TrafficLogSession::~TrafficLogSession() {
    FlushLogs();
    StopLogs();
}

// Members are initialised in the order the header declares them, not in the order written here, so
// moving a declaration there can break the start. The callbacks set below capture `this` and run
// long after the constructor, so the object must stay at its address while its windows live.
Desktop::Desktop(Operator& op, std::string portOverride)
    : m_operator(op), m_portOverride(std::move(portOverride)),
      // Settings first: everything else may use them. The store has been checked, made and upgraded by
      // the start (OpenStoreOrRefuse).
      m_settings(ReadSettings()), m_store(OpenStore()), m_windowMemory(OpenWindowMemory()) {
    m_main = std::make_unique<MainWindow>(op, m_settings, m_store, *m_windowMemory);
    m_picker = std::make_unique<ListPickerDialog>(op, m_main.get());
    m_lists = std::make_unique<ListManagerDialog>(m_store, op, m_main.get());
    m_about = std::make_unique<AboutDialog>(m_main.get());
    m_modem = std::make_unique<ModemPortDialog>(op, m_main.get());
    // The dialogs are children of the main window (centred on it, closed with it); the unique_ptrs
    // release them before the main window goes.
    MainWindow::Hooks& hooks = m_main->hooks;
    hooks.picker = [this](PickerMode mode, const std::vector<std::string>& names,
                          const std::string& current) { return m_picker->Pick(mode, names, current); };
    hooks.chooseFile = [this](bool save) { return ChooseListFile(m_main.get(), *m_windowMemory, save); };
    hooks.manageLists = [this](const std::string& currentName) { return m_lists->Run(currentName); };
    hooks.showAbout = [this] { m_about->exec(); };
    hooks.openDocument = [](const QString& file) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    };

    m_arrivals = std::make_unique<ArrivalNotification>(m_settings.Notify, m_main.get());
    m_arrivals->cannotStart = [this](const std::string& text) {
        m_operator.ShowMessage(text, "Ошибка", MessageIcon::Error);
    };
    ReceptionController::Options reception;
    // A callback rather than a string: a port chosen later in the modem window is what the next
    // call gives.
    reception.portName = [this] { return ModemPort(); };
    // Filled before the controller exists, so that its first reader gets the loaded settings and
    // not the defaults.
    m_replySettings->Set(StopListReplySettingsFrom(m_settings));
    // Captures the shared pointer, not `this`: a worker reads the shared copy without touching
    // m_settings, which the interface thread edits, and the copy lives as long as the callback
    // does.
    reception.setup.stopListReplies = [replies = m_replySettings] { return replies->Get(); };
    m_reception = std::make_unique<ReceptionController>(op, *m_arrivals, reception);
    // The main window is the context object, so Qt drops the connection when that window is
    // destroyed. The handler asks the controller for its present state.
    QObject::connect(m_reception.get(), &ReceptionController::stateChanged, m_main.get(),
                     [this] { m_main->SetReceptionActive(m_reception->IsReceptionActive()); });

    // The port is taken once, when the window opens, unlike the one-off send below, which gets a
    // callback and can ask again.
    hooks.showMailing = [this](const MailingRequest& request) {
        MailingWindow::ShowMailing(m_main.get(), MailingContext(),
                                   MailingSetup{ModemPort(), request.listId, request.listName, request.text});
        // The pause and the report settings of the window.
        SaveSettings();
    };
    hooks.showOneOffSend = [this] {
        OneOffSendContext context;
        context.op = &m_operator;
        context.settings = &m_settings;
        context.port = [this] { return ModemPort(); };
        context.reception = m_reception.get();
        context.arrivals = m_arrivals.get();
        OneOffSendDialog::ShowOneOffSend(m_main.get(), context);
    };
    // After a journal: the CSV encoding chosen in its save dialog.
    hooks.showSendLog = [this] {
        SendJournalWindow::ShowLog(m_main.get(), m_operator, m_settings, *m_windowMemory, m_sendFilter,
                                   std::vector<std::string>{std::string()}, 0, ResendFailedHook());
        SaveSettings();
    };
    hooks.showReceivedLog = [this] {
        ReceivedJournalWindow::ShowLog(m_main.get(), m_operator, m_settings, *m_windowMemory,
                                       m_receivedFilter);
        SaveSettings();
    };
    hooks.showModemWindow = [this] {
        if (m_portOverride.empty()) {
            // The dialog is given the settings' own fields; they are clamped and saved only when
            // it reports a choice.
            if (m_modem->Choose(m_settings.COMPort, m_settings.MoreCOMPorts)) {
                ClampSettings(m_settings);
                SaveSettings();
            }
            return;
        }
        // The simulated modem's port is the one of this session and shown as such; its pseudo-terminal
        // goes with the session, so only another port chosen here becomes the setting.
        std::string port = m_portOverride;
        // Works on copies, so leaving the dialog without a choice changes nothing. With an
        // override of "/dev/pts/3", confirming that port saves only the further ports; choosing
        // "/dev/ttyUSB0" also stores it as COMPort, yet ModemPort() goes on giving "/dev/pts/3"
        // until the program is started again.
        std::vector<std::string> morePorts = m_settings.MoreCOMPorts;
        if (!m_modem->Choose(port, morePorts))
            return;
        if (port != m_portOverride)
            m_settings.COMPort = port;
        m_settings.MoreCOMPorts = morePorts;
        ClampSettings(m_settings);
        SaveSettings();
    };
    hooks.showNotifySettings = [this] {
        if (NotificationSettingsDialog::Edit(m_main.get(), m_settings.Notify))
            SaveSettings();
    };
    hooks.showDatabaseSettings = [this] {
        if (DatabaseDialog::Edit(m_main.get(), m_settings.Database)) {
            SaveSettings();
            // m_store was opened in the constructor and is not reopened here, so the present
            // windows keep working on the old database.
            m_operator.ShowMessage("Новая база данных будет использоваться после перезапуска программы.",
                                   kCaptionInformation, MessageIcon::Information);
        }
    };
    hooks.showStopList = [this] {
        StopListWindow::ShowStopList(m_main.get(), m_operator, m_store, *m_windowMemory);
    };
    hooks.settingsChanged = [this] { SaveSettings(); };
    hooks.startReception = [this] { m_reception->SwitchOn(); };
    hooks.stopReception = [this] { m_reception->SwitchOff(); };
    hooks.shutdownReception = [this] { m_reception->Shutdown(); };
}

// Made anew for each mailing window, so the further ports match the settings of that moment. The
// port in use is left out of them: with COMPort "A" and further ports "A" and "B", only "B" is
// passed on.
MailingWindowContext Desktop::MailingContext() {
    MailingWindowContext context;
    context.op = &m_operator;
    context.settings = &m_settings;
    context.reception = m_reception.get();
    context.arrivals = m_arrivals.get();
    context.environment.stopListReplies = [replies = m_replySettings] { return replies->Get(); };
    // The simulated modem of a session may stand in for a port that is also among the further ones.
    for (const std::string& port : m_settings.MoreCOMPorts)
        if (port != ModemPort())
            context.morePorts.push_back(port);
    context.openJournal = [this](const std::vector<std::string>& imeis, TDateTime startTime) {
        // Shares m_sendFilter with the journal opened from the main window, but is given no resend
        // hook.
        SendJournalWindow::ShowLog(m_main.get(), m_operator, m_settings, *m_windowMemory, m_sendFilter, imeis,
                                   startTime);
    };
    context.openSummary = [this](const std::string& listName, const std::string& startTime) {
        MailingSummaryWindow::ShowSummary(m_main.get(), m_operator, *m_windowMemory,
                                          m_settings.JournalCsvEncoding, listName, startTime);
    };
    return context;
}

SendJournalWindow::ResendFailed Desktop::ResendFailedHook() {
    return [this](QWidget* parent, const std::string& listName, const std::string& startTime) {
        // The journal knows the list by name only, so its ID and present text are looked up at the
        // moment of the resend. A list deleted or renamed since then is not found, and the user is
        // told so.
        const std::vector<TListName> catalogue = ReadListNames(m_store);
        const TListName* list = FindListName(catalogue, listName);
        if (list == nullptr) {
            m_operator.ShowMessage("Список \"" + listName + "\" не найден.", kCaptionWarning,
                                   MessageIcon::Warning);
            return;
        }
        MailingSetup setup{ModemPort(), list->ID, list->Name, list->TextSMS};
        // The start time tells the mailing window which earlier run's failures to send again.
        setup.resendFailedOf = startTime;
        MailingWindow::ShowMailing(parent, MailingContext(), setup);
        SaveSettings();
    };
}

void Desktop::SaveSettings() {
    // Comes before the write, so the workers follow the new values even when the file cannot be
    // written.
    m_replySettings->Set(StopListReplySettingsFrom(m_settings));
    // The write is tried on every call; the flag silences only the repeated warning. Two failed
    // saves in a row give one box.
    if (WriteSettings(m_settings) || m_settingsFailureShown)
        return;
    // Set before the box is shown: the box is modal and runs its own event loop, and a save that
    // fails meanwhile must not open a second one.
    m_settingsFailureShown = true;
    m_operator.ShowMessage("Не удалось сохранить настройки в файл " + SettingsFileName() +
                               ". Изменения действуют до выхода из программы.",
                           kCaptionWarning, MessageIcon::Warning);
}

// An empty override means that no simulated modem is in use; otherwise the override wins for the
// whole session, whatever the settings say.
std::string Desktop::ModemPort() const {
    return m_portOverride.empty() ? m_settings.COMPort : m_portOverride;
}

// The reverse of the order of creation. The reception uses the arrival notification, so it goes
// first. The main window goes last: as the Qt parent it would delete its remaining children
// itself, and their unique_ptrs would then delete them a second time.
Desktop::~Desktop() {
    m_reception.reset();
    m_arrivals.reset();
    m_modem.reset();
    m_about.reset();
    m_lists.reset();
    m_picker.reset();
    m_main.reset();
}

std::unique_ptr<QSettings> OpenWindowMemory() {
    // Both names are given explicitly, so the file does not depend on the application name set in
    // RunDesktop.
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "SMS Vexlor",
                                       "SMS Vexlor windows");
}

// Callers must test the optional, not the number in it: slot 0 is a success. A claim that times
// out is refused with its own text instead of the instance-limit one.
std::optional<int> ClaimSlotOrRefuse(Operator& op) {
    std::string refusal = InstanceLimitMessage();
    try {
        if (auto slot = ClaimInstanceNumber())
            return slot;
    } catch (const ClaimWaitTimeout& timeout) {
        refusal = timeout.what();
    }
    // Also said on the terminal, for a start from a script.
    std::fprintf(stderr, "%s\n", refusal.c_str());
    op.ShowMessage(refusal, kCaptionWarning, MessageIcon::Error);
    return std::nullopt;
}

bool OpenStoreOrRefuse(Operator& op) {
    // This connection lasts only for the check and goes when the function returns; Desktop opens
    // its own with OpenStore.
    const StoreAtStart store = OpenStoreInUseAtStart(true);
    if (!store.notice.empty()) {
        std::fprintf(stderr, "%s\n", store.notice.c_str());
        if (store.db)
            op.ShowMessage(store.notice, kCaptionWarning, MessageIcon::Warning);
        else
            op.ShowMessage(store.notice, kCaptionError, MessageIcon::Error);
    }
    return store.db.has_value();
}

namespace {

constexpr const char* kDesktopHelpText =
    "SMS Vexlor: СМС-рассылки и прием СМС через GSM-модем\n"
    "Использование: smsvexlor [ПАРАМЕТРЫ]\n"
    "\n"
    "Параметры:\n"
    "  -h, --help           показать эту справку и выйти\n"
    "  --version            показать версию программы и выйти\n"
    "  --simulated-modem    запустить модем-имитатор на псевдотерминале и работать с ним\n"
    "\n"
    "Каталог данных задает переменная SMSVEXLOR_DATA_DIR.\n"
    "Команды без окон: smsvexlor-cli --help.\n";

bool HasOption(int argc, char** argv, const char* option) {
    // Starts at 1 to pass over the program's name. Only an exact match counts, and arguments that
    // match no option are ignored.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], option) == 0)
            return true;
    return false;
}

} // namespace

int RunDesktop(int argc, char** argv) {
    // Both are answered before the application object, which needs a display.
    if (HasOption(argc, argv, "--help") || HasOption(argc, argv, "-h")) {
        std::cout << kDesktopHelpText;
        return 0;
    }
    if (HasOption(argc, argv, "--version")) {
        const ProgramVersion v = GetAppVersion();
        std::cout << "smsvexlor " << v.major << '.' << v.minor << '.' << v.release << '.' << v.build
                  << " (build " << BuildRevision << ")\n";
        return 0;
    }
    // Trying the program without hardware: the bundled simulator on a pseudo-terminal for this session.
    std::unique_ptr<SimulatedModem> simulator;
    if (HasOption(argc, argv, "--simulated-modem")) {
        try {
            // The simulator is declared outside the block below, so it outlives the application
            // object and every window using its port.
            simulator = SimulatedModem::Start();
        } catch (const std::exception& error) {
            std::cerr << error.what() << '\n';
            return 1;
        }
        std::cout << "Модем-имитатор: " << simulator->Port()
                  << "; входящее СМС: echo \"+79161234567 Текст\" > " << simulator->ControlPath()
                  << std::endl;
    }
    ChoosePlatformForPopups();
    SetExceptionTracking(true);
    int status = 0;
    {
        Application app(argc, argv);
        Application::setApplicationName(kApplicationTitle);
        DesktopOperator op;
        // Must precede the opening of the store, which would otherwise not follow the database
        // chosen in the settings.
        UseDatabaseSetting(ReadSettings().Database);
        // The slot comes first: when it is refused, the store is not opened at all.
        if (!ClaimSlotOrRefuse(op) || !OpenStoreOrRefuse(op)) {
            status = 1;
        } else {
            try {
                Desktop desktop(op, simulator ? simulator->Port() : std::string());
                // Until here the boxes have no parent window. The operator outlives Desktop, but
                // it holds the window through a QPointer, which becomes null when the window is
                // destroyed.
                op.SetParent(&desktop.Main());
                desktop.Main().show();
                status = Application::exec();
            } catch (...) {
                // A failure while the windows are made ends the program with its box, not an abort.
                Application::ReportCurrentException();
                status = 1;
            }
        }
    }
    SetExceptionTracking(false);
    return status;
}

} // namespace vexlor::desktop
