#pragma once

#include "support/CliRunner.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace vexlor::test {

// A data folder, a configuration folder and a runtime folder of the test's own, with the list "Клиенты"
// of two numbers stored.
class AutomationCli : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SMSVEXLOR_DATA_DIR", (m_dir / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", m_dir.Path().c_str(), 1);
        std::filesystem::create_directories(m_dir / "data");
    }
    void ImportList(const std::string& lines, const std::string& text = "Здравствуйте, [№1]!") {
        std::ofstream(m_dir / "list.txt") << lines;
        const auto imported =
            RunCli({"list", "import", (m_dir / "list.txt").string(), "--name", "Клиенты", "--text", text});
        ASSERT_EQ(imported.exitStatus, 0) << imported.err;
    }
    // The simulator program on a pseudo-terminal at m_dir/modem, its JSON log in m_dir/sim.log.
    std::unique_ptr<ChildProcess> StartSimulator(const nlohmann::json& scenario = nlohmann::json::object()) {
        std::ofstream(m_dir / "scenario.json") << scenario.dump();
        auto simulator = std::make_unique<ChildProcess>(
            std::vector<std::string>{ModemSimProgram(), "--link", Port(), "--scenario",
                                     (m_dir / "scenario.json").string(), "--log",
                                     (m_dir / "sim.log").string()},
            std::map<std::string, std::string>{}, m_dir.Path(), "sim");
        EXPECT_TRUE(simulator->WaitForOutput(" -> ")) << simulator->Output();
        return simulator;
    }
    std::string Port() const { return (m_dir / "modem").string(); }
    // The SMS-SUBMITs the simulator decoded.
    std::vector<nlohmann::json> Submits() const {
        std::vector<nlohmann::json> submits;
        std::istringstream lines(Read(m_dir / "sim.log"));
        std::string line;
        while (std::getline(lines, line))
            if (const auto entry = nlohmann::json::parse(line, nullptr, false); entry.contains("submit"))
                submits.push_back(entry);
        return submits;
    }
    static std::string Read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    TempDir m_dir;
};

} // namespace vexlor::test
