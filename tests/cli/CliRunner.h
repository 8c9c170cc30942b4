#pragma once

#include <string>
#include <vector>

namespace vexlor::test {

struct CliResult {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

// Runs the built smsvexlor-cli (found through VEXLOR_BINARY_DIR) with the arguments and waits for it.
CliResult RunCli(const std::vector<std::string>& arguments);

} // namespace vexlor::test
