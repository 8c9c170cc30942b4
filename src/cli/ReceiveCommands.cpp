// smsvexlor-cli receive: the reception until Ctrl-C or for a number of seconds, printing every message it
// stores.
#include "base/InstanceSlots.h"
#include "base/OutsideText.h"
#include "base/TrafficLog.h"
#include "cli/CliCommon.h"
#include "cli/CliEvents.h"
#include "cli/CliOperator.h"
#include "cli/JsonOutput.h"
#include "journals/JournalText.h"
#include "pdu/PhoneNumber.h"
#include "reception/Reception.h"
#include "settings/SettingsStore.h"

#include <atomic>
#include <csignal>
#include <iostream>
#include <memory>
#include <string>

namespace vexlor::cli {
namespace {

struct ReceiveOptions {
    std::string port;
    int seconds = 0; // 0: until Ctrl-C
    bool yes = false;
    bool json = false;
    EventCommandOptions events;
};

volatile std::sig_atomic_t g_stopAsked = 0;

extern "C" void AskToStop(int) {
    g_stopAsked = 1;
}

// SIGINT, SIGTERM and SIGHUP ask the loop to stop, so that the reception still reads what arrived and
// closes the port; the previous handlers come back afterwards.
class StopSignals {
public:
    StopSignals() {
        g_stopAsked = 0;
        struct sigaction action {};
        action.sa_handler = &AskToStop;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_previousInt);
        sigaction(SIGTERM, &action, &m_previousTerm);
        sigaction(SIGHUP, &action, &m_previousHup);
    }
    ~StopSignals() {
        sigaction(SIGINT, &m_previousInt, nullptr);
        sigaction(SIGTERM, &m_previousTerm, nullptr);
        sigaction(SIGHUP, &m_previousHup, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    bool Asked() const { return g_stopAsked != 0; }

private:
    struct sigaction m_previousInt {};
    struct sigaction m_previousTerm {};
    struct sigaction m_previousHup {};
};

// The traffic log runs while the reception does and writes out what is queued on every way out.
class TrafficLogRun {
public:
    TrafficLogRun() { StartLogs(InstanceNumber()); }
    ~TrafficLogRun() {
        FlushLogs();
        StopLogs();
    }
    TrafficLogRun(const TrafficLogRun&) = delete;
    TrafficLogRun& operator=(const TrafficLogRun&) = delete;
};

// Prints every whole message as the store keeps it: time of arrival, sender, text, one line each.
// With --json, one object a message instead.
class PrintingNotifier : public ArrivalNotifier {
public:
    PrintingNotifier(bool json, CliEvents& events) : m_json(json), m_events(events) {}
    void NotifyArrival(const std::string& sender, const std::string& text) override {
        if (!m_json)
            std::cout << JournalTimeText(NowLocal()) << '\t' << OutsideTextForTerminal(PrettyNumber(sender))
                      << '\t' << OutsideTextForTerminal(text) << std::endl;
        ++count;
    }
    void ArrivalStored(const ReceivedLogRow& record) override {
        if (m_json)
            PrintJson(ReceivedRecordJson(record));
        m_events.Received(record);
    }
    int count = 0;

private:
    bool m_json;
    CliEvents& m_events;
};

std::string ChosenPort(const ReceiveOptions& options) {
    if (!options.port.empty())
        return options.port;
    const std::string configured = ReadSettings().COMPort;
    if (configured.empty())
        throw CliFailure(kNoPortText);
    return configured;
}

// Ticks every 100 ms until the time is up, a stop signal came or the reception switched itself off; gives
// whether it did the latter.
bool RunTicks(Reception& reception, const StopSignals& signals, int seconds) {
    Clock& clock = SystemClock();
    const std::uint32_t start = clock.Tick();
    const auto timeUp = [&] {
        return seconds > 0 &&
               GetTickInterval(start, clock.Tick()) >= static_cast<std::uint32_t>(seconds) * 1000u;
    };
    while (!signals.Asked() && !timeUp()) {
        const std::uint32_t tickStart = clock.Tick();
        if (!reception.PollTick())
            return true;
        while (!signals.Asked() && !timeUp() && GetTickInterval(tickStart, clock.Tick()) < kPollPeriodMs)
            clock.Sleep(5);
    }
    return false;
}

int RunReceive(const ReceiveOptions& options) {
    if (!ClaimInstanceNumber())
        throw CliFailure(InstanceLimitMessage());
    const AppSettings settings = ReadSettings();
    const std::string port = ChosenPort(options);
    Database db = OpenCliStore(false);
    // With --json standard output holds JSON Lines only; the rest goes to standard error.
    std::ostream& out = options.json ? std::cerr : std::cout;
    CliOperator op(out, options.yes ? Answer::Yes : Answer::No);
    TrafficLogRun logs;
    // After the traffic log, so that the commands still running at the end are waited for and logged.
    CliEvents events(options.events, settings, LogKind::PR_R);
    PrintingNotifier notifier(options.json, events);

    ReceptionSetup setup;
    setup.portName = port;
    setup.stopListReplies = [replies = StopListReplySettingsFrom(ReadSettings())] { return replies; };
    // Program notes go to the traffic log and to the screen, so that a refusal shows its cause.
    setup.log = [&out](std::string_view text, LogKind kind) {
        AddLog(text, kind);
        if (kind == LogKind::PR_R)
            out << CliOperator::OneLine(std::string(text)) << std::endl;
    };
    Reception reception(setup, op, db, notifier);
    const StopSignals signals;
    if (!reception.StartReception())
        throw CliFailure(op.LastText().empty() ? "Прием СМС не включен." : op.LastText());
    out << "Прием СМС включен: " << port << std::endl;

    const bool switchedOff = RunTicks(reception, signals, options.seconds);
    reception.StopReception();
    out << "Принято СМС: " << notifier.count << std::endl;
    if (switchedOff)
        throw CliFailure(op.LastText().empty() ? kDeviceLostText : op.LastText());
    return 0;
}

void AddReceiveCommands(CLI::App& app) {
    auto options = std::make_shared<ReceiveOptions>();
    auto* receive = app.add_subcommand(
        "receive", "Принимать СМС до Ctrl-C (или --seconds секунд), выводя каждое сохраненное СМС");
    receive->add_option("--port", options->port,
                        "Последовательный порт (ttyUSB0 или полный путь); по умолчанию настройка COMPort");
    receive->add_option("--seconds", options->seconds, "Остановить через столько секунд")
        ->check(CLI::Range(1, 31536000));
    receive->add_flag("--yes", options->yes, "Отвечать \"Да\" на вопросы об уровне сигнала (иначе \"Нет\")");
    AddJsonFlag(receive, options->json);
    AddEventCommandOptions(receive, options->events, kOnReceive);
    SetAction(receive, [options] { return RunReceive(*options); });
}

const CommandGroup group(&AddReceiveCommands);

} // namespace
} // namespace vexlor::cli
