/*
 * Runs the modem simulator as a child process for one session, inside a temporary folder that
 * holds its port link, control path, scenario and log. Start removes folders left by dead
 * sessions, writes the new session's files, spawns the program and polls until both paths exist.
 * The SimulatedModem object takes over the folder and the child as each comes into being, so a
 * throw halfway through Start is undone by the destructor.
 */
#include "link/SimulatedModem.h"

#include "base/DataDirectory.h"
#include "base/SystemErrorText.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vexlor {

namespace {

namespace fs = std::filesystem;

constexpr const char* kProgramName = "smsvexlor-modem-sim";

// Delivery reports come two seconds after a send; a greeting arrives three seconds after the modem is
// told to pass new messages on (the reception, or a mailing's preparation).
constexpr const char* kSessionScenario = R"({
  "report_delay_ms": 2000,
  "incoming": [
    {"from": "+79161234567", "text": "Привет! Это входящее СМС от модема-имитатора SMS Vexlor.",
     "after_command": "AT+CNMI", "delay_ms": 3000}
  ]
})";

// An unset, empty or relative XDG_RUNTIME_DIR falls back to the system's temporary directory.
fs::path SessionRoot() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/')
        return runtime;
    return fs::temp_directory_path();
}

constexpr const char* kFolderPrefix = "smsvexlor-sim-";
constexpr const char* kOwnerFile = "owner";

// Signal 0 delivers nothing and only tests whether the process exists. A failure with EPERM means
// it exists under another user, so only ESRCH counts as gone.
bool ProcessIsGone(pid_t pid) {
    return ::kill(pid, 0) == -1 && errno == ESRCH;
}

// A program killed outright leaves its session folder behind (its simulator ends with it); the next
// session removes such folders of this user whose owner process is gone.
void RemoveAbandonedSessions(const fs::path& root) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(root, error)) {
        const std::string name = entry.path().filename().string();
        // lstat does not follow links, so a symbolic link with the right prefix fails the
        // directory test and is skipped.
        struct stat info {};
        if (name.rfind(kFolderPrefix, 0) != 0 || ::lstat(entry.path().c_str(), &info) != 0 ||
            !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
            continue;
        // The owner stays 0 when its file is absent or holds no number. Such a folder is kept,
        // since it may belong to a session that has made its folder but not yet written the file.
        pid_t owner = 0;
        if (std::ifstream(entry.path() / kOwnerFile) >> owner; owner > 0 && ProcessIsGone(owner)) {
            std::error_code ignored;
            fs::remove_all(entry.path(), ignored);
        }
    }
}

} // namespace

std::string SimulatorProgram(const std::string& programFolder) {
    const fs::path folder(programFolder);
    for (const fs::path& candidate :
         {folder / kProgramName, folder / ".." / ".." / "tools" / "modem-sim" / kProgramName}) {
        // For the folder /b/src/app the second candidate comes out as
        // /b/tools/modem-sim/smsvexlor-modem-sim once the ".." parts are resolved.
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.lexically_normal().string();
    }
    // Having no slash, the bare name makes posix_spawnp search PATH.
    return kProgramName;
}

std::unique_ptr<SimulatedModem> SimulatedModem::Start() {
    std::unique_ptr<SimulatedModem> modem(new SimulatedModem);
    RemoveAbandonedSessions(SessionRoot());
    std::string pattern = (SessionRoot() / (std::string(kFolderPrefix) + "XXXXXX")).string();
    // mkdtemp creates the folder and writes its final name over the X's in place, so the pattern
    // is the real path afterwards. m_folder is set only after that succeeds, which leaves the
    // destructor nothing to remove on failure.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("Не удалось создать папку для модема-имитатора: " + SystemErrorText(errno));
    modem->m_folder = pattern;
    const fs::path folder(pattern);
    modem->m_port = (folder / "modem").string();
    modem->m_control = (folder / "control").string();
    const std::string scenario = (folder / "scenario.json").string();
    const std::string log = (folder / "simulator.log").string();
    // Both streams are temporaries that close at the end of their statement, so the files are
    // complete before the simulator starts.
    std::ofstream(scenario) << kSessionScenario;
    std::ofstream(folder / kOwnerFile) << ::getpid() << '\n';

    const std::string program = SimulatorProgram(ExecutableDirectory().string());
    std::vector<std::string> args{program,          "--link",   modem->m_port,
                                  "--scenario",     scenario,   "--control",
                                  modem->m_control, "--parent", std::to_string(::getpid())};
    // argv points into the strings of args, so args must stay unchanged until the spawn. The list
    // has to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The simulator's own output goes to its log, not into the program's.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // The actions run in the order they were added: standard output must already be the log when
    // standard error is made a copy of it.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // posix_spawnp returns the error number itself, so the message is built from that and not from
    // errno.
    const int failed =
        ::posix_spawnp(&modem->m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        modem->m_pid = -1;
        throw std::runtime_error("Не удалось запустить модем-имитатор " + program + ": " +
                                 SystemErrorText(failed));
    }
    // 100 rounds of 50 ms make the 5 seconds named in the last message.
    for (int waited = 0; waited < 100; ++waited) {
        std::error_code ignored;
        if (fs::exists(modem->m_port, ignored) && fs::exists(modem->m_control, ignored))
            return modem;
        int status = 0;
        // WNOHANG gives 0 while the child runs and its pid once it has ended. The child is then
        // reaped, so m_pid is reset to keep the destructor from signalling a number that may be
        // reused.
        if (::waitpid(modem->m_pid, &status, WNOHANG) == modem->m_pid) {
            modem->m_pid = -1;
            // The first log line serves as the reason; it has to be read before the throw, which
            // removes the folder.
            std::ifstream reason(log);
            std::string line;
            std::getline(reason, line);
            throw std::runtime_error("Модем-имитатор не запустился: " + line);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    throw std::runtime_error("Модем-имитатор не ответил за 5 секунд.");
}

SimulatedModem::~SimulatedModem() {
    // A pid of -1 must not reach kill, where it would address every process the user may signal.
    // The wait then blocks until the child has ended, so the folder is removed only after its user
    // is gone.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    if (!m_folder.empty()) {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
}

} // namespace vexlor
