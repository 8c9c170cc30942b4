// What holds a mailing run back before a number: the scheduled start, the quiet hours and the modem's
// daily limit; and the run that sends again to the numbers a mailing did not reach.
#include "base/FillIn.h"
#include "base/TextTrim.h"
#include "journals/JournalText.h"
#include "link/ResultLines.h"
#include "mailing/MailingRun.h"
#include "mailing/MailingTexts.h"
#include "pdu/PhoneNumber.h"

namespace vexlor {

namespace {

inline constexpr const char* kSendingHeldLine = "Отправка приостановлена: %s";
inline constexpr const char* kSendingResumedLine = "Отправка продолжена";
inline constexpr const char* kDroppedOutLine = "Модем выходит из рассылки до завтра: %s";
inline constexpr const char* kResendLine = "Повтор неудачных из рассылки от %s: номеров %d";
inline constexpr const char* kNothingToResendText =
    "В списке \"%s\" нет номеров, которым не удалось отправить СМС в рассылке от %s.";
inline constexpr const char* kResendUnfinishedText =
    "Рассылка по списку \"%s\" не закончена: необработанных номеров %d. Сначала закончите ее (\"Старт\"), "
    "затем повторите неудачные.";

// The part count alone: the reference of a concatenated message is not drawn for it.
std::uint16_t NoReference(std::uint16_t) {
    return 0;
}

} // namespace

bool MailingRun::ScheduledStartAcceptable() {
    const std::optional<TDateTime>& startAt = m_options.sending.startAt;
    if (!startAt)
        return true;
    const std::string refusal = ScheduledStartRefusal(*startAt, m_channel.ChannelClock().Now());
    if (refusal.empty())
        return true;
    m_operator.ShowMessage(refusal, kCaptionWarning, MessageIcon::Warning);
    return false;
}

bool MailingRun::PrepareResend() {
    const std::int64_t listId = m_setup.listId;
    if (TrimBlanks(m_setup.messageTemplate).empty()) {
        m_operator.ShowMessage(kNoTemplateText, kCaptionWarning, MessageIcon::Warning);
        return false;
    }
    const std::string mailing = StartTimeForDisplay(m_setup.resendFailedOf);
    const std::set<std::string> failed =
        Db([&] { return FailedNumbersOfMailing(m_db, listId, m_setup.resendFailedOf); });
    ResendSelection selection;
    if (!failed.empty())
        selection = Db([&] { return SelectForResend(m_db, listId, failed, m_env.stopListed); });
    if (selection.unfinished > 0) {
        m_operator.ShowMessage(FillIn(kResendUnfinishedText, {m_setup.listName, selection.unfinished}),
                               kCaptionWarning, MessageIcon::Warning);
        return false;
    }
    if (selection.toSend == 0) {
        m_operator.ShowMessage(FillIn(kNothingToResendText, {m_setup.listName, mailing}), kCaptionInformation,
                               MessageIcon::Information);
        return false;
    }
    LogLine(FillIn(kResendLine, {mailing, selection.toSend}));
    const ListCounts counts = Db([&] { return CountByState(m_db, listId); });
    m_stats.total = counts.total;
    m_stats.processed = counts.processed;
    m_stats.sent = counts.processed - counts.inDoubt;
    m_stats.inDoubt = counts.inDoubt;
    m_stats.reports = 0;
    return true;
}

int MailingRun::PartsOfMessage(const PendingNumber& next) {
    std::string number = next.number;
    ValidNumber(number);
    const std::string text = m_values->ExpandTemplate(m_setup.messageTemplate, next.id);
    return PlanOutgoingMessage(number, text, m_options.reportRequire, &NoReference).partCount;
}

bool MailingRun::DropOutAtDailyLimit() {
    if (m_env.dropOutAtDailyLimit)
        return m_env.dropOutAtDailyLimit();
    // In a mailing of several modems the others take the rest of the list; the last one waits.
    for (const ActiveRun& run : Db([&] { return LiveRuns(m_db, m_setup.listId, m_env.runAlive); }))
        if (run.id != m_runId)
            return true;
    return false;
}

MailingRun::GateWait MailingRun::WaitUntilSendingAllowed(int index, const PendingNumber& next) {
    if (index == 1)
        m_gate = std::make_unique<SendingGate>(m_db, m_channel.ChannelClock(), m_options.sending);
    const int parts = m_gate->CountsParts() ? Db([&] { return PartsOfMessage(next); }) : 1;
    const auto check = [&] { return Db([&] { return m_gate->Check(m_imei, parts); }); };
    GateDecision decision = check();
    if (decision.SendNow())
        return GateWait::Send;
    GateReason shownReason = GateReason::None;
    std::string shownText;
    while (!decision.SendNow() && !m_channel.StopRequested()) {
        if (decision.reason == GateReason::DailyLimit && DropOutAtDailyLimit()) {
            LogLine(FillIn(kDroppedOutLine, {decision.stageText}));
            return GateWait::DroppedOut;
        }
        if (decision.reason != shownReason)
            LogLine(FillIn(kSendingHeldLine, {decision.stageText}));
        if (decision.stageText != shownText)
            m_observer.WaitChanged(decision.reason, decision.stageText);
        shownReason = decision.reason;
        shownText = decision.stageText;
        // As the waiting stage after the last number: the modem's output is drained and handled.
        m_channel.DrainWait(1000);
        CheckDevice();
        ResultLineKind kind;
        std::string text;
        while (NextResultLine(m_channel, kind, text)) {
            if (kind == ResultLineKind::StatusReport && !text.empty() && m_options.reportRequire) {
                HandleStatusReport(text);
                RecomputeReports();
                ShowStatistics();
            } else if (kind == ResultLineKind::IncomingSms || kind == ResultLineKind::StoredIncoming) {
                HandleIncoming(kind, text);
            }
        }
        RefreshSignalWhenDue();
        Pump();
        Db([] { KeepCopyAlive(); });
        decision = check();
    }
    if (m_channel.StopRequested())
        return GateWait::Stopped;
    LogLine(kSendingResumedLine);
    m_observer.StageChanged(MailingStage::Sending);
    return GateWait::Send;
}

} // namespace vexlor
