// The per-number steps of a mailing run, the handling of the modem's result lines and the waiting stage.
#include "base/FillIn.h"
#include "journals/SendJournal.h"
#include "link/ModemMemory.h"
#include "link/ModemPreparation.h"
#include "link/ResultLines.h"
#include "mailing/MailingRun.h"
#include "mailing/MailingTexts.h"
#include "mailing/SmsSender.h"
#include "pdu/DeliverParser.h"
#include "pdu/PhoneNumber.h"
#include "pdu/StatusReportParser.h"
#include "store/Transaction.h"

#include <algorithm>

namespace vexlor {

namespace {

constexpr std::uint32_t kSignalRefreshMs = 9999;
constexpr int kImeiEvery = 10;
// A pause (up to a minute) renews the copy's server slot this often, well within a restart's grace.
constexpr std::uint32_t kKeepAliveMs = 5000;

} // namespace

void MailingRun::SendToNumber(int index, bool moreNumbers, const PendingNumber& row) {
    m_current = row;
    RefreshSignalWhenDue();
    if (!RereadImeiWhenDue(index)) {
        // The number was claimed for nothing: another modem of the mailing, or the next run, takes it.
        Db([&] { ClearSendingMark(m_db, row.id); });
        return;
    }
    const std::string text = BeginNumber(row);
    if (!SkipStopListed(text))
        SettleNumber(SendMessage(text, moreNumbers), text);
    m_observer.ProgressChanged(m_stats.processed, m_stats.total);
    ShowStatistics();
    LogLine(kNextNumberLine);
    Pump();
}

void MailingRun::RefreshSignalWhenDue() {
    // The signal indicator is read again at most every 10 s: each reading costs an exchange with the modem.
    Clock& clock = m_channel.ChannelClock();
    if (GetTickInterval(m_lastSignalTick, clock.Tick()) <= kSignalRefreshMs)
        return;
    if (RefreshSignal(m_channel, [this](const SignalIndicator& s) { m_observer.SignalChanged(s); }))
        m_lastSignalTick = clock.Tick();
    CheckDevice();
}

bool MailingRun::RereadImeiWhenDue(int index) {
    // Every 10th number the IMEI is read again: the journal records it with each send, and a modem that no
    // longer gives it stops the run.
    if (index % kImeiEvery != 0)
        return true;
    RereadImei();
    return !m_channel.StopRequested();
}

std::string MailingRun::BeginNumber(const PendingNumber& row) {
    m_current = row;
    ValidNumber(m_current.number);
    m_observer.CurrentNumberChanged(std::string(kCurrentNumberLabel) + " " + m_current.number);
    std::string text = m_values->ExpandTemplate(m_setup.messageTemplate, m_current.id);
    m_observer.TextChanged(text);
    LogLine(kNumberLinePrefix + m_current.number);
    return text;
}

MailingRun::NumberResult MailingRun::SendMessage(const std::string& text, bool moreNumbers) {
    // The coding and the split into parts are chosen from the text.
    const OutgoingMessage message =
        PlanOutgoingMessage(m_current.number, text, m_options.reportRequire, m_env.reference);
    m_finishOnReference = false;
    m_numberFinished = false;
    m_numberMarked = false;
    if (message.partCount > kMaxParts) {
        // No concatenated message carries it: recorded as a failed send, and the run goes on.
        LogLine(FillIn(kTooManyPartsLine, {m_current.number, message.partCount}));
        RecordSend(text, kFailedSendMR, false);
        return NumberResult::Failed;
    }
    NumberResult result = NumberResult::Sent;
    const int parts = static_cast<int>(message.parts.size());
    for (int part = 1; part <= parts && result == NumberResult::Sent; ++part) {
        const OutgoingPart& piece = message.parts[static_cast<std::size_t>(part - 1)];
        result = SendPart(piece, part == parts);
        if (m_options.pauseSeconds > 0 && (moreNumbers || part < parts))
            Pause();
        HandleResultLines(piece.text);
    }
    m_channel.HoldStop(false);
    m_finishOnReference = false;
    return result;
}

MailingRun::NumberResult MailingRun::SendPart(const OutgoingPart& piece, bool lastPart) {
    const SendOutcome outcome = SendOneSms(
        m_channel, piece.pdu, piece.cmgsLength, [this] { CheckDevice(); }, [this] { MarkNumberOnce(); });
    CheckDevice();
    switch (outcome) {
    case SendOutcome::Accepted:
        // Once a part is out, the rest of the series goes too: a stop now would leave a torn message whose
        // first parts the next run sends again.
        if (!lastPart)
            m_channel.HoldStop(true);
        m_finishOnReference = lastPart;
        return NumberResult::Sent;
    case SendOutcome::Refused:
        FinishNumberWithRecord(piece.text, kFailedSendMR, false);
        return NumberResult::Failed;
    case SendOutcome::Abandoned:
        return NumberResult::Abandoned;
    case SendOutcome::InDoubt:
        // An answer that comes after all, within the pause, settles it.
        m_finishOnReference = lastPart;
        return NumberResult::InDoubt;
    }
    return NumberResult::Abandoned;
}

// Right before the first message body goes to the modem: a run that ends before the answer is recorded
// leaves the mark, and the next run knows that this number's result is unknown.
void MailingRun::MarkNumberOnce() {
    if (m_numberMarked)
        return;
    SetMark(MarkState::BodyOut);
    m_numberMarked = true;
}

void MailingRun::SetMark(MarkState state) {
    const std::string mark = RunMarkText(m_startTime, m_imei, m_runId, state);
    Db([&] { SetSendingMark(m_db, m_current.id, mark); });
}

void MailingRun::SettleNumber(NumberResult result, const std::string& text) {
    switch (result) {
    case NumberResult::Sent:
        if (!m_numberFinished)
            Db([&] { FinishNumber(m_db, m_current.id); });
        CountSent();
        break;
    case NumberResult::Failed:
        // Recorded as failed and offered again by the next mailing (no other modem of this one takes it);
        // counted as handled.
        SetMark(MarkState::Failed); // a text too long for any message has no record with the mark yet
        ++m_counts.failed;
        ++m_stats.processed;
        break;
    case NumberResult::Abandoned:
        // Stopped or cut off before anything went out: not handled, no record; the claim is given back, so
        // that another modem of the mailing, or the next run, takes it.
        Db([&] { ClearSendingMark(m_db, m_current.id); });
        break;
    case NumberResult::InDoubt:
        if (m_numberFinished) {
            CountSent();
            break;
        }
        // The message went out and no answer came: it may have been sent, so it is not sent again.
        LogLine(FillIn(kUnknownResultLine, {m_current.number}));
        FinishNumberWithRecord(text, kUnknownResultMR, false);
        m_inDoubt.push_back(m_current.number);
        ++m_counts.inDoubt;
        ++m_stats.inDoubt;
        ++m_stats.processed;
        break;
    }
}

void MailingRun::CountSent() {
    ++m_counts.sent;
    ++m_stats.processed;
    ++m_stats.sent;
    RecomputeReports();
}

// The record of the number's last answer, its processed flag (for an accepted or unknown result) and the
// end of its mark, in one transaction.
void MailingRun::FinishNumberWithRecord(const std::string& text, int reference, bool ok) {
    const bool processed = reference != kFailedSendMR;
    Transaction transaction(m_db);
    RecordSend(text, reference, ok);
    if (processed)
        Db([&] { FinishNumber(m_db, m_current.id); });
    else
        SetMark(MarkState::Failed);
    transaction.Commit();
    m_numberFinished = processed;
}

void MailingRun::Pause() {
    // In slices, each counted whole: a slice a stop or a lost device ends at once ends the next ones too.
    const std::uint32_t total = static_cast<std::uint32_t>(m_options.pauseSeconds) * 1000;
    for (std::uint32_t done = 0; done < total;) {
        const std::uint32_t slice = std::min(total - done, kKeepAliveMs);
        m_channel.DrainWait(slice);
        done += slice;
        if (done < total)
            Db([] { KeepCopyAlive(); });
    }
    CheckDevice();
}

void MailingRun::RereadImei() {
    std::string answer;
    std::string imei;
    for (int attempt = 0; attempt < 2 && imei.empty() && !m_channel.DeviceLost(); ++attempt) {
        m_channel.SendAndCapture("AT+CGSN\r", "AT+CGSN", "OK", answer);
        imei = ExtractImei(answer);
    }
    CheckDevice();
    if (m_deviceLossReported)
        return;
    if (imei.empty()) {
        LogLine(FillIn(kImeiLostLine, {answer}));
        m_operator.ShowMessage(kImeiLostText, kCaptionError, MessageIcon::Error);
        m_channel.RequestStop();
        return;
    }
    m_imei = imei;
}

void MailingRun::RecordSend(const std::string& text, int reference, bool ok) {
    SendRecord record;
    record.Number = m_current.number;
    record.TextSMS = text;
    record.MR = reference;
    record.SendTime = m_channel.ChannelClock().Now();
    record.Name = m_setup.listName;
    record.StartTime = m_startTime;
    record.SendResultOK = ok;
    record.NumID = m_current.id;
    record.ListID = m_setup.listId;
    record.IMEI = m_imei;
    Db([&] { return InsertSendRecord(m_db, record); });
    if (m_firstID == 0)
        m_firstID = Db([&] { return GetLastID(m_db, m_imei); });
}

void MailingRun::HandleResultLines(const std::string& partText) {
    ResultLineKind kind;
    std::string text;
    while (NextResultLine(m_channel, kind, text)) {
        switch (kind) {
        case ResultLineKind::SendReference: {
            const int reference = std::stoi(text);
            if (reference == kFailedSendMR)
                break;
            if (m_finishOnReference) {
                m_finishOnReference = false;
                FinishNumberWithRecord(partText, reference, true);
            } else {
                RecordSend(partText, reference, true);
            }
            break;
        }
        case ResultLineKind::StatusReport:
            if (!text.empty() && m_options.reportRequire)
                HandleStatusReport(text);
            break;
        case ResultLineKind::IncomingSms:
        case ResultLineKind::StoredIncoming:
            HandleIncoming(kind, text);
            break;
        case ResultLineKind::Other:
            break;
        }
    }
}

void MailingRun::HandleStatusReport(const std::string& pduLine) {
    TSMSStatus report;
    if (ParseStatusReport(pduLine, CurrentLocalYear(), report) != StatusReportResult::Usable)
        return;
    const ReportMatching matching{m_imei, m_timeZone, m_channel.ChannelClock().Now()};
    if (const std::int64_t id = Db([&] { return ApplyStatusReport(m_db, report, pduLine, matching); });
        id != 0)
        m_observer.ReportApplied(id);
}

void MailingRun::HandleIncoming(ResultLineKind kind, const std::string& text) {
    if (text.empty())
        return;
    if (kind == ResultLineKind::StoredIncoming)
        ModemMemory(m_channel, *m_intake).ImportOne(std::stoi(text), ReceivedContext());
    else
        m_intake->TakeStoredMessage(text, ReceivedContext()); // handed to the port: the modem kept no copy
    CheckDevice();
}

void MailingRun::WaitForReports() {
    m_waited = true;
    LogLine(kWaitReportsLine);
    m_observer.StageChanged(MailingStage::WaitingForReports);
    const int seconds = m_options.reportWaitMinutes * 60;
    m_observer.ProgressChanged(0, seconds);
    const std::uint64_t limitMs = static_cast<std::uint64_t>(seconds) * 1000;
    Clock& clock = m_channel.ChannelClock();
    const std::uint32_t start = clock.Tick();
    bool allReceived = false;
    do {
        m_channel.DrainWait(1000);
        CheckDevice();
        Db([] { KeepCopyAlive(); });
        m_observer.ProgressChanged(static_cast<int>(GetTickInterval(start, clock.Tick()) / 1000), seconds);
        ResultLineKind kind;
        std::string text;
        while (NextResultLine(m_channel, kind, text)) {
            if (kind == ResultLineKind::StatusReport && !text.empty()) {
                HandleStatusReport(text);
                allReceived = Db([&] { return SMSAllReportsReceived(m_db, m_firstID, m_lastID, m_imei); });
                RecomputeReports();
                ShowStatistics();
            } else if (kind == ResultLineKind::IncomingSms || kind == ResultLineKind::StoredIncoming) {
                HandleIncoming(kind, text);
            }
        }
        Pump();
    } while (GetTickInterval(start, clock.Tick()) <= limitMs && !m_channel.StopRequested() && !allReceived);
}

} // namespace vexlor
