// smsvexlor-cli mail: a mailing run over a stored list, in the foreground; Ctrl-C, SIGTERM and SIGHUP act
// as Stop.
#include "base/FillIn.h"
#include "base/InstanceSlots.h"
#include "base/TrafficLog.h"
#include "cli/CliCommon.h"
#include "cli/CliEvents.h"
#include "cli/CliOperator.h"
#include "cli/JointMailCommand.h"
#include "cli/MailScheduleOptions.h"
#include "cli/RunJson.h"
#include "journals/JournalText.h"
#include "lists/ListStorage.h"
#include "mailing/MailingRun.h"
#include "mailing/MailingTexts.h"
#include "mailing/ResendFailed.h"
#include "settings/SettingsStore.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <iostream>
#include <memory>
#include <optional>
#include <unistd.h>

namespace vexlor::cli {
namespace {

// The command line of "mail" as parsed. RunMail lays it over the stored settings, so a field must
// be able to say "not given": the optional numbers do so by being empty, the strings likewise, and
// --report and --no-report are two flags because neither of them means the setting. Times and
// hours are kept as text and read again in RunMail.
struct MailOptions {
    std::string name;
    std::vector<std::string> ports; // one run per port
    bool join = false;
    bool sameModem = false;
    // Excluded from being set together with restartList; with neither, a question about a
    // processed or half-processed list is declined.
    bool continueList = false;
    bool restartList = false;
    bool yes = false;
    // Optional, so that a given 0 is not mistaken for an absent option.
    std::optional<int> pause;
    bool report = false;
    bool noReport = false;
    std::optional<int> wait;
    bool resendUnknown = false;
    bool json = false;
    EventCommandOptions events;
    std::string at;            // --at: the scheduled start
    bool resendFailed = false; // --resend-failed
    // Used only with --resend-failed; empty leaves the choice of the mailing to MailingToResend.
    std::string start;         // --start: the mailing whose failed numbers are sent again
    std::string quietHours;    // --quiet-hours HH:MM-HH:MM, or "off"
    // 0 is a value of its own, no limit, and replaces the setting; an absent option keeps the
    // setting.
    std::optional<int> dailyLimit;
};

// The questions of a mailing answered from the flags; without a flag the run declines as Cancel or No.
class MailOperator : public Operator {
public:
    // Keeps references to both arguments, so the stream and the options must outlive the operator.
    MailOperator(std::ostream& out, const MailOptions& options) : m_out(out), m_options(options) {}

    void ShowMessage(const std::string& text, const std::string& caption, MessageIcon) override {
        // The numbers whose result is unknown are printed one a line by the observer.
        if (IsUnknownResultsMessage(text))
            return;
        // Remembered as the possible reason of a failure. The message skipped above does not get
        // this far, so it never replaces an earlier reason.
        m_last = CliOperator::OneLine(text);
        m_out << "[" << caption << "] " << m_last << std::endl;
    }

    Answer Ask(const Question& question) override {
        const std::string& text = question.text;
        Answer answer = Answer::No;
        // Questions are told apart by their exact text. The one about continuing has three
        // outcomes: --continue says Yes, --restart says No, and with neither flag Cancel gives up
        // the run. Whatever is not one of the two list questions falls to --yes.
        if (text == kRestartQuestion)
            answer = m_options.restartList ? Answer::Yes : Answer::No;
        else if (text == kContinueQuestion)
            answer = m_options.continueList  ? Answer::Yes
                     : m_options.restartList ? Answer::No
                                             : Answer::Cancel;
        else
            answer = m_options.yes ? Answer::Yes : Answer::No; // the signal questions
        // A question with only Yes and No cannot take Cancel, so declining becomes No.
        if (question.buttons == QuestionButtons::YesNo && answer == Answer::Cancel)
            answer = Answer::No;
        // A question is remembered like a message: if the answer ends the run, the text of that
        // question is the reason RunMail reports.
        m_last = CliOperator::OneLine(text);
        m_out << "[" << question.caption << "] " << m_last << " -> " << AnswerText(answer) << std::endl;
        return answer;
    }

    // Empty until something was shown or asked; RunMail then falls back on OutcomeText.
    const std::string& LastText() const { return m_last; }

private:
    static bool IsUnknownResultsMessage(const std::string& text) {
        // Matched as a pattern and not compared for equality, since the message arrives with its
        // values filled in.
        return FitsPattern(text, kUnknownResultsText);
    }

