#pragma once

#include "journals/JournalJson.h"

#include <CLI/CLI.hpp>

namespace vexlor::cli {

// The `--json` output of every command: JSON Lines on standard output, one object a record, no header and
// no total line. The objects are built by journals/JournalJson.h (records) or by the command. Any thread.
void PrintJson(const JsonObject& object);

// Adds `--json` to a command.
CLI::Option* AddJsonFlag(CLI::App* command, bool& json);

} // namespace vexlor::cli
