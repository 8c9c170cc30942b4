#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace vexlor::cli {

// The help of the program in Russian: the help flag, the group titles and the labels of the usage line.
// Called before any option or subcommand is added, so that every subcommand takes them.
void UseRussianHelp(CLI::App& app);
// The subcommands of `app`, at every depth, listed under "Команды"; after all of them are added.
void NameCommandGroups(CLI::App& app);
// A wrong command line in Russian: the parser's own words put in Russian where they are known, the names
// of options and values kept as they are.
std::string ParseErrorText(const CLI::ParseError& error);

} // namespace vexlor::cli
