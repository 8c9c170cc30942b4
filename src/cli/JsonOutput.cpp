#include "cli/JsonOutput.h"

#include <iostream>
#include <mutex>

namespace vexlor::cli {

void PrintJson(const JsonObject& object) {
    // Flushed a line at a time, so that a program reading a running command sees each record at once;
    // one line at a time, as the modems of a joint mailing print from their own threads.
    const std::string line = JsonLine(object);
    static std::mutex printing;
    std::lock_guard lock(printing);
    std::cout << line << std::endl;
}

CLI::Option* AddJsonFlag(CLI::App* command, bool& json) {
    return command->add_flag("--json", json, "Вывод в формате JSON Lines: объект на запись (поля в README)");
}

} // namespace vexlor::cli
