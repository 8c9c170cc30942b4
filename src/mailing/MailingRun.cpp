#include "mailing/MailingRun.h"

#include "base/FillIn.h"
#include "base/TextTrim.h"
#include "journals/SendJournal.h"
#include "link/ModemPreparation.h"
#include "lists/ListStorage.h"
#include "mailing/MailingTexts.h"
#include "pdu/PhoneNumber.h"
#include "store/Transaction.h"

#include <algorithm>
#include <thread>

namespace vexlor {

MailingOptions MailingOptionsFrom(const AppSettings& settings) {
    MailingOptions options{settings.SMSDelay, settings.ReportRequire, settings.ReportWaitForMins};
    options.sending.quietHours = settings.QuietHours;
    options.sending.quietFromMinutes = settings.QuietHoursFrom;
    options.sending.quietToMinutes = settings.QuietHoursTo;
    options.sending.dailyLimit = settings.DailySmsLimit;
    return options;
}

MailingRun::MailingRun(Database& db, Operator& op, MailingObserver& observer, ReceptionControl* reception,
                       MailingEnvironment environment)
    : m_db(db), m_operator(op), m_observer(observer), m_reception(reception), m_env(std::move(environment)),
      m_channel(m_env.profile, op, m_env.hooks) {}

MailingOutcome MailingRun::Start(const MailingSetup& setup, const MailingOptions& options) {
    m_setup = setup;
    m_options = options;
    const std::int64_t listId = m_setup.listId;
    if (!ScheduledStartAcceptable())
        return MailingOutcome::Declined;

    // A list that a mailing uses (here or in another copy of the program) is refused unless the run joins
    // that mailing. The test and the run's row are one write transaction, so that two copies starting at
    // the same moment cannot both open the list.
    m_openedTold = false;
    const EnteredRun entered = EnterList();
    if (m_runId == 0) {
        TellOpened(false);
        m_operator.ShowMessage(FillIn(kListInUseText, {m_setup.listName}), kCaptionWarning,
                               MessageIcon::Error);
        return MailingOutcome::Refused;
    }
    try {
        ResetForRun();
        m_startTime = entered.startTime;
    } catch (...) {
        TellOpened(false);
        LeaveList();
        throw;
    }
    MailingOutcome outcome = MailingOutcome::Finished;
    try {
        // From here on the end steps run whatever happens, and the last run of the list clears the flag.
        Db([&] { SetListActive(m_db, listId, true); });
        outcome = RunWithListActive();
    } catch (...) {
        TellOpened(false);
        try {
            EndSteps();
        } catch (...) {
            // The first error is the one the caller hears of; this one is in the traffic log.
        }
        throw;
    }
    TellOpened(false);
    EndSteps();
    if (outcome == MailingOutcome::Finished)
        m_observer.InformationBeep();
    return outcome;
}

EnteredRun MailingRun::EnterList() {
    m_runId = 0;
    m_joined = false;
    AwaitCopiesAfterServerRestart();
    RunEntry entry{m_setup.listId, m_channel.ChannelClock().Now(), m_setup.portName,
                   m_options.join == JoinRunning::Join || m_options.join == JoinRunning::JoinOpened};
    EnteredRun entered = EnterMailing(m_db, entry, m_env.runAlive);
    if (entered.result == EntryResult::JoinOffer && m_options.join == JoinRunning::Ask &&
        m_operator.Ask({FillIn(kJoinQuestion, {m_setup.listName}), kCaptionQuestion, QuestionButtons::YesNo,
                        Answer::No}) == Answer::Yes) {
        entry.mayJoin = true;
        entry.startTime = m_channel.ChannelClock().Now();
        entered = EnterMailing(m_db, entry, m_env.runAlive);
    }
    if (entered.result == EntryResult::First || entered.result == EntryResult::Joined) {
        m_runId = entered.runId;
        m_joined = entered.result == EntryResult::Joined || m_options.join == JoinRunning::JoinOpened;
    }
    return entered;
}

void MailingRun::TellOpened(bool opened) {
    if (m_openedTold)
        return;
    m_openedTold = true;
    if (m_env.opened)
        m_env.opened(opened);
}

void MailingRun::LeaveList() {
    if (m_runId == 0)
        return;
    const std::int64_t runId = m_runId;
    m_runId = 0;
    Db([&] { LeaveMailing(m_db, m_setup.listId, runId, m_env.runAlive); });
}

// Nothing of an earlier run is left in the figures, the IMEI or the window.
void MailingRun::ResetForRun() {
    m_timeZone = m_env.localTimeZone();
    m_observer.StageChanged(MailingStage::Sending);
    m_channel.ClearStop();
    m_observer.RunStarted();
    m_startTime = m_channel.ChannelClock().Now();
    m_firstID = 0;
    m_lastID = 0;
    m_imei.clear();
    m_stats = {};
    m_waited = false;
    m_deviceLossReported = false;
    m_receptionWasOn = false;
    m_inDoubt.clear();
    m_resent.clear();
    m_counts = {};
    m_writeFailure = nullptr;
    m_observer.ProgressChanged(0, 0);
    ShowStatistics();
    m_observer.TextChanged("");
    m_observer.CurrentNumberChanged(kCurrentNumberLabel);
}

MailingOutcome MailingRun::RunWithListActive() {
    // Numbers an earlier run left with their message at the modem are settled before anything is counted.
    ResolveSendsInDoubt();
    if (m_joined) {
        if (!PrepareJoined())
            return MailingOutcome::Declined;
    } else {
        if (!(m_setup.resendFailedOf.empty() ? PrepareDB() : PrepareResend()))
            return MailingOutcome::Declined;
        Db([&] { SetRunOpened(m_db, m_runId); });
    }
    TellOpened(true);

    // The port has one owner at a time: the reception gives it up for the run and gets it back after.
    m_receptionWasOn = m_reception != nullptr && m_reception->IsReceptionActive();
    if (m_reception != nullptr)
        m_reception->StopReception();

    LogLine(kRunBeginLine);
    LogLine(FillIn(kParametersLine, {m_options.pauseSeconds, m_options.reportRequire ? "True" : "False",
                                     m_options.reportWaitMinutes}));

    // The figures PrepareDB settled are shown before the port opens.
    m_observer.ProgressChanged(m_stats.processed, m_stats.total);
    ShowStatistics();

    // Nothing read from an earlier port is taken for an answer on this one.
    m_channel.ReceiveBuffer().clear();
    m_channel.PendingPduKind() = kPendingNone;
    if (!m_channel.OpenPort(m_setup.portName))
        return MailingOutcome::PortFailed;

    // From here on the port is closed before the end steps run, whatever happens.
    MailingOutcome outcome = MailingOutcome::Finished;
    try {
        outcome = RunOnPort();
    } catch (...) {
        PortSteps();
        throw;
    }
    PortSteps();
    return outcome;
}

bool MailingRun::PrepareDB() {
    const std::int64_t listId = m_setup.listId;
    if (TrimBlanks(m_setup.messageTemplate).empty()) {
        m_operator.ShowMessage(kNoTemplateText, kCaptionWarning, MessageIcon::Warning);
        return false;
    }
    const int count = Db([&] { return CountNumbers(m_db, listId); });
    if (count == 0) {
        m_operator.ShowMessage(kEmptyListText, kCaptionWarning, MessageIcon::Warning);
        return false;
    }
    ListCounts counts = Db([&] { return CountByState(m_db, listId); });
    m_stats.total = counts.total;
    m_stats.processed = counts.processed;
    // A number the journal records with an unknown result (this run's start settled it, or an earlier
    // run lost its answer) is handled but not counted as sent: the figures say what the journal says.
    m_stats.sent = counts.processed - counts.inDoubt;
    m_stats.inDoubt = counts.inDoubt;
    m_stats.reports = 0;
    if (counts.processed > 0)
        CountEarlierSkips();

    const auto restart = [&] {
        Db([&] { ResetProcessed(m_db, listId); });
        m_stats.processed = 0;
        m_stats.sent = 0;
        m_stats.inDoubt = 0;
        m_stats.stopListed = 0;
    };
    if (counts.processed == counts.total) {
        if (m_operator.Ask({kRestartQuestion, kCaptionQuestion, QuestionButtons::YesNo, Answer::No}) !=
            Answer::Yes)
            return false;
        restart();
        counts.processed = 0;
        counts.unprocessed = counts.total;
    }
    if (counts.unprocessed > 0 && counts.processed > 0) {
        switch (m_operator.Ask(ContinueOrRestartQuestion())) {
        case Answer::Yes:
            break;
        case Answer::No:
            restart();
            break;
        case Answer::Cancel:
            return false;
        }
    }
    return true;
}

MailingOutcome MailingRun::RunOnPort() {
    // Messages that arrive during the run go to the received journal; the modem is prepared for sending.
    const ProgramLog programLog = [this](const std::string& line) {
        if (m_env.hooks.log)
            m_env.hooks.log(line, m_env.profile.programKind);
    };
    m_received = std::make_unique<ReceivedStore>(m_db, m_observer, programLog,
                                                 [this] { return m_channel.ChannelClock().Now(); });
    m_intake = std::make_unique<ReceivedStoreIntake>(*m_received, programLog);
    m_replies = std::make_unique<StopListReplies>(m_db, m_env.stopListReplies, programLog,
                                                  [this] { return m_channel.ChannelClock().Now(); });
    m_received->SetStoredMessageObserver(m_replies.get());
    PreparationContext context;
    context.variant = PreparationVariant::Mailing;
    context.timeZone = m_timeZone;
    context.startTime = m_startTime;
    context.showSignal = [this](const SignalIndicator& indicator) { m_observer.SignalChanged(indicator); };
    const PreparationResult prepared = PrepareModem(m_channel, context, m_operator, *m_intake);
    CheckDevice();
    if (!prepared.ok)
        return MailingOutcome::PreparationFailed;
    m_imei = prepared.imei;
    Db([&] { SetRunImei(m_db, m_runId, m_imei); });

    // The values of the placeholders are read once, before the first send; the numbers are taken one at a
    // time, each claimed by this run alone, so that other modems of the mailing take the others.
    const std::int64_t listId = m_setup.listId;
    m_values = Db([&] { return std::make_unique<TemplateValues>(m_db, listId); });

    m_lastSignalTick = 0;
    m_sentAtLoopStart = m_stats.sent;
    const std::size_t doubtsBefore = m_inDoubt.size();
    for (int index = 1; !m_channel.StopRequested();) {
        try {
            const std::optional<PendingNumber> row = ClaimNext();
            if (!row) {
                if (WaitForNumbers())
                    continue;
                break;
            }
            // The scheduled start, the quiet hours and the modem's daily limit may hold the number back; a
            // run that ends without sending it gives its claim back.
            if (WaitUntilSendingAllowed(index, *row) != GateWait::Send) {
                Db([&] { ClearSendingMark(m_db, row->id); });
                break;
            }
            const bool moreNumbers = Db([&] { return AnyUnclaimed(m_db, listId); });
            SendToNumber(index++, moreNumbers, *row);
        } catch (const StoreError&) {
            // A refused write (a full disk, a read-only database) stops the run as Stop does; the send in
            // flight has been answered by then, and a number whose answer could not be recorded keeps its
            // mark for the next run. The error goes on to the caller after the port and end steps.
            m_writeFailure = std::current_exception();
            m_channel.HoldStop(false);
            m_channel.RequestStop();
            m_current = {};
        }
    }
    if (m_inDoubt.size() > doubtsBefore)
        ReportInDoubt({m_inDoubt.begin() + static_cast<std::ptrdiff_t>(doubtsBefore), m_inDoubt.end()}, true);
    if (m_writeFailure) {
        LogLine(kAllSentLine);
        std::rethrow_exception(m_writeFailure);
    }

    // The run's records are the journal IDs from its first to its last: the delivery reports are
    // awaited for them.
    if (m_firstID > 0)
        m_lastID = Db([&] { return GetLastID(m_db, m_imei); });
    LogLine(kAllSentLine);
    if (!m_channel.StopRequested() && m_options.reportRequire) {
        const bool allIn = Db([&] { return SMSAllReportsReceived(m_db, m_firstID, m_lastID, m_imei); });
        if (!allIn)
            WaitForReports();
    }
    return MailingOutcome::Finished;
}

void MailingRun::PortSteps() {
    m_channel.ClosePort();
    LogLine(kRunEndLine);
    m_observer.ProgressChanged(m_stats.total, m_stats.total);
}

void MailingRun::EndSteps() {
    // The journal button is offered when the run has a start time and an IMEI to find its records by.
    const bool journal = m_startTime != 0 && TrimBlanks(m_imei).size() >= 15;
    m_observer.RunEnded(journal);
    // The run's queries are closed; the values it read go.
    m_values.reset();
    m_intake.reset();
    m_received.reset();
    // The reception gets the port back when it had it before the run.
    if (m_receptionWasOn && m_reception != nullptr) {
        try {
            m_reception->StartReception();
        } catch (...) {
            // The reception reports its own failures; the mailing is over either way.
        }
    }
    // Last, the run leaves the list's mailing; the last one to leave frees the list for another mailing.
    LeaveList();
}

void MailingRun::ShowStatistics() {
    m_observer.StatisticsChanged(m_stats);
}

void MailingRun::RecomputeReports() {
    if (m_firstID == 0) {
        m_stats.reports = 0;
        return;
    }
    const int without = Db([&] { return SMSWithoutReport(m_db, m_firstID, m_imei); });
    m_stats.reports = (m_stats.sent - m_sentAtLoopStart) - without;
}

void MailingRun::Pump() {
    if (m_env.hooks.pump)
        m_env.hooks.pump();
}

void MailingRun::CheckDevice() {
    if (!m_channel.DeviceLost() || m_deviceLossReported)
        return;
    m_deviceLossReported = true;
    LogLine(FillIn(kDeviceLostLine, {m_channel.LastErrorLine()}));
    m_channel.RequestStop();
    m_operator.ShowMessage(kDeviceLostText, kCaptionError, MessageIcon::Error);
}

} // namespace vexlor

