// smsvexlor-cli: the engines of SMS Vexlor without windows, for automation and acceptance checks.
#include "base/DataDirectory.h"
#include "base/ExceptionLog.h"
#include "base/SystemErrorText.h"
#include "base/Version.h"
#include "cli/CliCommon.h"
#include "cli/CliHelp.h"
#include "link/SimulatedModem.h"
#include "settings/SettingsStore.h"
#include "store/StoreError.h"
#include "store/StoreLocation.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <system_error>
#include <vector>

namespace vexlor::cli {
namespace {

std::vector<CommandGroup::AddFunction>& Groups() {
    static std::vector<CommandGroup::AddFunction> groups;
    return groups;
}

Action& ChosenAction() {
    static Action action;
    return action;
}

} // namespace

CommandGroup::CommandGroup(AddFunction add) {
    Groups().push_back(add);
}

void SetAction(CLI::App* command, Action action) {
    command->callback([action = std::move(action)] { ChosenAction() = action; });
}

} // namespace vexlor::cli

int main(int argc, char** argv) {
    using namespace vexlor::cli;
    CLI::App app{"SMS Vexlor без окон: СМС-рассылки и прием СМС через GSM-модем", "smsvexlor-cli"};
    app.require_subcommand(0, 1);
    UseRussianHelp(app);
    std::string dataDir;
    app.add_option("--data-dir", dataDir, "Каталог данных (как переменная SMSVEXLOR_DATA_DIR)");
    std::string database;
    app.add_option("--database", database,
                   "База данных: postgresql://пользователь@узел:порт/имя для сервера PostgreSQL или файл "
                   "SQLite (как переменная SMSVEXLOR_DATABASE)");
    bool dataDirInfo = false;
    app.add_flag("--data-dir-info", dataDirInfo, "Показать каталог данных и почему выбран он");
    const vexlor::ProgramVersion version = vexlor::GetAppVersion();
    app.set_version_flag("--version",
                         "smsvexlor-cli " + std::to_string(version.major) + "." +
                             std::to_string(version.minor) + "." + std::to_string(version.release) + "." +
                             std::to_string(version.build) + " (build " +
                             std::to_string(vexlor::BuildRevision) + ")",
                         "Показать версию программы и выйти");
    for (const auto add : Groups())
        add(app);
    // `mail`, `receive` and `send` can run against the bundled simulator instead of a modem.
    std::vector<CLI::App*> simulatable;
    bool simulatedModem = false;
    for (const char* name : {"mail", "receive", "send"}) {
        CLI::App* command = app.get_subcommand(name);
        command
            ->add_flag("--simulated-modem", simulatedModem,
                       "Запустить модем-имитатор на время команды и работать с ним")
            ->excludes(command->get_option("--port"));
        simulatable.push_back(command);
    }
    NameCommandGroups(app);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0)
            return app.exit(error);
        std::cerr << ParseErrorText(error) << '\n';
        return 2;
    }
    if (!dataDir.empty())
        setenv("SMSVEXLOR_DATA_DIR", dataDir.c_str(), 1);
    if (!database.empty())
        setenv("SMSVEXLOR_DATABASE", database.c_str(), 1);
    else
        vexlor::UseDatabaseSetting(vexlor::ReadSettings().Database);
    if (dataDirInfo) {
        const vexlor::DataDirectoryChoice choice = vexlor::DataDirectoryInUse();
        std::cout << choice.path.string() << '\n' << vexlor::DataDirectorySourceText(choice.source) << '\n';
        return 0;
    }
    if (!ChosenAction()) {
        std::cerr << app.help() << '\n';
        return 2;
    }
    std::unique_ptr<vexlor::SimulatedModem> simulator;
    try {
        if (simulatedModem) {
            simulator = vexlor::SimulatedModem::Start();
            // JSON Lines on standard output stay JSON: the note goes to standard error then.
            bool json = false;
            for (CLI::App* command : simulatable)
                if (CLI::Option* flag = command->get_option_no_throw("--json"); command->parsed() && flag)
                    json = json || flag->count() > 0;
            (json ? std::cerr : std::cout)
                << "Модем-имитатор: " << simulator->Port() << "; входящее СМС: echo \"+79161234567 Текст\" > "
                << simulator->ControlPath() << std::endl;
            for (CLI::App* command : simulatable) {
                if (!command->parsed())
                    continue;
                CLI::Option* port = command->get_option("--port");
                port->clear();
                port->add_result(simulator->Port());
                port->run_callback();
            }
        }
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
