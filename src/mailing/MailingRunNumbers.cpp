// The per-number steps of a mailing run, the handling of the modem's result lines and the waiting stage.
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

#include <cstdio>

namespace vexlor {

namespace {

constexpr std::uint32_t kSignalRefreshMs = 9999;
constexpr int kImeiEvery = 10;

std::string Printf(const char* pattern, const std::string& value) {
    char text[1024];
    std::snprintf(text, sizeof text, pattern, value.c_str());
    return text;
}

} // namespace

SqlNote SendRecordNote(const SendRecord& r, const std::string& startTime) {
    return {"insert into numberlog\n"
            "(Number, TextSMS, MR, SendTime, Name, StartTime, SendResultOK, NumID, ListID, IMEI)\n"
            "values (:prmStr, :prmStr2, :prmInt, :prmDT, :prmStr3,\n"
            ":prmStr5, :prmBool, :prmInt2, :prmInt3, :prmStr4)",
            {TextParameter("prmStr", r.Number), TextParameter("prmStr2", r.TextSMS),
             IntParameter("prmInt", r.MR), DateTimeParameter("prmDT", r.SendTime),
             TextParameter("prmStr3", r.Name), TextParameter("prmStr5", startTime),
             BoolParameter("prmBool", r.SendResultOK), IntParameter("prmInt2", r.NumID),
             IntParameter("prmInt3", r.ListID), TextParameter("prmStr4", r.IMEI)}};
}

void MailingRun::SendToNumber(int index, int count, const PendingNumber& row) {
    // 1. The signal, at most every 10 s.
    Clock& clock = m_channel.ChannelClock();
    if (GetTickInterval(m_lastSignalTick, clock.Tick()) > kSignalRefreshMs) {
        if (RefreshSignal(m_channel, [this](const SignalIndicator& s) { m_observer.SignalChanged(s); }))
            m_lastSignalTick = clock.Tick();
        CheckDevice();
    }
    // 2. The IMEI, every 10th number.
    if (index % kImeiEvery == 0) {
        RereadImei();
        if (m_channel.StopRequested())
            return;
    }
    // 3., 4.
    m_current = row;
    ValidNumber(m_current.number);
    m_observer.CurrentNumberChanged(std::string(kCurrentNumberLabel) + " " + m_current.number);
    const std::string text = m_values->ExpandTemplate(m_setup.messageTemplate, m_current.id);
    m_observer.TextChanged(text);
    LogLine(kNumberLinePrefix + m_current.number);

    // 5. - 7. Coding and split.
    const OutgoingMessage message =
        PlanOutgoingMessage(m_current.number, text, m_options.reportRequire, m_env.reference);
    enum class NumberResult { Sent, Failed, Abandoned, InDoubt };
    NumberResult result = NumberResult::Sent;
    m_finishOnReference = false;
    m_numberFinished = false;
    if (message.partCount > kMaxParts) {
        // No concatenated message carries it: recorded as a failed send, and the run goes on.
        char line[512];
        std::snprintf(line, sizeof line, kTooManyPartsLine, m_current.number.c_str(), message.partCount);
        LogLine(line);
        RecordSend(text, kFailedSendMR, false);
        result = NumberResult::Failed;
    }
    // Right before the first message body goes to the modem: a run that ends before the answer is recorded
    // leaves the mark, and the next run knows that this number's result is unknown.
    bool marked = false;
    const auto markOnce = [&] {
        if (marked)
            return;
        const std::string mark = SendingMarkText(m_startTime, m_imei);
        Db(
            [&] {
                return SqlNote{mailing_sql::kSetSendingMark,
                               {TextParameter("prmStr", mark), IntParameter("prmInt", m_current.id)}};
            },
            [&] { SetSendingMark(m_db, m_current.id, mark); });
        marked = true;
    };
    const int parts = static_cast<int>(message.parts.size());
    for (int part = 1; part <= parts && result == NumberResult::Sent; ++part) {
        const OutgoingPart& piece = message.parts[static_cast<std::size_t>(part - 1)];
        const SendOutcome outcome = SendOneSms(
            m_channel, piece.pdu, piece.cmgsLength, [this] { CheckDevice(); }, markOnce);
        CheckDevice();
        switch (outcome) {
        case SendOutcome::Accepted:
            // Once a part is out, the rest of the series goes too: a stop now would leave a torn
            // message whose first parts the next run sends again.
            if (part < parts)
                m_channel.HoldStop(true);
            m_finishOnReference = part == parts;
            break;
        case SendOutcome::Refused:
            FinishNumberWithRecord(piece.text, kFailedSendMR, false);
            result = NumberResult::Failed;
            break;
        case SendOutcome::Abandoned:
            result = NumberResult::Abandoned;
            break;
        case SendOutcome::InDoubt:
            result = NumberResult::InDoubt;
            // An answer that comes after all, within the pause, settles it.
            m_finishOnReference = part == parts;
            break;
        }
        if (m_options.pauseSeconds > 0 && (index < count || part < parts))
            Pause();
        HandleResultLines(piece.text);
    }
    m_channel.HoldStop(false);
    m_finishOnReference = false;

    // 8., 9.
    switch (result) {
    case NumberResult::Sent:
        if (!m_numberFinished)
            Db(
                [&] {
                    return SqlNote{mailing_sql::kFinishNumber, {IntParameter("prmInt", m_current.id)}};
                },
                [&] { FinishNumber(m_db, m_current.id); });
        ++m_stats.processed;
        ++m_stats.sent;
        RecomputeReports();
        break;
    case NumberResult::Failed:
        // Recorded as failed and offered again by the next run; counted as handled.
        ++m_stats.processed;
        break;
    case NumberResult::Abandoned:
        // Stopped or cut off before anything went out: not handled, no record, offered again.
        if (marked)
            Db(
                [&] {
                    return SqlNote{mailing_sql::kClearSendingMark, {IntParameter("prmInt", m_current.id)}};
                },
                [&] { ClearSendingMark(m_db, m_current.id); });
        break;
    case NumberResult::InDoubt:
        if (m_numberFinished) {
            ++m_stats.processed;
            ++m_stats.sent;
            RecomputeReports();
            break;
        }
        // The message went out and no answer came: it may have been sent, so it is not sent again.
        LogLine(Printf(kUnknownResultLine, m_current.number));
        FinishNumberWithRecord(text, kUnknownResultMR, false);
        m_inDoubt.push_back(m_current.number);
        ++m_stats.inDoubt;
        ++m_stats.processed;
        break;
    }
    m_observer.ProgressChanged(m_stats.processed, m_stats.total);
    ShowStatistics();
    // 10.
    LogLine(kNextNumberLine);
    Pump();
}

// The record of the number's last answer, its processed flag (for an accepted or unknown result) and the
// end of its mark, in one transaction.
void MailingRun::FinishNumberWithRecord(const std::string& text, int reference, bool ok) {
    const bool processed = reference != kFailedSendMR;
    Transaction transaction(m_db);
    RecordSend(text, reference, ok);
    const char* statement = processed ? mailing_sql::kFinishNumber : mailing_sql::kClearSendingMark;
    Db(
        [&] {
            return SqlNote{statement, {IntParameter("prmInt", m_current.id)}};
        },
        [&] {
            if (processed)
                FinishNumber(m_db, m_current.id);
            else
                ClearSendingMark(m_db, m_current.id);
        });
    transaction.Commit();
    m_numberFinished = processed;
}

void MailingRun::Pause() {
    m_channel.DrainWait(static_cast<std::uint32_t>(m_options.pauseSeconds) * 1000);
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
        LogLine(Printf(kImeiLostLine, answer));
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
    Db([&] { return SendRecordNote(record, FormatStartTime(record.StartTime)); },
       [&] { return InsertSendRecord(m_db, record); });
    if (m_firstID == 0)
        m_firstID = Db(
            [&] {
                return SqlNote{"select max(ID) as MAXID from numberlog where IMEI=:prmStr",
                               {TextParameter("prmStr", m_imei)}};
            },
            [&] { return GetLastID(m_db, m_imei); });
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
    Db(
        [&] {
            return SqlNote{
                "update numberlog set ReportOrig=:prmStr,\nStatusSC=:prmInt,\n"
                "ReceiveTimeSC=:prmDT, ReceiveTimeClient=:prmDT2,\nMMS=:prmBool\nwhere ID=:prmInt4",
                {TextParameter("prmStr", pduLine), IntParameter("prmInt", report.Status),
                 DateTimeParameter("prmDT", report.SCTS), DateTimeParameter("prmDT2", report.DT),
                 BoolParameter("prmBool", report.MMS != 0)}};
        },
        [&] { return ApplyStatusReport(m_db, report, pduLine, matching); });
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
        m_observer.ProgressChanged(static_cast<int>(GetTickInterval(start, clock.Tick()) / 1000), seconds);
        ResultLineKind kind;
        std::string text;
        while (NextResultLine(m_channel, kind, text)) {
            if (kind == ResultLineKind::StatusReport && !text.empty()) {
                HandleStatusReport(text);
                allReceived = Db(
                    [&] {
                        return SqlNote{"SMSAllReportsReceived",
                                       {IntParameter("prmInt", m_firstID), IntParameter("prmInt2", m_lastID),
                                        TextParameter("prmStr", m_imei)}};
                    },
                    [&] { return SMSAllReportsReceived(m_db, m_firstID, m_lastID, m_imei); });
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
