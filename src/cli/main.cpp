// smsvexlor-cli: the engines of SMS Vexlor without windows, for automation and acceptance checks.
#include "base/DataDirectory.h"
#include "base/ExceptionLog.h"
#include "base/SystemErrorText.h"
#include "base/Version.h"
#include "cli/CliCommon.h"
#include "link/SimulatedModem.h"
#include "store/StoreError.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <system_error>
#include <vector>

namespace vexlor::cli {
namespace {

// Built on first use, because CommandGroup objects in other source files call this during static
// initialisation, whose order between files is not fixed. A plain global could be used before it
// was constructed.
std::vector<CommandGroup::AddFunction>& Groups() {
    static std::vector<CommandGroup::AddFunction> groups;
    return groups;
}

// Filled by the callback of the parsed command and called by main; it stays empty when no command
// was given.
Action& ChosenAction() {
    static Action action;
    return action;
}

} // namespace

// Runs before main, so it only notes the function; the CLI::App does not exist yet.
CommandGroup::CommandGroup(AddFunction add) {
    Groups().push_back(add);
}

// The callback fires inside app.parse and only stores the action. It must not run there, because
// main applies --data-dir and --database and starts the simulator after parsing.
void SetAction(CLI::App* command, Action action) {
    command->callback([action = std::move(action)] { ChosenAction() = action; });
}

} // namespace vexlor::cli

int main(int argc, char** argv) {
    using namespace vexlor::cli;
    CLI::App app{"SMS Vexlor command line: SMS mailings and reception through a GSM modem", "smsvexlor-cli"};
    app.require_subcommand(0, 1);
    std::string dataDir;
    app.add_option("--data-dir", dataDir, "Data directory (same as the SMSVEXLOR_DATA_DIR variable)");
    std::string database;
    app.add_option("--database", database,
                   "Database: postgresql://user@host:port/dbname for a PostgreSQL server, or an SQLite file "
                   "(same as the SMSVEXLOR_DATABASE variable)");
    bool dataDirInfo = false;
    app.add_flag("--data-dir-info", dataDirInfo, "Print the data directory in use and why it was chosen");
    const vexlor::ProgramVersion version = vexlor::GetAppVersion();
    app.set_version_flag(
        "--version", "smsvexlor-cli " + std::to_string(version.major) + "." + std::to_string(version.minor) +
                         "." + std::to_string(version.release) + "." + std::to_string(version.build) +
                         " (build " + std::to_string(vexlor::BuildRevision) + ")");
    // Must come before the loop below: get_subcommand and get_option throw for an unknown name,
    // and that happens outside the try block.
    for (const auto add : Groups())
        add(app);
    // `mail` and `receive` can run against the bundled simulator instead of a modem.
    std::vector<CLI::App*> simulatable;
    // Both commands share this one flag, which works because at most one subcommand can be given.
    bool simulatedModem = false;
    for (const char* name : {"mail", "receive"}) {
        CLI::App* command = app.get_subcommand(name);
        command
            ->add_flag("--simulated-modem", simulatedModem,
                       "Start the bundled modem simulator for this run and use it as the port")
            ->excludes(command->get_option("--port"));
        simulatable.push_back(command);
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11 reports --help and --version as a ParseError with exit code 0; app.exit prints
        // their text. Real usage errors return 2, while failures during a run return 1.
        if (error.get_exit_code() == 0)
            return app.exit(error);
        std::cerr << error.what() << '\n';
        return 2;
    }
    // Set before anything below asks for the data directory or the database. The last argument
    // overwrites an existing variable, so the option wins over the environment.
    if (!dataDir.empty())
        setenv("SMSVEXLOR_DATA_DIR", dataDir.c_str(), 1);
    if (!database.empty())
        setenv("SMSVEXLOR_DATABASE", database.c_str(), 1);
    // Answers and leaves even if a command was given too; its action is not run.
    if (dataDirInfo) {
        const vexlor::DataDirectoryChoice choice = vexlor::DataDirectoryInUse();
        std::cout << choice.path.string() << '\n' << vexlor::DataDirectorySourceText(choice.source) << '\n';
        return 0;
    }
    if (!ChosenAction()) {
        std::cerr << app.help() << '\n';
        return 2;
    }
    // Declared outside the try block, so the simulator lives until the action has ended.
    std::unique_ptr<vexlor::SimulatedModem> simulator;
    try {
        if (simulatedModem) {
            simulator = vexlor::SimulatedModem::Start();
            std::cout << "Модем-имитатор: " << simulator->Port()
                      << "; входящее СМС: echo \"+79161234567 Текст\" > " << simulator->ControlPath()
                      << std::endl;
            for (CLI::App* command : simulatable) {
                if (!command->parsed())
                    continue;
                CLI::Option* port = command->get_option("--port");
                // Parsing is over, so the port is put in by hand: the old results go, the
                // simulator's port takes their place, and run_callback writes it into the string
                // the command reads. Without that last call the command would not see it. The flag
                // excludes --port, so no choice of the user is lost.
                port->clear();
                port->add_result(simulator->Port());
                port->run_callback();
            }
        }
        // The action's own status becomes the exit status. Of the handlers below,
        // std::system_error must stand before std::exception, its base class, or it would never be
        // reached.
        return ChosenAction()();
    } catch (const CliFailure& failure) {
        std::cerr << failure.what() << '\n';
        return 1;
    } catch (const vexlor::StoreError& error) {
        // SQLite's message and the statement are for the exception log, not the user's line.
        vexlor::ProgramExceptionLog().WriteLog(error.what());
        std::cerr << vexlor::StoreErrorText(error) << '\n';
        return 1;
    } catch (const std::system_error& error) {
        // The code's text in the user's words; the exception log keeps the system's own.
        vexlor::ProgramExceptionLog().WriteLog(error.what());
        std::cerr << "Ошибка: " << vexlor::SystemErrorMessage(error) << '\n';
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "Ошибка: " << error.what() << '\n';
        return 1;
    }
}
