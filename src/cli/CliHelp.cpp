// The command line's help and usage errors in Russian, like every other message of the program.
#include "cli/CliHelp.h"

#include <regex>
#include <utility>
#include <vector>

namespace vexlor::cli {

void UseRussianHelp(CLI::App& app) {
    // Set before the help flag is made, because CLI11 copies these defaults into an option when
    // the option is created.
    app.option_defaults()->group("Параметры");
    app.set_help_flag("-h,--help", "Показать эту справку и выйти");
    // Subcommands added later share this formatter, so the labels and the column width are set
    // once, on the root.
    auto formatter = app.get_formatter();
    formatter->label("Usage", "Использование");
    formatter->label("OPTIONS", "ПАРАМЕТРЫ");
    formatter->label("SUBCOMMAND", "КОМАНДА");
    formatter->label("SUBCOMMANDS", "КОМАНДЫ");
    formatter->label("Positionals", "Аргументы");
    formatter->label("REQUIRED", "ОБЯЗАТЕЛЬНЫЙ");
    formatter->label("Env", "Переменная");
    formatter->label("Needs", "Требует");
    formatter->label("Excludes", "Исключает");
    formatter->column_width(34);
}

void NameCommandGroups(CLI::App& app) {
    // The empty filter gives all the subcommands; the call without an argument would give only
    // those chosen on the command line. A command with no subcommands ends the recursion.
    for (CLI::App* command : app.get_subcommands({})) {
        command->group("Команды");
        // A subcommand made its help flag before it took the parent's defaults: again, in the group.
        command->set_help_flag("-h,--help", "Показать эту справку и выйти");
        NameCommandGroups(*command);
    }
}

// Tries the patterns in order and puts the captured names and values into the first sentence that
// fits. For example, "--command-timeout: Value 0 not in range 1 to 86400" becomes "Параметр
// --command-timeout: значение 0 вне диапазона от 1 до 86400". The order matters: "A subcommand is
// required" also fits the general "is required" pattern, which must stay below it.
std::string ParseErrorText(const CLI::ParseError& error) {
    // The parser's sentences as CLI11 writes them; anything else is shown as it is.
    static const std::vector<std::pair<std::regex, std::string>> kSentences = {
        {std::regex("^The following arguments? (?:was|were) not expected: (.*)$"),
         "Лишние аргументы командной строки: $1"},
        {std::regex("^A subcommand is required$"), "Не указана команда"},
        {std::regex("^(.*) is required$"), "Не указан обязательный параметр $1"},
        {std::regex("^(\\S+) excludes (\\S+)$"), "Параметр $1 нельзя указывать вместе с $2"},
        {std::regex("^(\\S+) requires (\\S+)$"), "Параметр $1 требует параметра $2"},
        {std::regex("^(\\S+): Value (.*) not in range (\\S+) to (\\S+)$"),
         "Параметр $1: значение $2 вне диапазона от $3 до $4"},
        {std::regex("^(\\S+): (.*) not in \\{(.*)\\}$"), "Параметр $1: значение $2 не из списка {$3}"},
        {std::regex("^Could not convert: (\\S+) = (.*)$"), "Параметр $1: неверное значение $2"},
        {std::regex("^(\\S+): (\\d+) required (\\S+) missing$"), "Параметру $1 не задано значение"},
        {std::regex("^(\\S+): too many inputs for a flag$"), "Флаг $1 не принимает значения"},
        {std::regex("^(\\S+) not found$"), "Неизвестный параметр $1"},
    };
    const std::string text = error.what();
    // The whole text has to match, so a sentence with extra words around a known one falls through
    // to the general line below.
    for (const auto& [pattern, russian] : kSentences)
        if (std::regex_match(text, pattern))
            return std::regex_replace(text, pattern, russian);
    return "Ошибка в командной строке: " + text;
}

} // namespace vexlor::cli
