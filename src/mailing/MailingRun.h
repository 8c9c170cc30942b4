#pragma once

#include "base/Operator.h"
#include "base/Settings.h"
#include "journals/ReceivedStore.h"
#include "journals/ReceivedStoreIntake.h"
#include "journals/SendJournal.h"
#include "journals/StopListReplies.h"
#include "link/ModemChannel.h"
#include "link/ResultLines.h"
#include "mailing/DatabaseErrorLine.h"
#include "mailing/MailingClaims.h"
#include "mailing/MailingListQueries.h"
#include "mailing/MailingObserver.h"
#include "mailing/ReceptionControl.h"
#include "mailing/ResendFailed.h"
#include "mailing/SendingGate.h"
#include "mailing/TemplateExpansion.h"
#include "pdu/SubmitBuilder.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexlor {

// What the mailing window is opened with.
struct MailingSetup {
    std::string portName;
    std::int64_t listId = 0;
    std::string listName;
    std::string messageTemplate;
    // A run that sends again to the numbers that did not get the message in the list's mailing of this
    // start time (as the journal keeps it); empty: an ordinary run.
    std::string resendFailedOf = {};
};

// What a run does with the numbers an earlier run left marked as being sent (their result is unknown).
enum class UnknownSends {
    Ask,    // the operator is asked (default No: record them)
    Record, // recorded with an unknown result and counted processed, without a question
    Resend, // sent again
};

// What a run does when its list is being mailed already through other modems.
enum class JoinRunning {
    Refuse, // the lock refusal
    Ask,    // the operator is asked (default No: the lock refusal)
    Join,   // the run joins the mailing with its own modem
    // The run joins a mailing this process has seen opened (a joint mailing's further modems): it asks
    // none of the start's questions, even when the mailing has ended meanwhile and the list is free.
    JoinOpened,
};

// The three settings of the mailing window, and the choices about sends in doubt and joint mailings.
struct MailingOptions {
    int pauseSeconds = 1;      // "SMSDelay"
    bool reportRequire = true; // "ReportRequire"
    int reportWaitMinutes = 5; // "ReportWaitForMins"
    UnknownSends unknownSends = UnknownSends::Ask;
    // The quiet hours, the daily limit of the modem and the scheduled start.
    SendingRules sending = {};
    JoinRunning join = JoinRunning::Refuse;
    // "Отправлять номеру всегда с одного модема": in a joint mailing a number goes through the modem its
    // number picks among the mailing's modems (see ModemForNumber), the next one when that one dropped out.
    bool sameModemPerNumber = false;
};

MailingOptions MailingOptionsFrom(const AppSettings& settings);

// What the run uses of its surroundings; tests shorten the profile's waits.
struct MailingEnvironment {
    ChannelProfile profile = MailingProfile();
    // The clock, the traffic log and the window-message pump of the owner.
    ChannelHooks hooks;
    ReferenceSource reference = &RandomReference;
    std::function<int()> localTimeZone = &LocalTimeZoneQuarters;
    // The stop list, which a resend of the failed numbers leaves out; null: none.
    StopListCheck stopListed;
    // Asked when the modem has reached its daily limit: true makes the run drop out for the day instead of
    // waiting for midnight. Null: it drops out while other runs of the list's mailing go on, and the last
    // one waits.
    std::function<bool()> dropOutAtDailyLimit;
    // The stop list's reply settings for the messages that arrive during the run; none: not looked at.
    StopListReplies::Settings stopListReplies;
    // Whether a run of the list's mailing still runs (its copy of the program is there).
    RunLiveness runAlive = &IsRunAlive;
    // Whether a run of the list's mailing is alive only for the server's restart grace; null: never.
    RunLiveness runAwaited = &IsRunAwaitedAfterRestart;
    // Told once, on the run's thread: the run has settled the list (the questions of the start are
    // answered) and other modems may take numbers (true), or it ended before (false). A joint mailing
    // starts its further modems on it.
    std::function<void(bool opened)> opened;
};