    static const char* AnswerText(Answer answer) {
        return answer == Answer::Yes ? "Да" : answer == Answer::No ? "Нет" : "Отмена";
    }

    std::ostream& m_out;
    const MailOptions& m_options;
    std::string m_last;
};

// One wording for the progress lines and for the final totals. Processed, sent and reported
// numbers are given as shares of the total, the stop list and unknown results as plain counts.
std::string StatisticsLine(const MailingStatistics& s) {
    return "Всего номеров: " + std::to_string(s.total) + "; Обработано: " + ShareText(s.processed, s.total) +
           "; Успешно отправлено: " + ShareText(s.sent, s.total) +
           "; Получено отчетов о доставке: " + ShareText(s.reports, s.total) +
           // Said only when the stop list kept a number back: without one the line is as it always was.
           (s.stopListed > 0 ? "; Пропущено (стоп-лист): " + std::to_string(s.stopListed) : std::string()) +
           "; Результат неизвестен: " + std::to_string(s.inDoubt);
}

// Prints the run: on a terminal one progress line redrawn in place, otherwise a line per change.
class PrintingObserver : public MailingObserver {
public:
    PrintingObserver(std::ostream& out, bool terminal) : m_out(out), m_terminal(terminal) {}

    void StageChanged(MailingStage stage) override {
        m_stage = stage;
        // Forgetting the wait makes the first one of the new stage print a full line, even if its
        // text is the same as before.
        m_wait.clear();
        Line(StageText(stage));
    }
    // On a terminal the countdown is redrawn in place; otherwise each wait is one line.
    void WaitChanged(GateReason reason, const std::string& text) override {
        // A new line is due for the first wait, for another reason, or for another text under the
        // same reason. The scheduled start is the exception: its text changes as a countdown, so
        // only its first line is printed and the later ones are redrawn on a terminal and dropped
        // elsewhere.
        const bool fresh = m_wait.empty() || reason != m_waitReason ||
                           (reason != GateReason::ScheduledStart && text != m_wait);
        m_waitReason = reason;
        m_wait = text;
        if (fresh)
            Line(text);
        else if (m_terminal)
            m_out << "\r" << text << "\x1b[K" << std::flush;
    }
    // The bare label means that no number is being worked on; off a terminal it is left out, as a
    // line without a number says nothing.
    void CurrentNumberChanged(const std::string& label) override {
        m_number = label;
        if (!m_terminal && label != kCurrentNumberLabel)
            Line(label);
        Redraw();
    }
    void StatisticsChanged(const MailingStatistics& statistics) override {
        // Unchanged figures are not repeated. The flag lets the first call through even when its
        // figures equal the initial ones, so a log starts with a line of totals.
        if (statistics == m_stats && m_statsShown)
            return;
        m_stats = statistics;
        m_statsShown = true;
        if (!m_terminal)
            Line(StatisticsLine(statistics));
        Redraw();
    }
    void ProgressChanged(int position, int maximum) override {
        m_position = position;
        m_maximum = maximum;
        Redraw();
    }
    void NotifyArrival(const std::string& sender, const std::string& text) override {
        Line("Принято СМС от " + sender + ": " + CliOperator::OneLine(text));
    }
    // The JSON record and the event command are independent: either can be on without the other.
    void ArrivalStored(const ReceivedLogRow& record) override {
        if (m_json)
            PrintJson(ReceivedRecordJson(record));
        if (m_events != nullptr)
            m_events->Received(record);
    }
    void ReportApplied(std::int64_t recordId) override {
        // m_db is used only under this test, which holds because RunEventCommands sets both
        // pointers together.
        if (m_events != nullptr)
            m_events->ReportApplied(*m_db, recordId);
    }
    // With --json the records go to standard output and everything else to `out`, standard error.
    void PrintJsonArrivals() { m_json = true; }
    // Keeps plain pointers, so events and db must outlive the run. Must be called before the run
    // starts, or early arrivals would trigger no command.
    void RunEventCommands(CliEvents& events, Database& db) {
        m_events = &events;
        m_db = &db;
    }
    void SendsInDoubt(const std::vector<std::string>& numbers) override {
        for (const std::string& number : numbers)
            Line("Результат отправки неизвестен: " + number);
    }
    void InformationBeep() override {
        if (m_terminal)
            m_out << '\a' << std::flush;
    }
    // Leaves the line of the progress bar, if one is open, so that the next output starts on a
    // fresh line. A second call does nothing, which lets RunMail call it on every way out.
    void Finish() {
        if (m_barShown)
            m_out << std::endl;
        m_barShown = false;
    }

private:
    // All full lines go through here. Closing the bar first keeps it from running into the text;
    // the next Redraw draws it again below.
    void Line(const std::string& text) {
        Finish();
        m_out << text << std::endl;
    }
    void Redraw() {
        if (!m_terminal)
            return;
        constexpr int kWidth = 30;
        // Multiplied as long long before dividing, so large counts do not overflow. Position 5 of
        // 20 gives 5 * 30 / 20 = 7 marks. A maximum of 0, as before the first progress call, gives
        // an empty bar instead of a division by zero.
        const int filled =
            m_maximum > 0 ? static_cast<int>(static_cast<long long>(m_position) * kWidth / m_maximum) : 0;
        // Limited to the width, as the position may pass the maximum; the rest is filled with
        // dots, which keeps the bar 30 characters long.
        std::string bar(static_cast<std::size_t>(std::min(filled, kWidth)), '#');
        bar.resize(kWidth, '.');
        std::string line = "\r[" + bar + "] " + std::to_string(m_position) + "/" + std::to_string(m_maximum);
        // While sending, the position is followed by the current number. In the other stages it
        // counts seconds, hence the unit right after it, and only the reports can still change.
        if (m_stage == MailingStage::Sending)
            line += "  " + m_number + "  отправлено " + ShareText(m_stats.sent, m_stats.total) +
                    "  отчетов " + ShareText(m_stats.reports, m_stats.total);
        else
            line += " с  отчетов " + ShareText(m_stats.reports, m_stats.total);
        // The line starts with a carriage return and ends with the code that erases to the end of
        // the line, so a shorter line leaves nothing of a longer one behind.
        m_out << line << "\x1b[K" << std::flush;
        m_barShown = true;
    }

