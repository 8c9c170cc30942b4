// smsvexlor-modem-sim: a GSM modem on a pseudo-terminal, for tests and for trying the program without one.
#include "cli/CliHelp.h"
#include "modem-sim/ModemSimulator.h"
#include "modem-sim/SimControl.h"

#include <CLI/CLI.hpp>
#include <csignal>
#include <iostream>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

// Turns the command line into a scenario, opens the simulated terminal and the optional control
// FIFO, then sleeps until a stop signal arrives. Setup runs in a fixed order: signals are blocked
// before any thread exists, and the terminal is open before its path is printed and answering
// starts. Exit code 2 means bad arguments or an unreadable scenario, 1 a terminal or FIFO that
// could not be made, and 0 help or a normal stop.
int main(int argc, char** argv) {
    CLI::App app{"Имитатор GSM-модема на псевдотерминале: отвечает на AT-команды, как модем, чтобы программу "
                 "можно было попробовать и проверить без модема.",
                 "smsvexlor-modem-sim"};
    vexlor::cli::UseRussianHelp(app);
    std::string link;
    std::string scenarioPath;
    std::string logPath;
    std::string controlPath;
    app.add_option("--link", link, "Путь символической ссылки на терминал модема")->required();
    app.add_option("--scenario", scenarioPath, "Файл сценария (JSON)");
    app.add_option(
        "--log", logPath,
        "Журнал команд и отправленных СМС, по объекту JSON в строке (вместо указанного в сценарии)");
    app.add_option(
        "--control", controlPath,
        "Создать именованный канал: каждая записанная в него строка (PDU в шестнадцатеричном виде или НОМЕР "
        "ТЕКСТ) приходит как входящее СМС");
    pid_t parent = 0;
    app.add_option("--parent", parent,
                   "Процесс, с завершением которого завершается и имитатор (программа, запустившая его)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11 reports a help request as a ParseError too, with exit code 0; app.exit then prints
        // the help text.
        if (error.get_exit_code() == 0)
            return app.exit(error);
        std::cerr << vexlor::cli::ParseErrorText(error) << '\n';
        return 2;
    }

    vexlor::sim::SimScenario scenario;
    try {
        if (!scenarioPath.empty())
            scenario = vexlor::sim::LoadScenarioFile(scenarioPath);
    } catch (const std::exception& error) {
        std::cerr << "Не удается прочитать сценарий " << scenarioPath << ": " << error.what() << '\n';
        return 2;
    }
    // Must come before the simulator is built, since its constructor takes the scenario by value.
    if (!logPath.empty())
        scenario.logPath = logPath;
    // Every thread blocks the stop signals; the main thread takes them with sigwait.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // New threads inherit this mask, so it is set before any start. In a thread that left SIGTERM
    // unblocked, its default action would end the process without reaching Stop.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    if (parent > 0) {
        // A program killed outright cannot stop its simulator: the kernel sends SIGTERM when it goes.
        // The check after the request covers a parent that went before it.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If parent 500 died before prctl, this process already has another parent, so getppid no
        // longer gives 500 and no signal would ever come.
        if (::getppid() != parent)
            return 0;
    }
    vexlor::sim::ModemSimulator simulator(scenario);
    std::string error;
    if (!simulator.Open(link, error)) {
        std::cerr << "Не удается открыть псевдотерминал " << link << ": " << error << '\n';
        return 1;
    }
    // Declared after the simulator and so destroyed before it, because the callback holds a
    // reference to it.
    vexlor::sim::SimControl control([&simulator](const std::string& pdu) { simulator.InjectIncoming(pdu); },
                                    [](const std::string& line) {
                                        std::cerr << "Строка канала не PDU и не НОМЕР ТЕКСТ: " << line
                                                  << '\n';
                                    });
    if (!controlPath.empty() && !control.Open(controlPath, error)) {
        std::cerr << "Не удается создать канал " << controlPath << ": " << error << '\n';
        return 1;
    }
    // endl flushes, so a launcher reading this through a pipe sees the line at once.
    std::cout << link << " -> " << simulator.SlavePath() << std::endl;
    simulator.Start();
    int signal = 0;
    // A signal that came during setup stayed pending while blocked, so this returns immediately.
    sigwait(&stopSignals, &signal);
    simulator.Stop();
    return 0;
}