// What one run did with its own modem.
struct RunCounts {
    int sent = 0;       // numbers sent completely
    int failed = 0;     // numbers the modem refused (offered again by the next mailing)
    int inDoubt = 0;    // numbers whose answer did not come
    int stopListed = 0; // numbers skipped for the stop list
};

enum class MailingOutcome {
    Refused,           // the list is being mailed already (and the run did not join); nothing changed
    Declined,          // PrepareDB said no
    PortFailed,        // the port did not open
    PreparationFailed, // the modem preparation failed
    Finished,          // the sending stage ran to the end steps (a stopped run included)
};

// One mailing run over a stored list: sends the template to every unprocessed number through the modem,
// records every part in the send journal, matches delivery reports, stores incoming messages and keeps
// the list's Active flag set while it runs. Synchronous: the command line runs it in the foreground, the
// desktop on a worker thread with a database connection of its own. Only RequestStop may be called from
// another thread.
class MailingRun {
public:
    MailingRun(Database& db, Operator& op, MailingObserver& observer, ReceptionControl* reception,
               MailingEnvironment environment = {});

    // The Start button. A database error is logged as a program line, the end steps run, and the error
    // goes on to the caller.
    MailingOutcome Start(const MailingSetup& setup, const MailingOptions& options);

    // The Stop button: the wait in progress ends at its next check, the run after the current number.
    void RequestStop() { m_channel.RequestStop(); }

    const MailingStatistics& Statistics() const { return m_stats; }
    const std::string& Imei() const { return m_imei; }
    TDateTime StartTime() const { return m_startTime; }
    std::int64_t FirstJournalID() const { return m_firstID; }
    std::int64_t LastJournalID() const { return m_lastID; }
    bool WaitedForReports() const { return m_waited; }
    bool DeviceLost() const { return m_deviceLossReported; }
    bool Stopped() const { return m_channel.StopRequested(); }
    // The numbers this run recorded with an unknown result, found marked at its start or left without an
    // answer during it, as entered in the list.
    const std::vector<std::string>& NumbersInDoubt() const { return m_inDoubt; }
    // The numbers found marked at the start that this run sent again.
    const std::vector<std::string>& NumbersResent() const { return m_resent; }
    // What this run's modem did, whatever other modems of the mailing did.
    const RunCounts& Counts() const { return m_counts; }
    // The run joined a mailing another run had opened.
    bool Joined() const { return m_joined; }

private:
    // The run's row in the list's mailing, after the join question when there is one.
    EnteredRun EnterList();
    // Just after a server restart the copies that were mailing the list may not have taken their slots
    // again: rather than refuse the list for them, wait until they are back or the grace has passed.
    void AwaitCopiesAfterServerRestart();
    MailingOutcome RunWithListActive();
    // A joining run waits until the run that opened the mailing has settled the list; false when that
    // run left without opening it.
    bool PrepareJoined();
    std::optional<PendingNumber> ClaimNext();
    // When this run has no number to take now but one may still come to it (another modem's claim given
    // back, or a number kept for a modem that has dropped out): waits a second and gives true.
    bool WaitForNumbers();
    void LeaveList();
    void TellOpened(bool opened);
    MailingOutcome RunOnPort();
    bool PrepareDB();
    // The scheduled start is not in the past; else the operator is told.
    bool ScheduledStartAcceptable();
    // For a resend: PrepareDB's part, with the list made ready to send to the failed numbers alone.
    bool PrepareResend();
    // Before each number: waits while the scheduled start, the quiet hours or the modem's daily limit hold
    // it back, still taking delivery reports and incoming messages. `index` 1 starts the run's count.
    enum class GateWait {
        Send,       // the number may go now
        Stopped,    // Stop (or a lost device) ended the wait
        DroppedOut, // the daily limit, and dropOutAtDailyLimit said so: the run ends for the day
    };
    GateWait WaitUntilSendingAllowed(int index, const PendingNumber& next);
    bool DropOutAtDailyLimit();
    int PartsOfMessage(const PendingNumber& next);
    void ResolveSendsInDoubt();
    void FinishNumberWithRecord(const std::string& text, int reference, bool ok);
    void ReportInDoubt(const std::vector<std::string>& numbers, bool message);
    void PortSteps();
    void EndSteps();

