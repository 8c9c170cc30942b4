#include "cli/JointMailCommand.h"

#include "base/TrafficLog.h"
#include "cli/CliCommon.h"
#include "cli/CliOperator.h"
#include "mailing/JointMailing.h"
#include "mailing/MailingStatistics.h"
#include "store/StoreError.h"
#include "store/StoreLocation.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace vexlor::cli {

namespace {

std::string TotalsLine(const JointTotals& t) {
    return "Всего номеров: " + std::to_string(t.total) + "; Обработано: " + ShareText(t.processed, t.total) +
           "; Успешно отправлено: " + ShareText(t.sent, t.total) + "; Ошибок: " + std::to_string(t.errors) +
           "; Результат неизвестен: " + std::to_string(t.inDoubt) + "; Модемов: " + std::to_string(t.modems) +
           (t.stopListed > 0 ? "; Пропущено (стоп-лист): " + std::to_string(t.stopListed) : std::string());
}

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
    const int filled =
        totals.total > 0 ? static_cast<int>(static_cast<long long>(totals.processed) * kWidth / totals.total)
                         : 0;
    std::string bar(static_cast<std::size_t>(std::min(filled, kWidth)), '#');
    bar.resize(kWidth, '.');
    out << "\r[" << bar << "] " << totals.processed << "/" << totals.total << "  модемов " << totals.modems
        << "  отправлено " << ShareText(totals.sent, totals.total) << "  ошибок " << totals.errors << "\x1b[K"
        << std::flush;
    barShown = true;
}

bool SameTotals(const JointTotals& a, const JointTotals& b) {
    return a.total == b.total && a.processed == b.processed && a.sent == b.sent && a.errors == b.errors &&
           a.inDoubt == b.inDoubt && a.stopListed == b.stopListed && a.modems == b.modems;
}

} // namespace

int RunJointMail(const TListName& list, const std::vector<std::string>& ports, const MailingOptions& options,
                 Operator& op, const std::function<bool()>& interrupted,
                 const std::function<std::string()>& lastText, std::ostream& out, bool terminal) {
    JointMailing::Hooks hooks;
    const std::filesystem::path file = DatabaseFile();
    hooks.openDatabase = [file] { return OpenStore(file); };
    JointMailing mailing(op, hooks);
    mailing.Start({list.ID, list.Name, list.TextSMS, ports}, options);

    bool barShown = false;
    JointTotals shown{-1, -1, -1, -1, -1, -1};
    bool stopAsked = false;
    while (mailing.Running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (!stopAsked && interrupted()) {
            stopAsked = true;
            mailing.RequestStop();
        }
        const JointTotals totals = mailing.Totals();
        if (totals.total > 0 && !SameTotals(totals, shown)) {
            ShowProgress(out, terminal, totals, barShown);
            shown = totals;
        }
    }
    mailing.Wait();
    if (barShown)
        out << std::endl;
    FlushLogs();

    const std::vector<JointRunResult>& results = mailing.Results();
    bool anyFinished = false;
    for (const JointRunResult& result : results)
        anyFinished =
            anyFinished || (result.started && !result.error && result.outcome == MailingOutcome::Finished);
    for (const JointRunResult& result : results)
        for (const std::string& number : result.inDoubt)
            out << "Результат отправки неизвестен: " << number << std::endl;
    if (mailing.Opened()) {
        out << "Итог: " << TotalsLine(mailing.Totals()) << std::endl;
        for (const ModemFigures& figures : mailing.Figures())
            out << ModemLine(figures) << std::endl;
    }
    if (!anyFinished) {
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
    if (mailing.StopRequested())
        out << "Рассылка остановлена." << std::endl;
    TDateTime start = 0;
    for (const JointRunResult& result : results)
        start = std::max(start, result.startTime);
    out << "Начало: " << FormatStartTime(start) << std::endl;
    return 0;
}

} // namespace vexlor::cli
