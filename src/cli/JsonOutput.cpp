#include "cli/JsonOutput.h"

#include <iostream>

namespace vexlor::cli {

void PrintJson(const JsonObject& object) {
    // Flushed a line at a time, so that a program reading a running command sees each record at once.
    std::cout << JsonLine(object) << std::endl;
}

CLI::Option* AddJsonFlag(CLI::App* command, bool& json) {
    return command->add_flag("--json", json, "Вывод в формате JSON Lines: объект на запись (поля в README)");
}

} // namespace vexlor::cli
