#pragma once

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vexlor::test {

// A program run in a process of its own, its output caught in files of `outputDir`. A process still
// running when the object goes is killed, so that no test leaves one behind. `inChild` runs in the new
// process before the program starts (see PermissionChecks.h).
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                 const std::filesystem::path& outputDir, const std::string& tag, void (*inChild)() = nullptr)
        : m_out(outputDir / (tag + ".out")), m_err(outputDir / (tag + ".err")) {
        m_pid = fork();
        if (m_pid < 0)
            throw std::runtime_error("fork");
        if (m_pid == 0) {
            if (inChild != nullptr)
                inChild();
            for (const auto& [name, value] : env)
                setenv(name.c_str(), value.c_str(), 1);
            const int out = open(m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open(m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(err, 2);
            std::vector<char*> argv;
            for (const auto& arg : args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~ChildProcess() {
        if (!m_status) {
            Signal(SIGKILL);
            Wait();
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits for the end; gives the exit status (-1 when it did not exit normally). Asked again, gives the
    // same.
    int Wait() {
        if (!m_status) {
            int status = 0;
            m_status = waitpid(m_pid, &status, 0) == m_pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return *m_status;
    }

    pid_t Pid() const { return m_pid; }
    void Signal(int signal) const { ::kill(m_pid, signal); }

    std::string Out() const { return Read(m_out); }
    std::string Err() const { return Read(m_err); }
    // Both outputs, standard output first.
    std::string Output() const { return Out() + Err(); }

    // Waits up to 15 s for `text` to appear in the output; gives whether it did.
    bool WaitForOutput(const std::string& text) const {
        for (int i = 0; i < 1500; ++i) {
            if (Output().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    static std::string Read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    pid_t m_pid = -1;
    std::optional<int> m_status;
    std::filesystem::path m_out;
    std::filesystem::path m_err;
};

} // namespace vexlor::test
