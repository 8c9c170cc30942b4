#pragma once

#include <memory>
#include <string>
#include <sys/types.h>

namespace vexlor {

// The bundled modem simulator run for one session of the program, so that a mailing and the reception
// can be tried without hardware: it answers like a GSM modem on a pseudo-terminal, sends delivery
// reports, and a message a few seconds after the new-message indications are switched on. Lines written
// to ControlPath() ("+79161234567 Привет") arrive as further incoming messages.
class SimulatedModem {
public:
    // Starts `smsvexlor-modem-sim` (beside the program, in the build tree, or on PATH); throws
    // std::runtime_error with a reason a user can act on when it cannot. Call it from the main thread: the
    // simulator ends when the thread that started it does, so that a killed program leaves none running.
    static std::unique_ptr<SimulatedModem> Start();
    ~SimulatedModem(); // stops the simulator and removes its folder
    SimulatedModem(const SimulatedModem&) = delete;
    SimulatedModem& operator=(const SimulatedModem&) = delete;

    // The port to open: a symbolic link to the simulator's terminal.
    const std::string& Port() const { return m_port; }
    const std::string& ControlPath() const { return m_control; }

private:
    SimulatedModem() = default;

    std::string m_folder;
    std::string m_port;
    std::string m_control;
    pid_t m_pid = -1;
};

// Where the simulator program is: beside `programFolder`, in the build tree's tools folder, else the
// bare name for a PATH search.
std::string SimulatorProgram(const std::string& programFolder);

} // namespace vexlor
