#pragma once

#include "journals/ReceivedStore.h"
#include "link/ModemAnswers.h"
#include "mailing/MailingStatistics.h"
#include "mailing/SendingGate.h"

#include <string>
#include <vector>

namespace vexlor {

enum class MailingStage { Sending, WaitingForReports };

inline constexpr const char* kStageSendingText = "Этап: рассылка СМС";
inline constexpr const char* kStageWaitingText = "Этап: ожидание отчетов о доставке";

inline const char* StageText(MailingStage stage) {
    return stage == MailingStage::Sending ? kStageSendingText : kStageWaitingText;
}

// What a mailing run shows while it goes: the mailing window on the desktop (through queued signals from
// its worker thread), the progress lines of the command line, the records of a test. Every call comes
// from the thread that runs the mailing. Questions and messages go through the Operator instead.
class MailingObserver : public ArrivalNotifier {
public:
    // Start, Close and the three settings are locked, Stop is usable.
    virtual void RunStarted() {}
    // The stage label; the waiting stage also turns the progress bar red.
    virtual void StageChanged(MailingStage) {}
    // The run waits before its next number (the scheduled start, the quiet hours, the modem's daily
    // limit): the stage text, given again whenever it changes (the countdown of a scheduled start every
    // second). The end of the wait is StageChanged(Sending).
    virtual void WaitChanged(GateReason /*reason*/, const std::string& /*stageText*/) {}
    // "Текущий номер:" alone, or followed by the number being sent.
    virtual void CurrentNumberChanged(const std::string& /*label*/) {}
    // The text of the message being sent.
    virtual void TextChanged(const std::string& /*text*/) {}
    virtual void StatisticsChanged(const MailingStatistics&) {}
    virtual void ProgressChanged(int /*position*/, int /*maximum*/) {}
    virtual void SignalChanged(const SignalIndicator&) {}
    // Start and Close usable again, Stop not; "Журнал" usable exactly when `journalAvailable`.
    virtual void RunEnded(bool /*journalAvailable*/) {}
    // A run that went through to its end (a stopped one included) ends with the system's information beep.
    virtual void InformationBeep() {}
    // Numbers recorded with an unknown result (their message went to the modem, no answer was recorded),
    // as entered in the list; the operator hears of them through a message as well.
    virtual void SendsInDoubt(const std::vector<std::string>& /*numbers*/) {}
    // A delivery report completed the send-journal record with this ID (stored already).
    virtual void ReportApplied(std::int64_t /*recordId*/) {}
    // An incoming message received during the run was stored whole.
    void NotifyArrival(const std::string& /*sender*/, const std::string& /*text*/) override {}
};

} // namespace vexlor
