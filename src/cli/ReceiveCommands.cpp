// smsvexlor-cli receive: the reception until Ctrl-C or for a number of seconds, printing every message it
// stores.
#include "base/InstanceSlots.h"
#include "base/OutsideText.h"
#include "base/TrafficLog.h"
#include "cli/CliCommon.h"
#include "cli/CliOperator.h"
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
class PrintingNotifier : public ArrivalNotifier {
public:
    void NotifyArrival(const std::string& sender, const std::string& text) override {
        std::cout << JournalTimeText(NowLocal()) << '\t' << OutsideTextForTerminal(PrettyNumber(sender))
                  << '\t' << OutsideTextForTerminal(text) << std::endl;
        ++count;
    }
    int count = 0;
};

std::string ChosenPort(const ReceiveOptions& options) {
    if (!options.port.empty())
        return options.port;
    const std::string configured = ReadSettings().COMPort;
    if (configured.empty())
        throw CliFailure("Не выбран COM-порт: укажите --port или настройку COMPort.");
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
    const std::string port = ChosenPort(options);
    Database db = OpenCliStore(false);
    CliOperator op(std::cout, options.yes ? Answer::Yes : Answer::No);
    PrintingNotifier notifier;
    TrafficLogRun logs;

    ReceptionSetup setup;
    setup.portName = port;
    setup.stopListReplies = [replies = StopListReplySettingsFrom(ReadSettings())] { return replies; };
    // Program notes go to the traffic log and to the screen, so that a refusal shows its cause.
    setup.log = [](std::string_view text, LogKind kind) {
        AddLog(text, kind);
        if (kind == LogKind::PR_R)
            std::cout << CliOperator::OneLine(std::string(text)) << std::endl;
    };
    Reception reception(setup, op, db, notifier);
    const StopSignals signals;
    if (!reception.StartReception())
        throw CliFailure(op.LastText().empty() ? "Прием СМС не включен." : op.LastText());
    std::cout << "Прием СМС включен: " << port << std::endl;

    const bool switchedOff = RunTicks(reception, signals, options.seconds);
    reception.StopReception();
    std::cout << "Принято СМС: " << notifier.count << std::endl;
    if (switchedOff)
        throw CliFailure(op.LastText().empty() ? kDeviceLostText : op.LastText());
    return 0;
}

void AddReceiveCommands(CLI::App& app) {
    auto options = std::make_shared<ReceiveOptions>();
    auto* receive = app.add_subcommand(
        "receive", "Receive SMS until Ctrl-C (or for --seconds), printing every message stored");
    receive->add_option("--port", options->port, "Serial device (ttyUSB0 or a full path); default: COMPort");
    receive->add_option("--seconds", options->seconds, "Stop after this many seconds")
        ->check(CLI::Range(1, 31536000));
    receive->add_flag("--yes", options->yes, "Answer Yes to the signal questions (else No)");
    SetAction(receive, [options] { return RunReceive(*options); });
}

const CommandGroup group(&AddReceiveCommands);

} // namespace
} // namespace vexlor::cli
