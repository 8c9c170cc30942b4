// The modem commands: the connection test of the modem selection window and the reception's preparation.
#include "base/InstanceSlots.h"
#include "base/TrafficLog.h"
#include "cli/CliCommon.h"
#include "cli/CliOperator.h"
#include "journals/ReceivedStoreIntake.h"
#include "link/ConnectionTest.h"
#include "link/ModemPreparation.h"

#include <iostream>
#include <memory>

namespace vexlor::cli {

namespace {

struct ModemOptions {
    std::string port;
    bool yes = false;
};

int RunTest(const ModemOptions& options) {
    CliOperator op(std::cout, Answer::No);
    const auto logBox = [](const std::string& line) { std::cout << line << std::endl; };
    const ConnectionTestResult result = RunConnectionTest(options.port, op, logBox);
    if (result.passed)
        return 0;
    if (!result.systemError.empty())
        std::cout << result.systemError << std::endl;
    throw CliFailure(CliOperator::OneLine(result.text));
}

// The traffic log of the slot runs while the command does and writes out what is queued on every way
// out, a database error included.
class TrafficLogRun {
public:
    TrafficLogRun() { StartLogs(InstanceNumber()); }
    ~TrafficLogRun() { Close(); }
    TrafficLogRun(const TrafficLogRun&) = delete;
    TrafficLogRun& operator=(const TrafficLogRun&) = delete;
    void Close() {
        if (m_closed)
            return;
        m_closed = true;
        FlushLogs();
        StopLogs();
    }

private:
    bool m_closed = false;
};

// Counts the whole messages the listing stored; the journal shows them.
class CountingNotifier : public ArrivalNotifier {
public:
    void NotifyArrival(const std::string&, const std::string&) override { ++count; }
    int count = 0;
};

int RunPrepare(const ModemOptions& options) {
    // The traffic log and the received-message journal are the slot's and the database's, as for every
    // other copy of the program.
    if (!ClaimInstanceNumber())
        throw CliFailure(InstanceLimitMessage());
    Database db = OpenCliStore(false);
    CliOperator op(std::cout, options.yes ? Answer::Yes : Answer::No);
    TrafficLogRun logs;
    ChannelHooks hooks;
    // Program notes go to the traffic log and to the screen, so that a refusal shows its cause.
    hooks.log = [](std::string_view text, LogKind kind) {
        AddLog(text, kind);
        if (kind == LogKind::PR_R)
            std::cout << CliOperator::OneLine(std::string(text)) << std::endl;
    };
    ModemChannel channel(ReceptionProfile(), op, hooks);
    CountingNotifier notifier;
    PreparationResult result;
    if (channel.OpenPort(options.port)) {
        PreparationContext context;
        context.variant = PreparationVariant::Reception;
        context.timeZone = LocalTimeZoneQuarters();
        context.startTime = NowLocal();
        // The SIM's messages go to the received-message journal and are deleted one by one once stored,
        // exactly as when the reception starts.
        const ProgramLog programLog = [&channel](std::string line) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            channel.LogLine(line);
        };
        ReceivedStore store(db, notifier, programLog);
        ReceivedStoreIntake intake(store, programLog);
        result = PrepareModem(channel, context, op, intake);
        channel.ClosePort();
    }
    logs.Close();
    if (!result.ok)
        throw CliFailure(op.LastText().empty() ? "Подготовка модема не выполнена." : op.LastText());
    std::cout << "IMEI: " << result.imei << std::endl;
    std::cout << "Сигнал: rssi " << int(result.signal.rssi) << ", ber " << int(result.signal.ber);
    if (result.signal.rssi < 99)
        std::cout << " (" << SignalPercent(result.signal.rssi) << "%)";
    std::cout << std::endl;
    std::cout << "Сохранено СМС с SIM-карты: " << notifier.count << std::endl;
    return 0;
}

void AddModemCommands(CLI::App& app) {
    auto* modem = app.add_subcommand("modem", "GSM-модем: тест соединения и подготовка");
    modem->require_subcommand(1);
    auto options = std::make_shared<ModemOptions>();

    auto* test =
        modem->add_subcommand("test", "Запросить у модема IMEI и уровень сигнала, как окно выбора порта");
    test->add_option("--port", options->port, "Последовательный порт (ttyUSB0 или полный путь)")->required();
    SetAction(test, [options] { return RunTest(*options); });

    auto* prepare = modem->add_subcommand(
        "prepare", "Подготовить модем, как при включении приема: СМС из памяти SIM сохраняются в "
                   "журнале принятых СМС, затем удаляются из SIM");
    prepare->add_option("--port", options->port, "Последовательный порт (ttyUSB0 или полный путь)")
        ->required();
    prepare->add_flag("--yes", options->yes, "Отвечать \"Да\" на вопросы об уровне сигнала (иначе \"Нет\")");
    SetAction(prepare, [options] { return RunPrepare(*options); });
}

const CommandGroup group(&AddModemCommands);

} // namespace

} // namespace vexlor::cli
