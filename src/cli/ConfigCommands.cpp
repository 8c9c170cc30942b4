// smsvexlor-cli config: the settings the desktop program keeps, read and written from the command line.
#include "cli/CliCommon.h"
#include "settings/SettingsByName.h"
#include "settings/SettingsStore.h"

#include <iostream>
#include <memory>
#include <optional>

namespace vexlor::cli {
namespace {

// The target of the NAME and VALUE arguments for both get and set. An absent name means that get
// lists all the settings.
struct ConfigArguments {
    std::optional<std::string> name;
    std::string value;
};

// An unknown name or a value the setting cannot take is wrong usage: one line, exit 2.
template <typename Work> int AsUsage(Work work) {
    // Only SettingValueError becomes exit status 2. The CliFailure that Set throws when the file
    // cannot be written passes through to main, which exits 1.
    try {
        return work();
    } catch (const SettingValueError& error) {
        std::cerr << error.what() << '\n';
        return 2;
    }
}

int Get(const std::optional<std::string>& name) {
    return AsUsage([&] {
        const AppSettings settings = ReadSettings();
        // A single setting is printed as its bare value, without "NAME=", so a script can take the
        // output as it is.
        if (name) {
            std::cout << SettingText(settings, *name) << '\n';
            return 0;
        }
        for (const std::string& each : SettingNames())
            std::cout << each << '=' << SettingText(settings, each) << '\n';
        return 0;
    });
}

int Set(const std::string& name, const std::string& value) {
    return AsUsage([&] {
        // The whole set is read, one value changed and the whole set written back, so the other
        // settings keep their values. A refused name or value throws before the write and leaves
        // the file as it was.
        AppSettings settings = ReadSettings();
        SetSettingText(settings, name, value);
        if (!WriteSettings(settings))
            throw CliFailure("Не удалось записать настройки в файл \"" + SettingsFileName() + "\".");
        return 0;
    });
}

void AddConfigCommands(CLI::App& app) {
    CLI::App* config = app.add_subcommand("config", "Настройки программы (те же, что в окнах)");
    config->require_subcommand(1);
    // The options and actions use this object after the function has returned, so the actions
    // share its ownership. Get and set can use the same one because exactly one subcommand is
    // accepted.
    auto arguments = std::make_shared<ConfigArguments>();

    CLI::App* get = config->add_subcommand("get", "Показать все настройки (ИМЯ=значение) или значение одной");
    get->add_option("NAME", arguments->name, "Имя настройки, например COMPort");
    SetAction(get, [arguments] { return Get(arguments->name); });

    CLI::App* set = config->add_subcommand("set", "Изменить настройку");
    set->add_option("NAME", arguments->name, "Имя настройки")->required();
    set->add_option("VALUE", arguments->value, "Новое значение")->required();
    // The name can be dereferenced without a check because NAME is required for set.
    SetAction(set, [arguments] { return Set(*arguments->name, arguments->value); });

    CLI::App* path = config->add_subcommand("path", "Показать путь к файлу настроек");
    SetAction(path, [] {
        std::cout << SettingsFileName() << '\n';
        return 0;
    });
}

const CommandGroup group(&AddConfigCommands);

} // namespace
} // namespace vexlor::cli
