// smsvexlor-cli: the engines of SMS Vexlor without windows, for automation and acceptance checks.
#include "cli/CliCommon.h"

#include <cstdlib>
#include <iostream>
#include <memory>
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
    CLI::App app{"SMS Vexlor command line: SMS mailings and reception through a GSM modem", "smsvexlor-cli"};
    app.require_subcommand(1);
    std::string dataDir;
    app.add_option("--data-dir", dataDir, "Data directory (same as the SMSVEXLOR_DATA_DIR variable)");
    for (const auto add : Groups())
        add(app);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0)
            return app.exit(error);
        std::cerr << error.what() << '\n';
        return 2;
    }
    if (!dataDir.empty())
        setenv("SMSVEXLOR_DATA_DIR", dataDir.c_str(), 1);
    if (!ChosenAction()) {
        std::cerr << app.help() << '\n';
        return 2;
    }
    try {
        return ChosenAction()();
    } catch (const CliFailure& failure) {
        std::cerr << failure.what() << '\n';
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "Ошибка: " << error.what() << '\n';
        return 1;
    }
}
