// smsvexlor-modem-sim: a GSM modem on a pseudo-terminal, for tests and for trying the program without one.
#include "modem-sim/ModemSimulator.h"
#include "modem-sim/SimControl.h"

#include <CLI/CLI.hpp>
#include <csignal>
#include <iostream>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    CLI::App app{"GSM modem simulator on a pseudo-terminal", "smsvexlor-modem-sim"};
    std::string link;
    std::string scenarioPath;
    std::string logPath;
    std::string controlPath;
    app.add_option("--link", link, "Path of the symbolic link to the terminal")->required();
    app.add_option("--scenario", scenarioPath, "Scenario file (JSON)");
    app.add_option("--log", logPath, "JSON lines log of commands and SMS-SUBMITs (overrides the scenario)");
    app.add_option(
        "--control", controlPath,
        "FIFO to create: each line written to it (a PDU in hex, or NUMBER TEXT) arrives as an SMS");
    pid_t parent = 0;
    app.add_option("--parent", parent,
                   "Process whose end ends the simulator too (a program that started it for its session)");
    CLI11_PARSE(app, argc, argv);

    vexlor::sim::SimScenario scenario;
    try {
        if (!scenarioPath.empty())
            scenario = vexlor::sim::LoadScenarioFile(scenarioPath);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 2;
    }
    if (!logPath.empty())
        scenario.logPath = logPath;
    // Every thread blocks the stop signals; the main thread takes them with sigwait.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    if (parent > 0) {
        // A program killed outright cannot stop its simulator: the kernel sends SIGTERM when it goes.
        // The check after the request covers a parent that went before it.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            return 0;
    }
    vexlor::sim::ModemSimulator simulator(scenario);
    std::string error;
    if (!simulator.Open(link, error)) {
        std::cerr << error << '\n';
        return 1;
    }
    vexlor::sim::SimControl control([&simulator](const std::string& pdu) { simulator.InjectIncoming(pdu); },
                                    [](const std::string& line) {
                                        std::cerr << "control: neither a PDU nor NUMBER TEXT: " << line
                                                  << '\n';
                                    });
    if (!controlPath.empty() && !control.Open(controlPath, error)) {
        std::cerr << error << '\n';
        return 1;
    }
    std::cout << link << " -> " << simulator.SlavePath() << std::endl;
    simulator.Start();
    int signal = 0;
    sigwait(&stopSignals, &signal);
    simulator.Stop();
    return 0;
}
