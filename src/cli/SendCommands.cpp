// smsvexlor-cli send: one message to one number, through the mailing run; Ctrl-C, SIGTERM and SIGHUP stop
// it as the Stop button would.
#include "base/InstanceSlots.h"
#include "base/TrafficLog.h"
#include "base/Utf8.h"
#include "cli/CliCommon.h"
#include "cli/CliEvents.h"
#include "cli/CliOperator.h"
#include "cli/RunJson.h"
#include "mailing/OneOffSend.h"
#include "settings/SettingsStore.h"

#include <csignal>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>

namespace vexlor::cli {
namespace {

struct SendOptions {
    std::string to;
    std::string text;
    std::string port;
    bool report = false;
    std::optional<int> wait;
    bool yes = false;
    bool json = false;
    EventCommandOptions events;
};

// A signal handler may portably write only a volatile sig_atomic_t, so it just sets this flag; the
// pump hook in RunSend does the actual stopping.
volatile std::sig_atomic_t g_stopAsked = 0;

extern "C" void AskSendToStop(int) {
    g_stopAsked = 1;
}

// The stop signals for the time of the send; the handlers before come back afterwards.
class SendStopSignals {
public:
    // Clears the flag before the handlers go in, so that a signal arriving right after
    // installation is not wiped out. sa_flags stays 0, without SA_RESTART.
    SendStopSignals() {
        g_stopAsked = 0;
        struct sigaction action {};
        action.sa_handler = &AskSendToStop;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            sigaction(kSignals[i], &action, &m_previous[i]);
    }
    ~SendStopSignals() {
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            sigaction(kSignals[i], &m_previous[i], nullptr);
    }
    SendStopSignals(const SendStopSignals&) = delete;
    SendStopSignals& operator=(const SendStopSignals&) = delete;

private:
    // The position of a signal here is also the index of its saved handler in m_previous, which
    // takes its size from this array; a signal added here is installed and restored by the same
    // loops.
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction m_previous[std::size(kSignals)]{};
};

// Says what the run does: the stages, messages that arrive meanwhile, a send in doubt.
class SendObserver : public MailingObserver {
public:
    // Keeps references only, so the stream, the events and the database must outlive the observer;
    // RunSend declares them before it.
    SendObserver(std::ostream& out, bool json, CliEvents& events, Database& db)
        : m_out(out), m_json(json), m_events(events), m_db(db) {}
    void StageChanged(MailingStage stage) override {
        if (stage == MailingStage::WaitingForReports)
            m_out << "Ожидание отчета о доставке" << std::endl;
    }
    // The arrival in readable form, on the progress stream; ArrivalStored prints the JSON object
    // for the stored record.
    void NotifyArrival(const std::string& sender, const std::string& text) override {
        m_out << "Принято СМС от " << sender << ": " << CliOperator::OneLine(text) << std::endl;
    }
    void ArrivalStored(const ReceivedLogRow& record) override {
        if (m_json)
            PrintJson(ReceivedRecordJson(record));
        m_events.Received(record);
    }
    void ReportApplied(std::int64_t recordId) override { m_events.ReportApplied(m_db, recordId); }
    void SendsInDoubt(const std::vector<std::string>& numbers) override {
        for (const std::string& number : numbers)
            m_out << "Результат отправки неизвестен: " << number << std::endl;
    }

private:
    std::ostream& m_out;
    bool m_json;
    CliEvents& m_events;
    Database& m_db;
};

// Takes the input to its end byte for byte, line breaks included, so text piped from echo keeps
// its final newline. Empty input passes here and is left to OneOffRefusal.
std::string ReadStandardInput() {
    std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    if (!IsValidUtf8(text))
        throw CliFailure("Текст СМС на стандартном вводе не в кодировке UTF-8.");
    return text;
}

// Sends one message through OneOffSend and turns the result into output and an exit status. The
// options come by value because a text of "-" is replaced by what standard input holds. The
// message and the port are checked before the store is opened and the logs start, so those
// refusals need no cleanup.
int RunSend(SendOptions options) {
    if (options.text == "-")
        options.text = ReadStandardInput();
    const OneOffMessage message{options.to, options.text};
    if (const std::string refusal = OneOffRefusal(message); !refusal.empty())
        throw CliFailure(refusal);
    const AppSettings settings = ReadSettings();
    const std::string port = options.port.empty() ? settings.COMPort : options.port;
    if (port.empty())
        throw CliFailure(kNoPortText);
    MailingOptions mailing = MailingOptionsFrom(settings);
    mailing.pauseSeconds = 0;
    mailing.reportRequire = options.report;
    // Without --wait the value from the settings stays.
    if (options.wait)
        mailing.reportWaitMinutes = *options.wait;

    Database db = OpenCliStore(true);
    StartLogs(InstanceNumber());
    // The operator and the observer share this stream, which leaves standard output to the JSON
    // objects when --json is given.
    std::ostream& out = options.json ? std::cerr : std::cout;
    CliOperator op(out, options.yes ? Answer::Yes : Answer::No);
    CliEvents events(options.events, settings, LogKind::PR_S);
    SendObserver observer(out, options.json, events, db);
    const SendStopSignals signals;
    MailingEnvironment environment;
    // The hook must be in the environment before the OneOffSend that takes it exists, so it
    // captures this pointer by reference and the address is filled in after construction. Until
    // then the null check makes the hook do nothing.
    OneOffSend* sending = nullptr;
    environment.hooks.pump = [&sending] {
        if (g_stopAsked && sending != nullptr)
            sending->RequestStop();
    };
    OneOffSend send(db, op, observer, nullptr, environment);
    sending = &send;
    MailingOutcome outcome = MailingOutcome::Declined;
    try {
        outcome = send.Send(port, message, mailing, {settings.TrunkEightIsRussian});
    } catch (...) {
        // The same shutdown as on the normal path below, repeated because no destructor here stops
        // the logs. Finish comes first, so that what the event commands still log is queued before
        // the flush.
        events.Finish();
        FlushLogs();
        StopLogs();
        throw;
    }
    events.Finish();
    FlushLogs();
    StopLogs();
    const MailingRun& run = send.Run();
    // The run did not go through to its end. The operator's last text gives the cause, if there
    // was one, and no JSON summary is printed.
    if (outcome != MailingOutcome::Finished)
        throw CliFailure(op.LastText().empty() ? "СМС не отправлено." : op.LastText());
    // Comes before the checks of acceptance, so a message that was stopped or not accepted still
    // gets its records and summary, whatever the exit status.
    if (options.json) {
        PrintRunRecords(db, run.Imei(), run.StartTime());
        // RunEnd is filled by position: the values must stay in the order of its fields, and the
        // two neighbouring bool values would swap without a compile error.
        PrintJson(RunSummaryJson({kOneOffListName, run.Statistics(), run.Stopped(), run.DeviceLost(),
                                  run.Imei(), run.StartTime()}));
    }
    if (!send.KeptList().empty())
        std::cerr << "Список \"" << send.KeptList()
                  << "\" оставлен: модем мог принять СМС, но ответ не записан; следующая рассылка по нему "
                     "запишет результат как неизвестный."
                  << '\n';
    // A stop counts only while the message is not accepted. If Ctrl-C comes during the wait for
    // the delivery report, after acceptance, the command goes on to report success and returns 0.
    if (g_stopAsked && !send.Accepted()) {
        std::cerr << "Отправка остановлена." << '\n';
        return kStoppedStatus;
    }
    // A lost modem is named first, even if the number is also in doubt; doubt comes before the
    // plain refusal.
    if (!send.Accepted())
        throw CliFailure(run.DeviceLost() ? "СМС не отправлено: модем отключен от компьютера."
                         : !run.NumbersInDoubt().empty() ? "Результат отправки неизвестен: модем не ответил."
                                                         : "СМС не отправлено: модем не принял сообщение.");
    out << "СМС отправлено: " << options.to << "; IMEI: " << run.Imei()
        << "; начало: " << FormatStartTime(run.StartTime()) << std::endl;
    return 0;
}

// CLI11 keeps references to the fields and writes them while parsing, after this function has
// returned. The action's copy of the shared pointer keeps them alive until then and through the
// run.
void AddSendCommands(CLI::App& app) {
    auto options = std::make_shared<SendOptions>();
    auto* send = app.add_subcommand("send", "Отправить одно СМС (составное, если текст длинный) без списка");
    send->add_option("--to", options->to, "Номер получателя: \"+7 (916) 123-45-67\", \"89161234567\"")
        ->required();
    send->add_option("--text", options->text, "Текст СМС; \"-\": прочитать со стандартного ввода (UTF-8)")
        ->required();
    send->add_option("--port", options->port, "Последовательный порт (по умолчанию настройка COMPort)");
    auto* report = send->add_flag("--report", options->report, "Запросить отчет о доставке и дождаться его");
    // Given without --report this is a parse error, which main answers with status 2.
    send->add_option("--wait", options->wait,
                     "Минут ожидания отчета о доставке (по умолчанию настройка ReportWaitForMins)")
        ->check(CLI::Range(kMinReportWaitForMins, kMaxReportWaitForMins))
        ->needs(report);
    send->add_flag("--yes", options->yes, "Отвечать \"Да\" на вопросы об уровне сигнала (иначе \"Нет\")");
    AddJsonFlag(send, options->json);
    AddEventCommandOptions(send, options->events, kOnReceive | kOnReport);
    SetAction(send, [options] { return RunSend(*options); });
}

// Constructed before main starts, which puts the command into the list that main walks.
const CommandGroup group(&AddSendCommands);

} // namespace
} // namespace vexlor::cli
