#pragma once

#include "store/Database.h"
#include "store/StoreLocation.h"
#include "support/CliRunner.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexlor::test {

// The real command-line program against simulated modems, each a smsvexlor-modem-sim process on a
// pseudo-terminal, all in a folder of the test's own: the runtime folder and home, with the data
// directory in "data" and the settings in "config", so that nothing of the user's leaks in. Modems are
// counted from 0; each has its link, scenario and JSON log in the folder. A modem still running at the
// end is stopped.
class SimulatedModemCli {
public:
    SimulatedModemCli() {
        std::filesystem::create_directories(DataDir());
        std::filesystem::create_directories(Dir() / "config");
    }
    ~SimulatedModemCli() {
        for (std::size_t i = 0; i < m_modems.size(); ++i)
            StopModem(static_cast<int>(i));
    }
    SimulatedModemCli(const SimulatedModemCli&) = delete;
    SimulatedModemCli& operator=(const SimulatedModemCli&) = delete;

    const std::filesystem::path& Dir() const { return m_dir.Path(); }
    std::filesystem::path DataDir() const { return m_dir / "data"; }

    // What every program of the test runs with.
    const std::map<std::string, std::string>& Env() const { return m_env; }

    // The programs store into this server rather than the SQLite file of the data directory.
    void UseServer(const std::string& address) {
        m_server = address;
        m_env["SMSVEXLOR_DATABASE"] = address;
    }

    // Starts the modem (stopping one that runs under its number) and waits until its link serves; throws
    // when it does not. A restarted modem's log goes on in the same file.
    void StartModem(const nlohmann::json& scenario = nlohmann::json::object(), int modem = 0) {
        StopModem(modem);
        const std::filesystem::path file = Dir() / ("scenario" + std::to_string(modem) + ".json");
        std::ofstream(file) << scenario.dump();
        std::filesystem::remove(Modem(modem)); // the link a pulled modem left
        auto process = std::make_unique<ChildProcess>(
            std::vector<std::string>{ModemSimProgram(), "--link", Modem(modem), "--scenario", file.string(),
                                     "--log", ModemLog(modem).string()},
            m_env, Dir(), "sim" + std::to_string(modem) + "-" + std::to_string(++m_modemStarts));
        if (!WaitFor([&] {
                return process->Out().find(" -> ") != std::string::npos &&
                       std::filesystem::exists(Modem(modem));
            }))
            throw std::runtime_error("the simulated modem did not start: " + process->Output());
        Slot(modem) = std::move(process);
    }
    // Ends the modem as a user does (it removes its link); gives its exit status, or nothing when it was
    // not running.
    std::optional<int> StopModem(int modem = 0) { return End(modem, SIGTERM); }
    // Kills the modem: its pseudo-terminal goes at once, as when a modem is pulled out.
    void PullModem(int modem = 0) { End(modem, SIGKILL); }

    std::string Modem(int modem = 0) const { return (Dir() / ("modem" + std::to_string(modem))).string(); }
    std::filesystem::path ModemLog(int modem = 0) const {
        return Dir() / ("sim" + std::to_string(modem) + ".log");
    }
    // The entries of the modem's log, in order; a line still being written is left for the next look.
    std::vector<nlohmann::json> ModemLogEntries(int modem = 0) const {
        std::ifstream in(ModemLog(modem), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<nlohmann::json> entries;
        for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            entries.push_back(nlohmann::json::parse(text.substr(at, end - at)));
        return entries;
    }
    // The entries with `key` (whose text starts with `prefix`, when given).
    int LogEntriesWith(const std::string& key, const std::string& prefix = {}, int modem = 0) const {
        int count = 0;
        for (const auto& entry : ModemLogEntries(modem))
            count += entry.contains(key) &&
                     (prefix.empty() || entry[key].get<std::string>().rfind(prefix, 0) == 0);
        return count;
    }
    // The SMS-SUBMITs the modem took, refused ones too, in order.
    std::vector<nlohmann::json> Submits(int modem = 0) const {
        std::vector<nlohmann::json> submits;
        for (auto& entry : ModemLogEntries(modem))
            if (entry.contains("submit"))
                submits.push_back(std::move(entry));
        return submits;
    }
    int SubmitCount(int modem = 0) const { return static_cast<int>(Submits(modem).size()); }
    std::vector<std::string> SubmittedNumbers(int modem = 0) const {
        std::vector<std::string> numbers;
        for (const auto& entry : Submits(modem))
            numbers.push_back(entry["submit"]["number"].get<std::string>());
        return numbers;
    }

    // The program in the background, its output in the folder as `tag`.out and `tag`.err.
    std::unique_ptr<ChildProcess> StartCli(const std::vector<std::string>& arguments,
                                           const std::string& tag) const {
        return test::StartCli(arguments, m_env, Dir(), tag);
    }
    // The program to its end, with `moreEnv` over Env(); `inChild` as for ChildProcess.
    CliResult RunCli(const std::vector<std::string>& arguments,
                     const std::map<std::string, std::string>& moreEnv = {}, void (*inChild)() = nullptr) {
        std::map<std::string, std::string> env = m_env;
        for (const auto& [name, value] : moreEnv)
            env[name] = value;
        auto child = test::StartCli(arguments, env, Dir(), "run" + std::to_string(++m_runs), inChild);
        CliResult result;
        result.exitStatus = child->Wait();
        result.out = child->Out();
        result.err = child->Err();
        return result;
    }
    // Imports `lines` (a list file's text) as the list `name` with the message `text`; throws when the
    // import fails, which ends the test.
    void ImportList(const std::string& lines, const std::string& name = "demo",
                    const std::string& text = "Hello, [№1]") {
        const std::filesystem::path file = Dir() / "list.txt";
        std::ofstream(file) << lines;
        const CliResult imported = RunCli({"list", "import", file.string(), "--name", name, "--text", text});
        if (imported.exitStatus != 0)
            throw std::runtime_error("the list import failed: " + imported.err);
    }

    // The database the programs store into.
    Database Store() const {
        return m_server ? OpenServerStore(*m_server)
                        : OpenStore(DataDir() / "Local Tables" / "vexlor.sqlite3");
    }
    // The first column of the query's first row, as `select count(*) ...` gives it.
    int QueryInt(const std::string& sql) const {
        Database db = Store();
        auto query = db.Prepare(sql);
        query.Step();
        return static_cast<int>(query.IntAt(0));
    }

private:
    std::unique_ptr<ChildProcess>& Slot(int modem) {
        if (m_modems.size() <= static_cast<std::size_t>(modem))
            m_modems.resize(static_cast<std::size_t>(modem) + 1);
        return m_modems[static_cast<std::size_t>(modem)];
    }
    std::optional<int> End(int modem, int signal) {
        auto& process = Slot(modem);
        if (!process)
            return std::nullopt;
        process->Signal(signal);
        const int status = process->Wait();
        process.reset();
        return status;
    }

    TempDir m_dir;
    std::map<std::string, std::string> m_env{{"XDG_RUNTIME_DIR", m_dir.Path().string()},
                                             {"HOME", m_dir.Path().string()},
                                             {"XDG_CONFIG_HOME", (m_dir / "config").string()},
                                             {"SMSVEXLOR_DATA_DIR", (m_dir / "data").string()}};
    std::optional<std::string> m_server;
    std::vector<std::unique_ptr<ChildProcess>> m_modems;
    int m_modemStarts = 0;
    int m_runs = 0;
};

} // namespace vexlor::test
