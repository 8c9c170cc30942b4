// smsvexlor-cli store ...: the database itself.
#include "cli/CliCommon.h"
#include "store/StoreCopy.h"
#include "store/StoreError.h"
#include "store/StoreLocation.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

namespace vexlor::cli {
namespace {

struct CopyOptions {
    std::string to;
    std::string from;
};

// "[##########          ] 50% (500000 из 1000000) NumberLog" on one line of standard error.
void ShowProgress(std::int64_t done, std::int64_t total, const std::string& table) {
    // done is expected to lie between 0 and total, since the number of blanks is kWidth - filled
    // cast to an unsigned type. An empty total counts as 100% and avoids a division by zero. For
    // 500000 of 1000000, percent is 50 and filled is 50 * 30 / 100 = 15, which gives 15 signs and
    // 15 blanks.
    constexpr int kWidth = 30;
    const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
    const int filled = percent * kWidth / 100;
    // The carriage return draws over the previous state, and the escape sequence erases the rest
    // of the line, so a shorter table name leaves no tail of a longer one.
    std::cerr << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
              << std::string(static_cast<std::size_t>(kWidth - filled), ' ') << "] " << percent << "% ("
              << done << " из " << total << ") " << table << "\x1b[K" << std::flush;
}

// Copies an SQLite file into a server database. The target address and the source file are checked
// before either store is opened.
int Copy(const CopyOptions& options) {
    if (!Database::IsServerAddress(options.to))
        throw CliFailure("Копировать можно только в базу данных на сервере PostgreSQL (postgresql://...).");
    std::filesystem::path file = options.from;
    if (file.empty()) {
        // If the program itself works with a server, its location is no file, so the source falls
        // back to DatabaseFile().
        const std::string location = DatabaseLocation();
        file = Database::IsServerAddress(location) ? DatabaseFile() : std::filesystem::path(location);
    }
    // With an error code exists does not throw: a path that cannot be examined gives false and
    // ends in the same message as a missing file.
    std::error_code missing;
    if (!std::filesystem::exists(file, missing))
        throw CliFailure("Нет файла базы данных \"" + file.string() + "\".");
    const std::string shown = ShownLocation(options.to);
    try {
        Database from = OpenStoreForReading(file);
        Database to = OpenServerStore(options.to);
        // Started after both stores are open, so the time shown covers the copying alone.
        const auto started = std::chrono::steady_clock::now();
        const StoreCopyResult result = CopyStore(from, to, &ShowProgress);
        // Ends the progress line, which ShowProgress leaves without a line break.
        std::cerr << '\n';
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::string tables;
        for (const std::string& table : result.tables)
            tables += (tables.empty() ? "" : ", ") + table;
        char time[32];
        std::snprintf(time, sizeof time, "%.1f", seconds);
        std::cout << "Скопировано строк: " << result.rows << " (" << tables << ") за " << time << " с.\n";
        for (const std::string& table : result.skipped)
            std::cout << "Таблицы " << table << " нет в базе данных \"" << shown
                      << "\": она не скопирована.\n";
        return 0;
    } catch (const StoreCopyTargetNotEmpty& full) {
        throw CliFailure("База данных \"" + shown + "\" не пуста: в таблице " + full.table + " строк: " +
                         std::to_string(full.rows) + ". Копировать можно только в пустую базу данных.");
    } catch (const StoreError& error) {
        // The progress line may still be open here. Rethrown as CliFailure, the error skips main's
        // StoreError branch, so the user sees the store's own message as well and main does not
        // log it.
        std::cerr << '\n';
        throw CliFailure(StoreErrorText(error) + " " + error.Message());
    }
}

// The shared options outlive this function through the action's lambda, as parsing fills them
// later.
void AddStoreCommands(CLI::App& app) {
    CLI::App* store = app.add_subcommand("store", "Сама база данных");
    store->require_subcommand(1);
    auto options = std::make_shared<CopyOptions>();
    CLI::App* copy = store->add_subcommand(
        "copy", "Скопировать списки и журналы встроенной базы данных в пустую базу данных PostgreSQL");
    copy->add_option("--to", options->to, "База данных на сервере: postgresql://пользователь@узел:порт/имя")
        ->required();
    copy->add_option("--from", options->from,
                     "Файл SQLite (по умолчанию база данных, с которой работает программа)");
    SetAction(copy, [options] { return Copy(*options); });
}

const CommandGroup group(&AddStoreCommands);

} // namespace
} // namespace vexlor::cli
