#pragma once

#include "support/CliRunner.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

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
    static std::string Read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    TempDir m_dir;
};

} // namespace vexlor::test
