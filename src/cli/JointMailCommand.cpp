/*
 * Runs one mailing list through several modems at once and reports on it as text, JSON and event
 * commands. RunJointMail hands the ports to JointMailing, whose runs call back from their own
 * threads, while the calling thread polls the totals, redraws the progress and passes on a request
 * to stop. Results are read only after the runs have been waited for. If no modem finished its
 * run, the function ends in an exception; otherwise the summary goes to the mail-end command and
 * the JSON output.
 */
#include "cli/JointMailCommand.h"

#include "base/TrafficLog.h"
#include "cli/CliCommon.h"
#include "cli/CliOperator.h"
#include "cli/JsonOutput.h"
#include "journals/SendLogView.h"
#include "mailing/JointMailing.h"
#include "mailing/MailingStatistics.h"
#include "store/StoreError.h"
#include "store/StoreLocation.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>
#include <utility>

namespace vexlor::cli {

namespace {

std::string TotalsLine(const JointTotals& t) {
    return "Всего номеров: " + std::to_string(t.total) + "; Обработано: " + ShareText(t.processed, t.total) +
           "; Успешно отправлено: " + ShareText(t.sent, t.total) + "; Ошибок: " + std::to_string(t.errors) +
           "; Результат неизвестен: " + std::to_string(t.inDoubt) + "; Модемов: " + std::to_string(t.modems) +
           (t.stopListed > 0 ? "; Пропущено (стоп-лист): " + std::to_string(t.stopListed) : std::string());
}

// An unknown IMEI is shown as "-". The count of unknown results appears only when it is above
// zero, and the modem's message only when it dropped out.
std::string ModemLine(const ModemFigures& f) {
    std::string line = "Модем " + f.port + ": IMEI " + (f.imei.empty() ? "-" : f.imei) + "; отправлено " +
                       std::to_string(f.sent) + "; ошибок " + std::to_string(f.errors);
    if (f.inDoubt > 0)
        line += "; результат неизвестен " + std::to_string(f.inDoubt);
    line += "; " + std::string(ModemRunStateText(f.state));
    if (f.state == ModemRunState::DroppedOut && !f.message.empty())
        line += ": " + CliOperator::OneLine(f.message);
    return line;
}

// The progress: on a terminal one line redrawn in place, otherwise a line whenever the totals change.
void ShowProgress(std::ostream& out, bool terminal, const JointTotals& totals, bool& barShown) {
    if (!terminal) {
        out << TotalsLine(totals) << std::endl;
        return;
    }
    constexpr int kWidth = 30;
    // Widened before multiplying, since processed * 30 overflows a 32-bit int above about 71
    // million. With 45 of 60 processed, 45 * 30 / 60 gives 22 filled cells and 8 dots. An empty
    // list gives 0 instead of a division by zero.
    const int filled =
        totals.total > 0 ? static_cast<int>(static_cast<long long>(totals.processed) * kWidth / totals.total)
                         : 0;
    std::string bar(static_cast<std::size_t>(std::min(filled, kWidth)), '#');
    bar.resize(kWidth, '.');
    // The carriage return goes back to the start of the line and "\x1b[K" erases what a longer
    // previous line left behind. With no line end, the flush is what makes the bar appear at once.
    out << "\r[" << bar << "] " << totals.processed << "/" << totals.total << "  модемов " << totals.modems
        << "  отправлено " << ShareText(totals.sent, totals.total) << "  ошибок " << totals.errors << "\x1b[K"
        << std::flush;
    // Tells the caller that the cursor is still on the bar's line, which must be ended before
    // other text is printed.
    barShown = true;
}

// A figure that the progress shows has to be compared here too, or a change in it alone would not
// be printed.
bool SameTotals(const JointTotals& a, const JointTotals& b) {
    return a.total == b.total && a.processed == b.processed && a.sent == b.sent && a.errors == b.errors &&
           a.inDoubt == b.inDoubt && a.stopListed == b.stopListed && a.modems == b.modems;
}

// Fixed codes for programs that read the JSON; the wording for people goes separately into
// "state_text".
const char* ModemStateCode(ModemRunState state) {
    switch (state) {
    case ModemRunState::Waiting:
        return "waiting";
    case ModemRunState::Preparing:
        return "preparing";
    case ModemRunState::Sending:
        return "sending";
    case ModemRunState::WaitingForReports:
        return "waiting-for-reports";
    case ModemRunState::Finished:
        return "finished";
    case ModemRunState::Stopped:
        return "stopped";
    case ModemRunState::DroppedOut:
        return "dropped-out";
    case ModemRunState::NotStarted:
        return "not-started";
    }
    return "";
}

// The send-journal records of every modem, each once (two ports of one modem share its records).
void PrintJointRecords(Database& db, const std::vector<JointRunResult>& results) {
    std::set<std::pair<std::string, TDateTime>> printed;
    for (const JointRunResult& result : results) {
        // A run without a start time has no records to look up. Of two ports with the same IMEI
        // and start time only the first is printed, and its port name goes into the records.
        if (result.startTime == 0 || !printed.insert({result.imei, result.startTime}).second)
            continue;
        SendLogFilter filter;
        filter.IMEIs = {result.imei};
        filter.StartTimes = {FormatStartTime(result.startTime)};
        SendLogView(db, filter).ForEach([&result](const SendLogRow& row) {
            JsonObject object = SentRecordJson(row);
            object["port"] = result.port;
            PrintJson(object);
        });
    }
}

// {"type":"summary", "list", the totals, "stopped", "device_lost", "start_time", "modems": [one a port]}.
JsonObject JointSummaryJson(const std::string& list, const JointTotals& totals,
                            const std::vector<ModemFigures>& figures,
                            const std::vector<JointRunResult>& results, bool stopped, TDateTime start) {
    JsonObject object;
    object["type"] = "summary";
    object["list"] = list;
    object["total"] = totals.total;
    object["processed"] = totals.processed;
    object["sent"] = totals.sent;
    object["errors"] = totals.errors;
    // The number of reports is summed from the modems' figures, unlike the other counts, which
    // come from the totals.
    int reports = 0;
    for (const ModemFigures& f : figures)
        reports += f.reports;
    object["reports"] = reports;
    object["in_doubt"] = totals.inDoubt;
    object["stop_listed"] = totals.stopListed;
    // One lost device is enough to set the flag for the whole mailing; the modems' own flags below
    // tell which it was.
    bool deviceLost = false;
    for (const JointRunResult& result : results)
        deviceLost = deviceLost || result.deviceLost;
    object["stopped"] = stopped;
    object["device_lost"] = deviceLost;
    // A start of 0 means that no run got a start time, and is passed on as no time rather than as
    // a date.
    object["start_time"] = JsonTime(start == 0 ? std::nullopt : std::optional<TDateTime>(start));
    JsonObject modems = JsonObject::array();
    for (std::size_t i = 0; i < figures.size(); ++i) {
        const ModemFigures& f = figures[i];
        JsonObject modem;
        modem["port"] = f.port;
        modem["imei"] = f.imei;
        modem["state"] = ModemStateCode(f.state);
        modem["state_text"] = ModemRunStateText(f.state);
        modem["sent"] = f.sent;
        modem["errors"] = f.errors;
        modem["in_doubt"] = f.inDoubt;
        modem["stop_listed"] = f.stopListed;
        modem["reports"] = f.reports;
        // Figures and results are matched by position, so both must follow the same order of
        // modems. The size check covers a modem that has figures but no result.
        modem["device_lost"] = i < results.size() && results[i].deviceLost;
        modem["message"] = f.state == ModemRunState::DroppedOut ? CliOperator::OneLine(f.message) : "";
        modems.push_back(std::move(modem));
    }
    object["modems"] = std::move(modems);
    return object;
}

// The wait of the first modem's run before it starts (just after a server restart), as a line; the waits
// of the sending rules are not printed here, as before.
class WaitPrinter : public MailingObserver {
public:
    explicit WaitPrinter(std::ostream& out) : m_out(out) {}
    void WaitChanged(GateReason reason, const std::string& text) override {
        // The same text repeated is printed once.
        if (reason == GateReason::CopiesAwaited && text != m_shown)
            m_out << text << std::endl;
        // Remembered for the other reasons too, so a wait for copies that returns after a
        // different wait is printed again.
        m_shown = text;
    }

private:
    std::ostream& m_out;
    std::string m_shown;
};

} // namespace

int RunJointMail(const TListName& list, const std::vector<std::string>& ports,
                 const std::string& resendFailedOf, const MailingOptions& options, Operator& op,
                 const std::function<bool()>& interrupted, const std::function<std::string()>& lastText,
                 std::ostream& out, bool terminal, const JointMailOutput& output) {
    // The hooks hold references to this function's arguments and locals, so these must stay alive
    // until the runs have ended.
    JointMailing::Hooks hooks;
    // The database in use, a server's included: each modem's run opens its own connection.
    hooks.openDatabase = [] { return OpenStore(); };
    // On the runs' threads: the printing is serialised by PrintJson, the commands run on the events' own.
    hooks.arrivalStored = [&output, &ports](std::size_t index, const ReceivedLogRow& record) {
        if (output.json) {
            JsonObject object = ReceivedRecordJson(record);
            // `index` is the modem's position in `ports`, which gives the record its port name.
            object["port"] = ports[index];
            PrintJson(object);
        }
        if (output.events != nullptr)
            output.events->Received(record);
    };
    hooks.reportApplied = [&output](std::size_t, Database& db, std::int64_t recordId) {
        if (output.events != nullptr)
            output.events->ReportApplied(db, recordId);
    };
    // Declared before the mailing and so destroyed after it: the first run's observer outlives the
    // object that uses it.
    WaitPrinter waits(out);
    hooks.firstObserver = &waits;
    JointMailing mailing(op, hooks);
    mailing.Start({list.ID, list.Name, list.TextSMS, ports, resendFailedOf}, options);

    bool barShown = false;
    // No real count is -1, so the first totals with a non-empty list always differ and are
    // printed.
    JointTotals shown{-1, -1, -1, -1, -1, -1};
    bool stopAsked = false;
    while (mailing.Running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // The stop is requested once. The loop then goes on, still showing progress, until the
        // runs have ended by themselves.
        if (!stopAsked && interrupted()) {
            stopAsked = true;
            mailing.RequestStop();
        }
        const JointTotals totals = mailing.Totals();
        // Nothing is shown while the total is still 0.
        if (totals.total > 0 && !SameTotals(totals, shown)) {
            ShowProgress(out, terminal, totals, barShown);
            shown = totals;
        }
    }
    // Has to come before the results are read below, as the runs fill them in.
    mailing.Wait();
    if (barShown)
        out << std::endl;
    FlushLogs();

    const std::vector<JointRunResult>& results = mailing.Results();
    // One modem that started, met no error and finished makes the mailing a success, even if
    // others dropped out.
    bool anyFinished = false;
    for (const JointRunResult& result : results)
        anyFinished =
            anyFinished || (result.started && !result.error && result.outcome == MailingOutcome::Finished);
    // Printed before the check for failure, so that the numbers with an unknown result are named
    // even when the command ends with an error.
    for (const JointRunResult& result : results)
        for (const std::string& number : result.inDoubt)
            out << "Результат отправки неизвестен: " << number << std::endl;
    if (mailing.Opened()) {
        out << "Итог: " << TotalsLine(mailing.Totals()) << std::endl;
        for (const ModemFigures& figures : mailing.Figures())
            out << ModemLine(figures) << std::endl;
    }
    if (!anyFinished) {
        // A database error is reworded as a one-line refusal; an exception of another type leaves
        // this function unchanged. With no exception stored, the operator's last text gives the
        // reason, or a general sentence if there is none.
        if (const std::exception_ptr error = mailing.FirstError()) {
            try {
                std::rethrow_exception(error);
            } catch (const StoreError& storeError) {
                throw CliFailure(StoreErrorText(storeError) + " Рассылка остановлена.");
            }
        }
        const std::string text = lastText();
        throw CliFailure(text.empty() ? "Рассылка не выполнена." : text);
    }
    // The latest start among the runs. Runs that never started hold 0 and so do not affect the
    // maximum.
    TDateTime start = 0;
    for (const JointRunResult& result : results)
        start = std::max(start, result.startTime);
    if (output.json || output.events != nullptr) {
        // A modem dropping out leaves the list to the others: stopped is the Stop of the whole mailing.
        const JsonObject summary = JointSummaryJson(list.Name, mailing.Totals(), mailing.Figures(), results,
                                                    mailing.StopRequested(), start);
        if (output.events != nullptr)
            output.events->MailEnded(summary);
        // The records come first and the summary last, so a reader of the JSON can take the
        // summary as the end of the output.
        if (output.json && output.db != nullptr) {
            PrintJointRecords(*output.db, results);
            PrintJson(summary);
        }
    }
    if (mailing.StopRequested())
        out << "Рассылка остановлена." << std::endl;
    out << "Начало: " << FormatStartTime(start) << std::endl;
    return 0;
}

} // namespace vexlor::cli
