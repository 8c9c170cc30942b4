#pragma once

#include "base/Operator.h"
#include "base/Settings.h"
#include "desktop/journals/SendJournalWindow.h"
#include "desktop/mailing/MailingWindow.h"
#include "journals/ReceivedLogFilter.h"
#include "journals/SendLogFilter.h"
#include "lists/StopList.h"
#include "store/Database.h"

#include <QSettings>
#include <memory>
#include <optional>
#include <string>

namespace vexlor::desktop {

class AboutDialog;
class ListManagerDialog;
class ListPickerDialog;
class MainWindow;
class ArrivalNotification;
class ModemPortDialog;
class ReceptionController;

// The traffic log (gate_NN.log in the data directory) for as long as the program's windows exist: the
// mailings, the reception and the failed port opens of the whole run go into it, and what is queued at
// the end is written out before the writer stops.
class TrafficLogSession {
public:
    TrafficLogSession();
    ~TrafficLogSession();
    TrafficLogSession(const TrafficLogSession&) = delete;
    TrafficLogSession& operator=(const TrafficLogSession&) = delete;
};

// The program while it runs: its state (the settings, the store, the windows' memory), read and opened
// once before any window and lent to the windows; and its windows, created once in their fixed order
// (main window first) and wired together: the main window's list commands open the picker, the file
// chooser, the list management window, the about box and the manual; its mailing, journal, modem and
// reception commands open their windows and switch the reception.
class Desktop {
public:
    // `portOverride`: the port of a simulated modem for this session (the COMPort setting stays as it is).
    explicit Desktop(Operator& op, std::string portOverride = {});
    ~Desktop();

    AppSettings& Settings() { return m_settings; }
    Database& Store() { return m_store; }
    QSettings& WindowMemory() { return *m_windowMemory; }

    MainWindow& Main() { return *m_main; }
    ListPickerDialog& Picker() { return *m_picker; }
    ListManagerDialog& Lists() { return *m_lists; }
    AboutDialog& About() { return *m_about; }
    ModemPortDialog& ModemWindow() { return *m_modem; }

    ReceptionController& Reception() { return *m_reception; }

    // Writes the settings file now; a file that cannot be written is said, once a session.
    void SaveSettings();

private:
    std::string ModemPort() const;
    // What a mailing window gets from the program: its operator, settings, reception and journal.
    MailingWindowContext MailingContext();
    // The send journal's "Повторить неудачные": the mailing window for the list, as a resend.
    SendJournalWindow::ResendFailed ResendFailedHook();

    Operator& m_operator;
    std::string m_portOverride;
    bool m_settingsFailureShown = false;

    // The state outlives every window that is given it.
    AppSettings m_settings;
    // What the workers read of the stop list's reply settings; renewed at every save of the settings.
    std::shared_ptr<SharedReplySettings> m_replySettings = std::make_shared<SharedReplySettings>();
    Database m_store;
    std::unique_ptr<QSettings> m_windowMemory;
    // The journals' filters, kept from one opening to the next for the whole run of the program.
    SendLogFilter m_sendFilter;
    ReceivedLogFilter m_receivedFilter;
    // Before the windows and after them: the reception's switch-off at the end is logged too.
    TrafficLogSession m_trafficLog;

    std::unique_ptr<MainWindow> m_main;
    std::unique_ptr<ListPickerDialog> m_picker;
    std::unique_ptr<ListManagerDialog> m_lists;
    std::unique_ptr<AboutDialog> m_about;
    std::unique_ptr<ModemPortDialog> m_modem;
    std::unique_ptr<ArrivalNotification> m_arrivals;
    std::unique_ptr<ReceptionController> m_reception;
};

// The windows' own memory (their geometry), kept apart from the program's settings values.
std::unique_ptr<QSettings> OpenWindowMemory();

// Claims the lowest free instance slot; when all are taken, shows the instance-limit box (caption
// "Внимание", error icon) and gives nothing.
std::optional<int> ClaimSlotOrRefuse(Operator& op);

// Opens the database at start (see OpenStoreAtStart) and prepares the lists. What the start found is
// shown in one box before any window, and echoed on standard error for a start from a script: a damaged
// file set aside (caption "Внимание"), a database that can only be read (the program goes on for
// viewing), or why the database cannot be opened (caption "Ошибка"; nothing is given and the program
// ends). Gives whether the program can go on.
bool OpenStoreOrRefuse(Operator& op);

// The whole program: exception tracking, the application object, the slot, the windows, the event loop.
int RunDesktop(int argc, char** argv);

} // namespace vexlor::desktop