    // What became of the message to one number.
    enum class NumberResult {
        Sent,      // every part accepted
        Failed,    // refused, or too long for any message: recorded as a failed send
        Abandoned, // stopped or cut off before anything went out
        InDoubt,   // a part went out and no answer came
    };

    // One number of the list, from the signal and IMEI checks to its statistics.
    void SendToNumber(int index, bool moreNumbers, const PendingNumber& row);
    void SetMark(MarkState state);
    void RefreshSignalWhenDue();
    // False when the IMEI could not be read and the run stops.
    bool RereadImeiWhenDue(int index);
    // Makes the row the current number and gives its text, both shown and logged.
    std::string BeginNumber(const PendingNumber& row);
    // A number on the stop list gets a "В стоп-листе" record and is processed without a send; true then.
    bool SkipStopListed(const std::string& text);
    // The skips of earlier runs of a continued list, taken out of the sent count.
    void CountEarlierSkips();
    NumberResult SendMessage(const std::string& text, bool moreNumbers);
    NumberResult SendPart(const OutgoingPart& piece, bool lastPart);
    void MarkNumberOnce();
    // The number's flags and figures after its message.
    void SettleNumber(NumberResult result, const std::string& text);
    void CountSent();
    void RecordSend(const std::string& text, int reference, bool ok);
    void HandleResultLines(const std::string& partText);
    void HandleStatusReport(const std::string& pduLine);
    // A message the modem announced ("+CMTI:", read from its memory) or handed over ("+CMT:").
    void HandleIncoming(ResultLineKind kind, const std::string& text);
    void RereadImei();
    void WaitForReports();
    void Pause();
    void CheckDevice();
    void Pump();

    void ShowStatistics();
    void RecomputeReports();
    void LogLine(const std::string& line) { m_channel.LogLine(line); }
    IntakeContext ReceivedContext() const { return {m_timeZone, m_startTime, m_imei}; }

    void ResetForRun();
    // Runs a database step; a store error is logged with its statement and values, then passed on.
    template <typename Step> auto Db(Step&& step) -> decltype(step());

    Database& m_db;
    Operator& m_operator;
    MailingObserver& m_observer;
    ReceptionControl* m_reception;
    MailingEnvironment m_env;
    ModemChannel m_channel;

    MailingSetup m_setup;
    MailingOptions m_options;
    MailingStatistics m_stats;
    int m_timeZone = 12;
    TDateTime m_startTime = 0;
    std::string m_imei;
    std::int64_t m_firstID = 0;
    std::int64_t m_lastID = 0;
    int m_sentAtLoopStart = 0;
    std::uint32_t m_lastSignalTick = 0;
    bool m_receptionWasOn = false;
    bool m_waited = false;
    bool m_deviceLossReported = false;

    std::int64_t m_runId = 0;
    bool m_joined = false;
    bool m_openedTold = false;
    bool m_modemsPreparing = false; // numbers kept to their modems wait for every modem's IMEI
    RunCounts m_counts;

    std::vector<std::string> m_inDoubt;
    std::vector<std::string> m_resent;
    // The first database write the store refused during the sending; the run stops and passes it on.
    std::exception_ptr m_writeFailure;

    // The number being sent.
    PendingNumber m_current;
    // The next "+CMGS:" reference completes the number: its record, the processed flag and the end of
    // its mark are written together.
    bool m_finishOnReference = false;
    bool m_numberFinished = false;
    // The number's mark is set: its first message body went to the modem.
    bool m_numberMarked = false;
    std::unique_ptr<TemplateValues> m_values;
    std::unique_ptr<ReceivedStore> m_received;
    std::unique_ptr<ReceivedStoreIntake> m_intake;
    std::unique_ptr<SendingGate> m_gate;
    std::unique_ptr<StopListReplies> m_replies;
};

template <typename Step> auto MailingRun::Db(Step&& step) -> decltype(step()) {
    try {
        return step();
    } catch (const StoreError& error) {
        LogLine(DatabaseErrorLine(error));
        throw;
    }
}

} // namespace vexlor