namespace vexlor {

namespace {

std::string JoinNumbers(const std::vector<std::string>& numbers) {
    // A message box names at most this many; the command line prints every number on a line of its own.
    constexpr std::size_t kNamed = 20;
    std::string text;
    for (std::size_t i = 0; i < numbers.size() && i < kNamed; ++i)
        text += (i == 0 ? "" : ", ") + numbers[i];
    if (numbers.size() > kNamed)
        text += " и еще " + std::to_string(numbers.size() - kNamed);
    return text;
}

std::string WithNumbers(const char* pattern, const std::vector<std::string>& numbers) {
    return FillIn(pattern, {JoinNumbers(numbers)});
}

} // namespace

void MailingRun::ResolveSendsInDoubt() {
    const std::int64_t listId = m_setup.listId;
    const std::vector<MarkedNumber> all = Db([&] { return ReadMarkedNumbers(m_db, listId); });
    if (all.empty())
        return;
    // Marks of runs that mail the list now are theirs; the others were left by runs that have ended.
    std::vector<std::int64_t> live;
    for (const ActiveRun& run : Db([&] { return LiveRuns(m_db, listId, m_env.runAlive); }))
        live.push_back(run.id);
    std::vector<MarkedNumber> marked;
    for (const MarkedNumber& m : all) {
        const ParsedMark mark = ParseSendingMark(m.mark);
        if (mark.runId != 0 && std::find(live.begin(), live.end(), mark.runId) != live.end())
            continue;
        if (mark.state == MarkState::BodyOut) {
            marked.push_back(m);
            continue;
        }
        // Claimed before anything went to the modem, or refused by the modem: offered again.
        Db([&] { return ReleaseMarkIfUnchanged(m_db, m.id, m.mark); });
    }
    if (marked.empty())
        return;
    std::vector<std::string> numbers;
    for (const MarkedNumber& m : marked)
        numbers.push_back(m.number);

    bool resend = m_options.unknownSends == UnknownSends::Resend;
    if (m_options.unknownSends == UnknownSends::Ask)
        resend = m_operator.Ask({WithNumbers(kResendUnknownQuestion, numbers), kCaptionQuestion,
                                 QuestionButtons::YesNo, Answer::No}) == Answer::Yes;
    if (resend) {
        for (const MarkedNumber& m : marked) {
            if (!Db([&] { return ReleaseMarkIfUnchanged(m_db, m.id, m.mark); }))
                continue; // another run starting now settled it
            LogLine(FillIn(kResendUnknownLine, {m.number}));
            m_resent.push_back(m.number);
        }
        return;
    }

    const TemplateValues values(m_db, listId);
    for (const MarkedNumber& m : marked) {
        std::string number = m.number;
        ValidNumber(number);
        const ParsedMark mark = ParseSendingMark(m.mark);
        SendRecord record;
        record.Number = number;
        record.TextSMS = values.ExpandTemplate(m_setup.messageTemplate, m.id);
        record.MR = kUnknownResultMR;
        record.SendTime = m_channel.ChannelClock().Now();
        record.Name = m_setup.listName;
        record.StartTime = m_startTime;
        record.SendResultOK = false;
        record.NumID = m.id;
        record.ListID = listId;
        record.IMEI = mark.imei;
        const bool settled = Db([&] {
            Transaction transaction(m_db);
            if (!FinishMarkIfUnchanged(m_db, m.id, m.mark))
                return false; // another run starting now settled it
            InsertSendRecordWithStart(m_db, record, mark.startTime);
            transaction.Commit();
            return true;
        });
        if (!settled)
            continue;
        LogLine(FillIn(kUnknownResultLine, {m.number}));
        m_inDoubt.push_back(m.number);
    }
    m_stats.inDoubt = static_cast<int>(m_inDoubt.size());
    // After a question that named them, the operator needs no message about them.
    ReportInDoubt(numbers, m_options.unknownSends != UnknownSends::Ask);
}

void MailingRun::ReportInDoubt(const std::vector<std::string>& numbers, bool message) {
    m_observer.SendsInDoubt(numbers);
    if (message)
        m_operator.ShowMessage(WithNumbers(kUnknownResultsText, numbers), kCaptionWarning,
                               MessageIcon::Warning);
}

} // namespace vexlor
