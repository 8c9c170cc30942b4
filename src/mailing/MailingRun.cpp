#include "mailing/MailingRun.h"

#include "base/TextTrim.h"
#include "journals/SendJournal.h"
#include "link/ModemPreparation.h"
#include "lists/ListStorage.h"
#include "mailing/MailingTexts.h"
#include "pdu/PhoneNumber.h"
#include "store/Transaction.h"

#include <cstdio>

namespace vexlor {

namespace {

std::string Printf(const char* pattern, const std::string& value) {
    char text[1024];
    std::snprintf(text, sizeof text, pattern, value.c_str());
    return text;
}

SqlNote ListNote(const char* statement, std::int64_t listId) {
    return {statement, {IntParameter("prmInt", listId)}};
}

} // namespace

MailingOptions MailingOptionsFrom(const AppSettings& settings) {
    return {settings.SMSDelay, settings.ReportRequire, settings.ReportWaitForMins};
}

MailingRun::MailingRun(Database& db, Operator& op, MailingObserver& observer, ReceptionControl* reception,
                       MailingEnvironment environment)
    : m_db(db), m_operator(op), m_observer(observer), m_reception(reception), m_env(std::move(environment)),
      m_channel(m_env.profile, op, m_env.hooks) {}

MailingOutcome MailingRun::Start(const MailingSetup& setup, const MailingOptions& options) {
    m_setup = setup;
    m_options = options;
    const std::int64_t listId = m_setup.listId;

    // 1. The lock: a list that a mailing uses (here or in another copy of the program) is refused. The
    // test also sets the flag in the same write transaction, so that two copies starting at the same
    // moment cannot both pass it; step 3 sets it again where the end steps take over.
    if (!ClaimListActive(m_db, listId)) {
        m_operator.ShowMessage(Printf(kListInUseText, m_setup.listName), kCaptionWarning, MessageIcon::Error);
        return MailingOutcome::Refused;
    }
    try {
        ResetForRun();
    } catch (...) {
        SetListActive(m_db, listId, false);
        throw;
    }
    MailingOutcome outcome = MailingOutcome::Finished;
    try {
        // 3. From here on the end steps run whatever happens.
        Db(
            [&] {
                return SqlNote{mailing_sql::kSetActive,
                               {BoolParameter("prmBool", true), IntParameter("prmInt", listId)}};
            },
            [&] { SetListActive(m_db, listId, true); });
        outcome = RunWithListActive();
    } catch (...) {
        try {
            EndSteps();
        } catch (...) {
            // The first error is the one the caller hears of; this one is in the traffic log.
        }
        throw;
    }
    EndSteps();
    if (outcome == MailingOutcome::Finished)
        m_observer.InformationBeep();
    return outcome;
}

// 2. A fresh run.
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
    m_writeFailure = nullptr;
    m_observer.ProgressChanged(0, 0);
    ShowStatistics();
    m_observer.TextChanged("");
    m_observer.CurrentNumberChanged(kCurrentNumberLabel);
}

