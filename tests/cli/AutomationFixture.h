#pragma once

#include "support/SimulatedModemCli.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace vexlor::test {

// The program in a folder of the test's own (see SimulatedModemCli); the tests' list is "Клиенты".
class AutomationCli : public ::testing::Test, protected SimulatedModemCli {
protected:
    void ImportList(const std::string& lines, const std::string& text = "Здравствуйте, [№1]!") {
        SimulatedModemCli::ImportList(lines, "Клиенты", text);
    }
    std::string Port() const { return Modem(); }
    static std::string Read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

} // namespace vexlor::test