    std::ostream& m_out;
    bool m_terminal;
    MailingStage m_stage = MailingStage::Sending;
    std::string m_number;
    MailingStatistics m_stats;
    bool m_statsShown = false;
    int m_position = 0;
    int m_maximum = 0;
    // True while the cursor stands at the end of a drawn bar without a line break.
    bool m_barShown = false;
    bool m_json = false;
    // Not owned; null until RunEventCommands, and then no commands are run.
    CliEvents* m_events = nullptr;
    Database* m_db = nullptr;
    GateReason m_waitReason = GateReason::None;
    // The wait last shown in this stage; empty when there was none.
    std::string m_wait;
};

// The type a signal handler may write: the handler only sets it, and the run asks for the stop
// later from ordinary code.
volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void OnInterrupt(int signal) {
    g_interrupted = 1;
    // A second Ctrl-C ends the program at once; SIGTERM and SIGHUP keep asking for the stop, so that the
    // end steps (the answer of the message in flight, the list's lock) always run.
    if (signal == SIGINT)
        std::signal(SIGINT, SIG_DFL);
}

// Ctrl-C, SIGTERM (kill, a service manager) and SIGHUP (the terminal closed) act as the Stop button while
// the run lasts.
class InterruptAsStop {
public:
    InterruptAsStop() {
        // Cleared before the handlers are installed, so a signal arriving right after is not lost.
        g_interrupted = 0;
        // Zeroed, so no flags are set: SA_RESTART is absent, and a blocking call may return early
        // when a signal arrives.
        struct sigaction action {};
        action.sa_handler = &OnInterrupt;
        sigemptyset(&action.sa_mask);
        // The handlers in force before are saved by index, in the order of kSignals, for the
        // destructor to put back.
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            sigaction(kSignals[i], &action, &m_previous[i]);
    }
    ~InterruptAsStop() {
        // Also undoes the default action that OnInterrupt may have set for SIGINT.
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            sigaction(kSignals[i], &m_previous[i], nullptr);
    }
    // A copy would put the old handlers back a second time, possibly while the other object is
    // still in use.
    InterruptAsStop(const InterruptAsStop&) = delete;
    InterruptAsStop& operator=(const InterruptAsStop&) = delete;

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction m_previous[std::size(kSignals)]{};
};

// The reason in the user's words; SQLite's message and the statement are in the traffic log of the run.
std::string DatabaseFailureLine(const StoreError& error) {
    return StoreErrorText(error) + " Рассылка остановлена.";
}

// Used when the run ended without a word from the operator. Finished is not a failure and has no
// text.
const char* OutcomeText(MailingOutcome outcome) {
    switch (outcome) {
    case MailingOutcome::Refused:
        return "Рассылка отклонена: по списку уже идет рассылка.";
    case MailingOutcome::Declined:
        return "Рассылка отменена.";
    case MailingOutcome::PortFailed:
        return "Ошибка открытия порта.";
    case MailingOutcome::PreparationFailed:
        return "Подготовка модема не выполнена.";
    case MailingOutcome::Finished:
        break;
    }
    return "";
}

// Runs one mailing from start to exit status. First come the checks and the merging of options
// into settings, then the logs, then either RunJointMail for several ports or a single MailingRun.
// Each handled way out ends the progress line, finishes the event commands and closes the logs
// before it returns or throws.
int RunMail(const MailOptions& options) {
    if (!ClaimInstanceNumber())
        throw CliFailure(InstanceLimitMessage());
    Database db = OpenCliStore(true);
    const auto catalogue = ReadListNames(db);
    // Points into the catalogue, so the catalogue must stay in scope to the end: the name is still
    // needed for the final record.
    const TListName* list = FindListName(catalogue, options.name);
    if (list == nullptr)
        throw CliFailure("Список \"" + options.name + "\" не найден.");

    const AppSettings settings = ReadSettings();
    // The stored settings are the base, and only options that were given replace them. With a
    // stored pause of 10, "--pause 5" gives 5 and no option leaves 10.
    MailingOptions mailing = MailingOptionsFrom(settings);
    if (options.pause)
        mailing.pauseSeconds = *options.pause;
    if (options.report)
        mailing.reportRequire = true;
    if (options.noReport)
        mailing.reportRequire = false;
    if (options.wait)
        mailing.reportWaitMinutes = *options.wait;
    // Set from the flag in both directions, so sending again to numbers with an unknown result
    // always takes an explicit --resend-unknown.
    mailing.unknownSends = options.resendUnknown ? UnknownSends::Resend : UnknownSends::Record;
    mailing.join = options.join ? JoinRunning::Join : JoinRunning::Refuse;
    mailing.sameModemPerNumber = options.sameModem;
    // The parser checked this text already but kept no result; here it is read into the rules the
    // run will use.
    if (!options.quietHours.empty() && !ParseQuietHours(options.quietHours, mailing.sending))
        throw CliFailure("--quiet-hours: ожидается промежуток вида \"21:00-09:00\" или off.");
    if (options.dailyLimit)
        mailing.sending.dailyLimit = *options.dailyLimit;
    if (!options.at.empty()) {
        // Read again for the same reason. An empty result is still possible if the time was
        // accepted at parsing and has passed since, so it is tested once more.
        mailing.sending.startAt = ParseStartAt(options.at);
        if (!mailing.sending.startAt)
            throw CliFailure("--at: ожидается дата и время вида \"ГГГГ-ММ-ДД ЧЧ:ММ\".");
    }
    // The port is left empty here and filled in below, once it is known whether it comes from the
    // options or from the settings.
    MailingSetup setup{"", list->ID, list->Name, list->TextSMS};
    if (options.resendFailed) {
        setup.resendFailedOf = MailingToResend(db, options.start, *list);
        std::cout << "Повтор неудачных из рассылки от " << StartTimeForDisplay(setup.resendFailedOf)
                  << std::endl;
    }
    // The setting counts only when no --port was given. With several ports this is just the first;
    // the joint run gets the whole list.
    const std::string port = options.ports.empty() ? settings.COMPort : options.ports.front();
    if (port.empty())
        throw CliFailure(kNoPortText);
    setup.portName = port;

    // Started after the checks above, whose failures therefore have no logs to close.
    StartLogs(InstanceNumber());
    // With --json standard output holds JSON Lines only; the rest goes to standard error.
    std::ostream& out = options.json ? std::cerr : std::cout;
    // Asked of the stream the progress goes to: with --json that is standard error, so a
    // redirected standard output does not turn off the bar.
    const bool terminal = isatty(options.json ? STDERR_FILENO : STDOUT_FILENO) == 1;
    MailOperator op(out, options);
    CliEvents events(options.events, settings, LogKind::PR_S);
    if (options.ports.size() > 1) {
        // Limited to this block; the single run below installs its own.
        InterruptAsStop interrupt;
        try {
            const int status = RunJointMail(
                *list, options.ports, setup.resendFailedOf, mailing, op, [] { return g_interrupted != 0; },
                [&op] { return op.LastText(); }, out, terminal, {options.json, &events, &db});
            // Finished before the logs stop, as the event commands were given a log kind to write
            // under.
            events.Finish();
            StopLogs();
            // Only a success is turned into the status for a stop; a failing status is kept even
            // after Ctrl-C.
            return status == 0 && g_interrupted ? kStoppedStatus : status;
        } catch (...) {
            // The same closing steps for any exception, which then goes on unchanged to the
            // caller.
            events.Finish();
            FlushLogs();
            StopLogs();
            throw;
        }
    }
    PrintingObserver observer(out, terminal);
    if (options.json)
        observer.PrintJsonArrivals();
    observer.RunEventCommands(events, db);
    InterruptAsStop interrupt;
    MailingEnvironment environment;
    // The reply settings are taken once, now, and the same values are returned on each call, so a
    // change of settings during the run has no effect on it.
    environment.stopListReplies = [replies = StopListReplySettingsFrom(settings)] { return replies; };
    // The hook has to exist before the run, as the environment is passed to its constructor, yet
    // it needs the run. It therefore holds a reference to this pointer, which is set right after
    // construction; until then the hook does nothing.
    MailingRun* running = nullptr;
    environment.hooks.pump = [&running] {
        // Repeated on each call of the hook while the flag is set, so RequestStop may be called
        // more than once for one signal.
        if (g_interrupted && running != nullptr)
            running->RequestStop();
    };
    MailingRun run(db, op, observer, nullptr, environment);
    running = &run;
    MailingOutcome outcome;
    try {
        outcome = run.Start(setup, mailing);
    } catch (const StoreError& error) {
        // The counts as far as the run got, then the failure as one line on standard error.
        observer.Finish();
        // The run object was built outside the try block, so its counts can still be read after
        // the exception.
        out << "Итог: " << StatisticsLine(run.Statistics()) << std::endl;
        events.Finish();
        FlushLogs();
        StopLogs();
        throw CliFailure(DatabaseFailureLine(error));
    } catch (...) {
        observer.Finish();
        events.Finish();
        FlushLogs();
        StopLogs();
        throw;
    }
    observer.Finish();
    // Collected once and used for both the event command and the JSON summary, so the two report
    // the same figures.
    const RunEnd end{list->Name,       run.Statistics(), run.Stopped(),
                     run.DeviceLost(), run.Imei(),       run.StartTime()};
    // Finished includes a run that was stopped on the way; one that was refused or did not open
    // has no end to report.
    if (outcome == MailingOutcome::Finished)
        events.MailEnded(end);
    events.Finish();
    FlushLogs();
    StopLogs();
    // Thrown after the logs are closed. The operator's last line is preferred, since it names the
    // actual message or the declined question; the general text serves when nothing was said.
    if (outcome != MailingOutcome::Finished)
        throw CliFailure(op.LastText().empty() ? OutcomeText(outcome) : op.LastText());

    const MailingStatistics& s = run.Statistics();
    // The stored records of this run are read from the journal by IMEI and start time and printed
    // before the summary, which makes the summary the last JSON line.
    if (options.json) {
        PrintRunRecords(db, run.Imei(), run.StartTime());
        PrintJson(RunSummaryJson(end));
    }
    out << "Итог: " << StatisticsLine(s) << std::endl;
    // The run counts as finished even when it was cut short; DeviceLost tells a modem that went
    // away from a stop on request.
    if (run.Stopped())
        out << (run.DeviceLost() ? "Рассылка остановлена: модем отключен." : "Рассылка остановлена.")
            << std::endl;
    out << "IMEI: " << run.Imei() << "; начало: " << FormatStartTime(run.StartTime()) << std::endl;
    // A script tells a run the operator stopped from one that went to its end.
    return run.Stopped() && g_interrupted ? kStoppedStatus : 0;
}

// Declares "mail". Checks that need no database are done during parsing, where an error is wrong
// usage; the rest is left to RunMail. The options object is shared, as the parser writes into it
// and the action reads it later.
void AddMailCommands(CLI::App& app) {
    auto options = std::make_shared<MailOptions>();
    auto* mail =
        app.add_subcommand("mail", "Разослать сохраненный список через модем (Ctrl-C останавливает)");
    mail->add_option("--name", options->name, "Сохраненный список")->required();
    // Repeating the option collects all ports, and each --port takes exactly one value. Without
    // the second setting an option backed by a vector would also swallow the words that follow it.
    mail->add_option("--port", options->ports,
                     "Последовательный порт (по умолчанию настройка COMPort); можно повторять: по модему на "
                     "порт, все рассылают список вместе")
        ->take_all()
        ->allow_extra_args(false);
    mail->add_flag("--join", options->join,
                   "Присоединиться с этим модемом к рассылке списка, которую ведет другая копия программы");
    mail->add_flag("--same-modem", options->sameModem,
                   "Несколько модемов: на каждый номер всегда отправлять через один и тот же модем "
                   "(следующий, если он выбыл)");
    auto* cont = mail->add_flag("--continue", options->continueList,
                                "Список обработан не полностью: разослать необработанным номерам");
    auto* restart = mail->add_flag("--restart", options->restartList,
                                   "Обработанный список: начать заново со всеми номерами");
    // Together they would give opposite answers to the question about continuing.
    cont->excludes(restart);
    mail->add_flag("--yes", options->yes, "Отвечать \"Да\" на вопросы об уровне сигнала (иначе \"Нет\")");
    mail->add_option("--pause", options->pause,
                     "Пауза между СМС в секундах (по умолчанию настройка SMSDelay)")
        ->check(CLI::Range(kMinSMSDelay, kMaxSMSDelay));
    auto* report = mail->add_flag("--report", options->report, "Запросить отчеты о доставке");
    auto* noReport = mail->add_flag("--no-report", options->noReport, "Не запрашивать отчеты о доставке");
    report->excludes(noReport);
    mail->add_flag(
        "--resend-unknown", options->resendUnknown,
        "Отправить заново номерам с неизвестным результатом (прошлая рассылка прервалась, когда модем "
        "уже получил их СМС); без флага они записываются с неизвестным результатом");
    mail->add_option("--wait", options->wait, "Минут ожидания отчетов о доставке после последнего номера")
        ->check(CLI::Range(kMinReportWaitForMins, kMaxReportWaitForMins));
    AddJsonFlag(mail, options->json);
    AddEventCommandOptions(mail, options->events, kOnReceive | kOnReport | kOnMailEnd);
    // A check that returns an empty string accepts the value. The parsed time is thrown away, and
    // the text is what is stored.
    mail->add_option(
            "--at", options->at,
            "Начать в это местное время, \"ГГГГ-ММ-ДД ЧЧ:ММ\" (можно с секундами); программа ждет его, "
            "Ctrl-C отменяет. Время раньше текущей минуты не принимается")
        ->check([](const std::string& text) {
            return ParseStartAt(text) ? std::string() : "ожидается дата и время вида \"ГГГГ-ММ-ДД ЧЧ:ММ\"";
        });
    auto* resend =
        mail->add_flag("--resend-failed", options->resendFailed,
                       "Новая рассылка тем номерам рассылки списка (см. --start), на которые СМС не "
                       "удалось отправить или которым оно по отчету не доставлено");
    // Refused without --resend-failed, as a start has no meaning for a mailing of the whole list.
    mail->add_option(
            "--start", options->start,
            "С --resend-failed: начало рассылки, \"дд.мм.гггг чч:мм:сс\", как в журнале (по умолчанию "
            "последняя рассылка списка)")
        ->needs(resend)
        ->check([](const std::string& text) {
            std::string stored;
            return StoredStartTime(text, stored)
                       ? std::string()
                       : "ожидается время начала рассылки вида \"дд.мм.гггг чч:мм:сс\"";
        });
    // Parsed into a scratch object just to judge the text, so that a wrong interval is refused
    // before the database is opened.
    mail->add_option(
            "--quiet-hours", options->quietHours,
            "Ничего не отправлять в эти часы местного времени, \"21:00-09:00\", или \"off\" (по умолчанию "
            "настройки)")
        ->check([](const std::string& text) {
            SendingRules rules;
            return ParseQuietHours(text, rules) ? std::string()
                                                : "ожидается промежуток вида \"21:00-09:00\" или off";
        });
    // 0 is within the range and lifts the limit for this run, whatever the setting says.
    mail->add_option(
            "--daily-limit", options->dailyLimit,
            "Частей СМС с одного модема за календарный день, 0 без ограничения (по умолчанию настройки)")
        ->check(CLI::Range(0, kMaxDailySmsLimit));
    SetAction(mail, [options] { return RunMail(*options); });
}

// Constructed before main; it passes on AddMailCommands, which has no other reference here.
const CommandGroup group(&AddMailCommands);

} // namespace
} // namespace vexlor::cli