MailingOutcome MailingRun::RunWithListActive() {
    // Numbers an earlier run left with their message at the modem are settled before anything is counted.
    ResolveSendsInDoubt();
    // 4.
    if (!PrepareDB())
        return MailingOutcome::Declined;

    // 5. The port has one owner at a time.
    m_receptionWasOn = m_reception != nullptr && m_reception->IsReceptionActive();
    if (m_reception != nullptr)
        m_reception->StopReception();

    // 6.
    LogLine(kRunBeginLine);
    char parameters[512];
    std::snprintf(parameters, sizeof parameters, kParametersLine, m_options.pauseSeconds,
                  m_options.reportRequire ? "True" : "False", m_options.reportWaitMinutes);
    LogLine(parameters);

    // 7.
    m_observer.ProgressChanged(m_stats.processed, m_stats.total);
    ShowStatistics();

    // 8.
    m_channel.ReceiveBuffer().clear();
    m_channel.PendingPduKind() = kPendingNone;
    if (!m_channel.OpenPort(m_setup.portName))
        return MailingOutcome::PortFailed;

    // 9. From here on the port steps run before the end steps whatever happens.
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
    const int count = Db([&] { return ListNote(mailing_sql::kCountNumbers, listId); },
                         [&] { return CountNumbers(m_db, listId); });
    if (count == 0) {
        m_operator.ShowMessage(kEmptyListText, kCaptionWarning, MessageIcon::Warning);
        return false;
    }
    ListCounts counts = Db([&] { return ListNote(mailing_sql::kCountByState, listId); },
                           [&] { return CountByState(m_db, listId); });
    m_stats.total = counts.total;
    m_stats.processed = counts.processed;
    // A number the journal records with an unknown result (this run's start settled it, or an earlier
    // run lost its answer) is handled but not counted as sent: the figures say what the journal says.
    m_stats.sent = counts.processed - counts.inDoubt;
    m_stats.inDoubt = counts.inDoubt;
    m_stats.reports = 0;

    const auto restart = [&] {
        Db([&] { return ListNote(mailing_sql::kResetProcessed, listId); },
           [&] { ResetProcessed(m_db, listId); });
        m_stats.processed = 0;
        m_stats.sent = 0;
        m_stats.inDoubt = 0;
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
    // 10.
    const ProgramLog programLog = [this](const std::string& line) {
        if (m_env.hooks.log)
            m_env.hooks.log(line, m_env.profile.programKind);
    };
    m_received = std::make_unique<ReceivedStore>(m_db, m_observer, programLog,
                                                 [this] { return m_channel.ChannelClock().Now(); });
    m_intake = std::make_unique<ReceivedStoreIntake>(*m_received, programLog);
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

    // 11.
    const std::int64_t listId = m_setup.listId;
    const std::vector<PendingNumber> numbers = Db([&] { return ListNote(mailing_sql::kUnprocessed, listId); },
                                                  [&] { return ReadUnprocessed(m_db, listId); });
    m_values = Db(
        [&] {
            return ListNote("select b.* from NumberList a inner join UserValues b on "
                            "a.ID=b.NumberID where a.ListId=:prmInt order by b.id",
                            listId);
        },
        [&] { return std::make_unique<TemplateValues>(m_db, listId); });

    // 12.
    m_lastSignalTick = 0;
    m_sentAtLoopStart = m_stats.sent;
    const int count = static_cast<int>(numbers.size());
    const std::size_t doubtsBefore = m_inDoubt.size();
    for (int index = 1; index <= count && !m_channel.StopRequested(); ++index) {
        try {
            SendToNumber(index, count, numbers[static_cast<std::size_t>(index - 1)]);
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

    // 13.
    if (m_firstID > 0)
        m_lastID = Db(
            [&] {
                return SqlNote{"select max(ID) as MAXID from numberlog where IMEI=:prmStr",
                               {TextParameter("prmStr", m_imei)}};
            },
            [&] { return GetLastID(m_db, m_imei); });
    // 14.
    LogLine(kAllSentLine);
    // 15.
    if (!m_channel.StopRequested() && m_options.reportRequire) {
        const bool allIn = Db(
            [&] {
                return SqlNote{"SMSAllReportsReceived",
                               {IntParameter("prmInt", m_firstID), IntParameter("prmInt2", m_lastID),
                                TextParameter("prmStr", m_imei)}};
            },
            [&] { return SMSAllReportsReceived(m_db, m_firstID, m_lastID, m_imei); });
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
    // E1, E2, E4.
    const bool journal = m_startTime != 0 && TrimBlanks(m_imei).size() >= 15;
    m_observer.RunEnded(journal);
    // E3: the run's queries are closed; the values it read go.
    m_values.reset();
    m_intake.reset();
    m_received.reset();
    // E5.
    if (m_receptionWasOn && m_reception != nullptr) {
        try {
            m_reception->StartReception();
        } catch (...) {
            // The reception reports its own failures; the mailing is over either way.
        }
    }
    // E6.
    const std::int64_t listId = m_setup.listId;
    Db(
        [&] {
            return SqlNote{mailing_sql::kSetActive,
                           {BoolParameter("prmBool", false), IntParameter("prmInt", listId)}};
        },
        [&] { SetListActive(m_db, listId, false); });
}

void MailingRun::ShowStatistics() {
    m_observer.StatisticsChanged(m_stats);
}

void MailingRun::RecomputeReports() {
    if (m_firstID == 0) {
        m_stats.reports = 0;
        return;
    }
    const int without = Db(
        [&] {
            return SqlNote{"SMSWithoutReport",
                           {IntParameter("prmInt", m_firstID), TextParameter("prmStr", m_imei)}};
        },
        [&] { return SMSWithoutReport(m_db, m_firstID, m_imei); });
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
    LogLine(Printf(kDeviceLostLine, m_channel.LastErrorLine()));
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
    const std::string named = JoinNumbers(numbers);
    std::string text(pattern);
    if (const auto at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, named);
    return text;
}

struct ParsedMark {
    std::string startTime;
    std::string imei;
};

ParsedMark ParseSendingMark(const std::string& mark) {
    constexpr std::size_t kStartTimeLength = 19;
    if (mark.size() < kStartTimeLength)
        return {mark, {}};
    ParsedMark parsed{mark.substr(0, kStartTimeLength), TrimBlanks(mark.substr(kStartTimeLength))};
    return parsed;
}

} // namespace

void MailingRun::ResolveSendsInDoubt() {
    const std::int64_t listId = m_setup.listId;
    const std::vector<MarkedNumber> marked = Db([&] { return ListNote(mailing_sql::kMarkedNumbers, listId); },
                                                [&] { return ReadMarkedNumbers(m_db, listId); });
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
            Db(
                [&] {
                    return SqlNote{mailing_sql::kClearSendingMark, {IntParameter("prmInt", m.id)}};
                },
                [&] { ClearSendingMark(m_db, m.id); });
            LogLine(Printf(kResendUnknownLine, m.number));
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
        Db([&] { return SendRecordNote(record, mark.startTime); },
           [&] {
               Transaction transaction(m_db);
               InsertSendRecordWithStart(m_db, record, mark.startTime);
               FinishNumber(m_db, m.id);
               transaction.Commit();
           });
        LogLine(Printf(kUnknownResultLine, m.number));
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
