#pragma once

#include "base/Operator.h"
#include "link/ModemAnswers.h"
#include "mailing/MailingRun.h"
#include "store/Database.h"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One list mailed through several modems at once: one MailingRun per port, each on a thread of its own
// with a database connection of its own, sharing the list through the claims of MailingClaims.h.
//
// How a window (or the command line) uses it:
//   JointMailing mailing(op, hooks);           // hooks.openDatabase gives each run its own connection
//   mailing.Start(setup, options);             // returns at once; the first port opens the list (or
//                                              // joins a mailing of another copy, by options.join), the
//                                              // others join once it has settled the list
//   mailing.Figures(), mailing.Totals()        // from any thread, whenever hooks.figuresChanged says so
//   mailing.RequestStop();                     // Stop: every modem ends after its send in flight
//   hooks.finished()                           // from the last run's thread once every run has ended;
//   mailing.Wait();                            // then Wait() joins at once (the command line just waits)
//   mailing.Results()                          // after Wait(): each run's outcome, error, numbers in doubt
// A modem that fails (its port, its preparation, the device gone, its IMEI lost, a refused database write)
// drops out with its message and the others go on; the last run to leave clears the list's lock.
// Questions and messages of all runs reach the operator one at a time, from the runs' threads (the
// desktop's QueuedOperator). The destructor stops and waits for every run: a window destroys the mailing
// after `finished`, or once its questions are answered without it (the program quitting).
namespace vexlor {

class ReceptionControl;

struct JointMailingSetup {
    std::int64_t listId = 0;
    std::string listName;
    std::string messageTemplate;
    std::vector<std::string> ports; // the first one opens the mailing (and gets the reception's port)
    // A resend to the failed numbers of this mailing of the list (see MailingSetup): the first modem
    // makes the list ready, the others take numbers as in any joint mailing.
    std::string resendFailedOf = {};
};

enum class ModemRunState {
    Waiting,   // not started yet: waits for the first modem to settle the list
    Preparing, // port and modem preparation
    Sending,
    WaitingForReports,
    Finished,   // sent everything it could take
    Stopped,    // ended by Stop
    DroppedOut, // failed; its message says why
    NotStarted, // the mailing did not open (refused, declined, the first modem failed before)
};

// "Ожидание", "Подготовка", "Рассылка", "Ожидание отчетов", "Закончил", "Остановлен", "Выбыл",
// "Не запущен".
const char* ModemRunStateText(ModemRunState state);

// One row of the mailing window: what one modem does.
struct ModemFigures {
    std::string port;
    std::string imei;
    SignalIndicator signal;
    bool hasSignal = false;
    int sent = 0;
    int errors = 0; // refused by the modem
    int inDoubt = 0;
    int stopListed = 0;        // skipped for the stop list
    int reports = 0;           // delivery reports received for this modem's messages
    std::string currentNumber; // the number being sent, empty between numbers
    ModemRunState state = ModemRunState::Waiting;
    std::string message; // the last message the run showed (why it dropped out)
};

// The line below the rows: the whole list.
struct JointTotals {
    int total = 0;      // numbers in the list
    int processed = 0;  // handled, earlier runs included
    int sent = 0;       // sent completely, earlier runs included
    int errors = 0;     // refused in this mailing
    int inDoubt = 0;    // unknown result, earlier runs included
    int modems = 0;     // modems still at work
    int stopListed = 0; // skipped for the stop list, earlier runs included
};

// What became of one run, after Wait().
struct JointRunResult {
    std::string port;
    std::string imei;
    MailingOutcome outcome = MailingOutcome::Refused;
    bool started = false;     // the run was started at all
    std::exception_ptr error; // a database error that ended it, or nullptr
    bool deviceLost = false;
    bool stopped = false;
    bool waitedForReports = false;
    TDateTime startTime = 0; // the joint mailing's start time
    RunCounts counts;
    std::vector<std::string> inDoubt;
    std::vector<std::string> resent;
};

class JointMailing {
public:
    struct Hooks {
        // A database connection for a run, opened on its thread.
        std::function<Database()> openDatabase;
        // The environment of the run on the given port (its traffic log, its profile).
        std::function<MailingEnvironment(std::size_t index, const std::string& port)> environment;
        // New figures of a run (any run's thread).
        std::function<void()> figuresChanged;
        // Every run has ended (the last run's thread); Wait() then returns at once.
        std::function<void()> finished;
        // The reception, handed to the first port's run only.
        ReceptionControl* reception = nullptr;
        // An observer of the first port's run too (the single-modem window's figures), or nullptr.
        MailingObserver* firstObserver = nullptr;
        // A whole message stored by the run on the given port, and a delivery report it applied to the
        // record with this ID: on that run's thread, `db` its own connection; any number of runs at once.
        std::function<void(std::size_t index, const ReceivedLogRow& record)> arrivalStored;
        std::function<void(std::size_t index, Database& db, std::int64_t recordId)> reportApplied;
    };

    JointMailing(Operator& op, Hooks hooks);
    // Stops and waits for every run.
    ~JointMailing();
    JointMailing(const JointMailing&) = delete;
    JointMailing& operator=(const JointMailing&) = delete;

    // One run per port; returns at once. Called once.
    void Start(const JointMailingSetup& setup, const MailingOptions& options);
    // Stop for every modem; any thread.
    void RequestStop();
    bool StopRequested() const;
    // Waits for every run to end (their end steps done).
    void Wait();
    bool Running() const;
    // The first run has settled the list and the modems share it (false while it asks, or when it
    // declined or was refused).
    bool Opened() const;

    std::vector<ModemFigures> Figures() const;
    JointTotals Totals() const;
    // After Wait().
    const std::vector<JointRunResult>& Results() const { return m_results; }
    // The first error of a run, or nullptr (after Wait()).
    std::exception_ptr FirstError() const;

private:
    class RunObserver;
    class RunOperator;
    struct Seat;

    void RunSeat(std::size_t index);
    void Opened(bool opened);
    void Changed();

    Operator& m_operator;
    Hooks m_hooks;
    JointMailingSetup m_setup;
    MailingOptions m_options;

    mutable std::mutex m_mutex;
    std::condition_variable m_openedChanged;
    std::mutex m_askMutex; // one question or message at a time
    enum class Opening { Pending, Open, Failed } m_opening = Opening::Pending;
    bool m_stop = false;
    int m_running = 0;
    // The list's figures when the first run had settled it.
    MailingStatistics m_base;
    std::vector<std::unique_ptr<Seat>> m_seats;
    std::vector<std::thread> m_threads;
    std::vector<JointRunResult> m_results;
};

} // namespace vexlor
