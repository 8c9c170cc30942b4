#pragma once

#include "store/Database.h"

#include <CLI/CLI.hpp>
#include <functional>
#include <stdexcept>
#include <string>

namespace vexlor::cli {

// A refused or failed operation: main prints the reason as one line on standard error and exits 1.
class CliFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The exit status of a mailing or a send stopped by Ctrl-C, SIGTERM or SIGHUP.
inline constexpr int kStoppedStatus = 3;

// A command that needs the modem's port without --port and without the setting.
inline constexpr const char* kNoPortText =
    "Не выбран порт модема: укажите --port или задайте его командой smsvexlor-cli config set COMPort ПОРТ.";

// What a chosen subcommand does once the whole command line is parsed; returns the exit status.
using Action = std::function<int()>;

// Makes `command` run `action` when it is chosen on the command line.
void SetAction(CLI::App* command, Action action);

// The start of every command that opens the database: claims an instance slot (all 20 taken is a
// refusal) and opens the database at start (see OpenStoreAtStart), with `prepareLists` preparing the
// lists too. A damaged file that was set aside is said on standard error and the command goes on; a
// database that cannot be opened, or only read, ends the command with its one line.
Database OpenCliStore(bool prepareLists);

// Each command group (pdu, modem, list, ...) registers itself from its own file:
//   static const vexlor::cli::CommandGroup group(&AddPduCommands);
class CommandGroup {
public:
    using AddFunction = void (*)(CLI::App& app);
    explicit CommandGroup(AddFunction add);
};

} // namespace vexlor::cli
