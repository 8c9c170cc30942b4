/*
 * Runs the command line program as a child process and returns its exit status and both output
 * streams. RunCli sends the streams to temporary files, waits for the child, then reads the files
 * back and removes them. Files, unlike pipes, need no reading while the child runs, so long output
 * cannot block it.
 */
#include "cli/CliRunner.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vexlor::test {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string TempFile(const char* suffix) {
    std::string path = "/tmp/vexlor-cli-XXXXXX";
    path += suffix;
    // mkstemps replaces the X's in place and needs the suffix length to find them, 4 for ".out".
    const int fd = mkstemps(path.data(), static_cast<int>(std::string(suffix).size()));
    if (fd < 0)
        throw std::runtime_error("mkstemps failed");
    close(fd);
    return path;
}

} // namespace

CliResult RunCli(const std::vector<std::string>& arguments) {
    const char* binaryDir = std::getenv("VEXLOR_BINARY_DIR");
    if (binaryDir == nullptr)
        throw std::runtime_error("VEXLOR_BINARY_DIR is not set");
    const std::string program = std::string(binaryDir) + "/src/cli/smsvexlor-cli";
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // These point into the strings of argv, which must stay unchanged until the spawn.
    std::vector<char*> pointers;
    for (auto& a : argv)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);

    const std::string outPath = TempFile(".out");
    const std::string errPath = TempFile(".err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // O_CREAT is not needed, since TempFile has already created the file.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_TRUNC, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // If the spawn fails, exitStatus keeps its initial -1 and both texts stay empty.
    CliResult result;
    if (spawned == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A death by signal is reported as a shell does it: SIGKILL, 9, gives 137.
        result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        result.out = ReadFile(outPath);
        result.err = ReadFile(errPath);
    }
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return result;
}

} // namespace vexlor::test
