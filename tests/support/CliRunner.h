#pragma once

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The one way tests run the command-line program (and the modem simulator program).
namespace vexlor::test {

// The build folder: VEXLOR_BINARY_DIR, which CTest sets for every test, else the folder the test program
// was built in (a test program started by hand).
inline std::filesystem::path BuildDir() {
    const char* dir = std::getenv("VEXLOR_BINARY_DIR");
    if (dir != nullptr && *dir != '\0')
        return dir;
    return VEXLOR_BUILD_DIR;
}

inline std::string CliProgram() {
    return (BuildDir() / "src" / "cli" / "smsvexlor-cli").string();
}

inline std::string ModemSimProgram() {
    return (BuildDir() / "tools" / "modem-sim" / "smsvexlor-modem-sim").string();
}

struct CliResult {
    int exitStatus = -1; // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Starts smsvexlor-cli with the arguments (no shell in between), its output caught in `outputDir`;
// `inChild` as for ChildProcess.
inline std::unique_ptr<ChildProcess> StartCli(const std::vector<std::string>& arguments,
                                              const std::map<std::string, std::string>& env,
                                              const std::filesystem::path& outputDir, const std::string& tag,
                                              void (*inChild)() = nullptr) {
    std::vector<std::string> argv{CliProgram()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return std::make_unique<ChildProcess>(argv, env, outputDir, tag, inChild);
}

// Runs smsvexlor-cli with the arguments and waits for its end.
inline CliResult RunCli(const std::vector<std::string>& arguments,
                        const std::map<std::string, std::string>& env = {}, void (*inChild)() = nullptr) {
    TempDir output;
    auto child = StartCli(arguments, env, output.Path(), "cli", inChild);
    CliResult result;
    result.exitStatus = child->Wait();
    result.out = child->Out();
    result.err = child->Err();
    return result;
}

// A command line split into words as a shell splits plain words and '...' or "..." quoted text (a
// backslash in double quotes or outside quotes takes the next character as it is); nothing else of a
// shell (no variables, no globbing).
inline std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote == '\'') {
            if (c == '\'')
                quote = 0;
            else
                word += c;
        } else if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
            inWord = true;
        } else if (quote == '"') {
            if (c == '"')
                quote = 0;
            else
                word += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quote != 0)
        throw std::invalid_argument("unbalanced quote in: " + std::string(line));
    if (inWord)
        words.push_back(word);
    return words;
}

} // namespace vexlor::test
