/*
 * Splits a command line into arguments, runs it as a child process fed from memory, and reports
 * how it ended. Splitting yields the argv of a job; a posted job waits in a queue until the
 * runner's one thread takes it, runs it, turns the outcome into a log line and hands that line to
 * the log callback. The queue and the running and ending flags are shared under one mutex with one
 * condition variable, while an atomic flag carries cancellation into a run already under way.
 * Failure to start is returned in the outcome, whereas a malformed command line is thrown.
 */
#include "base/EventCommand.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vexlor {
namespace {

constexpr std::size_t kErrorLineLimit = 500;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A file descriptor closed when it goes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { Close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }
    // Can be called again without harm: the descriptor becomes -1 after the first close, so the
    // destructor never closes a number the system may have given to something else since. Get() <
    // 0 also tells the run loop that the input is finished.
    void Close() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

// SIGPIPE kept from this thread while it writes to a command that may have stopped reading: a write then
// fails with EPIPE, and the signal it left pending is taken away before the mask comes back.
class PipeSignalBlocked {
public:
    PipeSignalBlocked() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, &m_previous);
    }
    ~PipeSignalBlocked() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        const timespec now{0, 0};
        // The zero timeout makes this a poll: it removes a pending SIGPIPE and stops at once when
        // there is none. Restoring the mask first would deliver the signal and, by default, end
        // the program.
        while (sigtimedwait(&pipe, nullptr, &now) == SIGPIPE) {
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    PipeSignalBlocked(const PipeSignalBlocked&) = delete;
    PipeSignalBlocked& operator=(const PipeSignalBlocked&) = delete;

private:
    sigset_t m_previous{};
};

// The program's environment with the job's variables added or replaced.
std::vector<std::string> Environment(const EventCommandJob& job) {
    std::set<std::string> names;
    for (const auto& [name, value] : job.environment)
        names.insert(name);
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        // Compares the part before the first '='. With a job variable PATH, the inherited
        // "PATH=/bin" is skipped, so the command does not get two entries of that name.
        if (names.count(std::string(text.substr(0, text.find('=')))) == 0)
            entries.emplace_back(text);
    }
    for (const auto& [name, value] : job.environment)
        entries.push_back(name + "=" + value);
    return entries;
}

// The result points into the strings of `texts`, so that vector must outlive it and stay
// unchanged. The closing null is how posix_spawnp finds the end of argv and envp.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    // Tells an empty word from no word: '' sets it without adding a character, so `cmd '' x` gives
    // three arguments, the second empty.
    bool inWord = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\'') {
            const std::size_t end = line.find('\'', i + 1);
            if (end == std::string_view::npos)
                throw EventCommandLineError("В команде не закрыта кавычка ': " + std::string(line));
            // Appends rather than starting a word, so quoted and plain pieces that touch join: a'b
            // c'd gives the single word "ab cd".
            word.append(line.substr(i + 1, end - i - 1));
            inWord = true;
            i = end;
        } else if (c == '"') {
            std::size_t j = i + 1;
            for (; j < line.size() && line[j] != '"'; ++j) {
                if (line[j] == '\\' && j + 1 < line.size() &&
                    std::strchr("\"\\$`\n", line[j + 1]) != nullptr) {
                    if (line[j + 1] != '\n')
                        word += line[j + 1];
                    ++j;
                } else {
                    // A backslash before any other character stays in the word: "a\n" typed with a
                    // backslash and the letter n keeps both, while "a\$b" gives a$b.
                    word += line[j];
                }
            }
            if (j >= line.size())
                throw EventCommandLineError("В команде не закрыта кавычка \": " + std::string(line));
            inWord = true;
            i = j;
        } else if (c == '\\') {
            if (i + 1 < line.size()) {
                if (line[i + 1] != '\n') {
                    word += line[i + 1];
                    inWord = true;
                }
                // Skips the character after the backslash, so an escaped blank or quote is not
                // seen again as a separator or an opening quote. A backslash at the very end of
                // the line adds nothing.
                ++i;
            }
        } else if (IsBlank(c)) {
            if (inWord)
                words.push_back(std::move(word));
            // The word may just have been moved from, so it is cleared to a known empty state
            // before the next one.
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    if (words.empty())
        throw EventCommandLineError("Команда пуста.");
    return words;
}

EventCommandOutcome RunEventCommand(const EventCommandJob& job, std::chrono::milliseconds limit,
                                    const std::atomic<bool>* cancel) {
    EventCommandOutcome outcome;
    if (job.argv.empty()) {
        outcome.startError = "Команда пуста.";
        return outcome;
    }
    int in[2];
    int err[2];
    // Close-on-exec keeps the parent's ends out of the command. If the command inherited the write
    // end of its own input, it would never see end of file.
    if (::pipe2(in, O_CLOEXEC) != 0) {
        outcome.startError = std::string("Не удалось запустить команду: ") + std::strerror(errno);
        return outcome;
    }
    Descriptor inRead(in[0]), inWrite(in[1]);
    if (::pipe2(err, O_CLOEXEC) != 0) {
        outcome.startError = std::string("Не удалось запустить команду: ") + std::strerror(errno);
        return outcome;
    }
    Descriptor errRead(err[0]), errWrite(err[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate made on the standard descriptor does not carry close-on-exec, so this end
    // survives the exec while the original closes.
    posix_spawn_file_actions_adddup2(&actions, inRead.Get(), STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errWrite.Get(), STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, so that the time limit ends what the command started too; the signals as a new
    // program expects them, whatever this program ignores or blocks.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attributes, &all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    // Copied because the spawn call takes pointers to non-const characters and the job is const.
    // Both copies stay alive until the call returns.
    std::vector<std::string> arguments = job.argv;
    std::vector<std::string> environment = Environment(job);
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);
    pid_t pid = -1;
    // Returns the error number itself instead of setting errno, which is why the message below is
    // built from `spawned`.
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        outcome.startError =
            "Не удалось запустить команду \"" + job.argv[0] + "\": " + std::strerror(spawned);
        return outcome;
    }
    outcome.started = true;
    // The parent gives up the command's ends. Holding the read end would hide a command that
    // stopped reading, since no EPIPE would come; holding the write end would keep standard error
    // from ever reaching end of file.
    inRead.Close();
    errWrite.Close();
    ::fcntl(inWrite.Get(), F_SETFL, O_NONBLOCK);
    ::fcntl(errRead.Get(), F_SETFL, O_NONBLOCK);

    const PipeSignalBlocked pipeSignal;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::size_t written = 0;
    if (job.input.empty())
        inWrite.Close();
    std::string errorText;
    bool errorOpen = true;
    int status = 0;
    bool exited = false;
    while (!exited) {
        // Cut to whole milliseconds, so less than one millisecond left already counts as expired.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const bool cancelled = cancel != nullptr && cancel->load();
        if (left.count() <= 0 || cancelled) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            (cancelled ? outcome.cancelled : outcome.timedOut) = true;
            break;
        }
        // Waits at most 50 ms, because neither the command's exit nor `cancel` is certain to wake
        // poll: with 60000 ms left it waits 50, with 20 left it waits 20. With both pipes finished
        // the call is just a short sleep.
        pollfd fds[2];
        nfds_t count = 0;
        if (inWrite.Get() >= 0)
            fds[count++] = {inWrite.Get(), POLLOUT, 0};
        if (errorOpen)
            fds[count++] = {errRead.Get(), POLLIN, 0};
        ::poll(fds, count, static_cast<int>(std::min<long long>(left.count(), 50)));
        if (inWrite.Get() >= 0) {
            const ssize_t n = ::write(inWrite.Get(), job.input.data() + written, job.input.size() - written);
            // The pipe may take only part of the input; the rest goes from this offset on a later
            // round.
            if (n > 0)
                written += static_cast<std::size_t>(n);
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == job.input.size())
                inWrite.Close(); // done, or the command stopped reading (EPIPE)
        }
        if (errorOpen) {
            char buffer[4096];
            ssize_t n = 0;
            // Reads on past 64 KiB but drops the excess, so a command with much to say does not
            // block on a full pipe.
            while ((n = ::read(errRead.Get(), buffer, sizeof buffer)) > 0)
                if (errorText.size() < 64 * 1024)
                    errorText.append(buffer, static_cast<std::size_t>(n));
            if (n == 0)
                errorOpen = false;
        }
        // WNOHANG gives 0 while the command runs, and its pid once it has ended and been reaped.
        exited = ::waitpid(pid, &status, WNOHANG) == pid;
    }
    if (exited) {
        char buffer[4096];
        ssize_t n = 0;
        // Collects what was written between the last read and the exit. The descriptor is
        // non-blocking, so a background process still holding standard error open does not delay
        // the return.
        while (errorOpen && (n = ::read(errRead.Get(), buffer, sizeof buffer)) > 0 &&
               errorText.size() < 64 * 1024)
            errorText.append(buffer, static_cast<std::size_t>(n));
    }
    // After a kill from here the status would only show that SIGKILL, so exitStatus stays -1 and
    // signal 0.
    if (!outcome.timedOut && !outcome.cancelled) {
        if (WIFEXITED(status))
            outcome.exitStatus = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            outcome.signal = WTERMSIG(status);
    }
    std::string first = errorText.substr(0, errorText.find('\n'));
    if (!first.empty() && first.back() == '\r')
        first.pop_back();
    outcome.firstErrorLine = first.substr(0, kErrorLineLimit);
    return outcome;
}

std::string EventCommandLogLine(const EventCommandJob& job, const EventCommandOutcome& outcome) {
    std::string line =
        "Команда " + job.event + " \"" + (job.argv.empty() ? std::string() : job.argv[0]) + "\": ";
    // Nothing ran, so startError replaces the ending. Otherwise an exit with 3 reads "код
    // завершения 3", followed by the error line if there is one.
    if (!outcome.started)
        return line + outcome.startError;
    if (outcome.timedOut)
        line += "прервана по истечении времени";
    else if (outcome.cancelled)
        line += "прервана при завершении программы";
    else if (outcome.signal != 0)
        line += "завершена сигналом " + std::to_string(outcome.signal);
    else
        line += "код завершения " + std::to_string(outcome.exitStatus);
    if (!outcome.firstErrorLine.empty())
        line += "; stderr: " + outcome.firstErrorLine;
    return line;
}

EventCommandRunner::EventCommandRunner(Options options) : m_options(std::move(options)) {
    // Started in the body, when the queue, lock and flags that Work uses are already constructed.
    m_thread = std::thread([this] { Work(); });
}

EventCommandRunner::~EventCommandRunner() {
    {
        // The flags change under the lock so that Work cannot miss them between testing its
        // condition and going to sleep. The log callback runs with the lock held here, so it must
        // not call Post or Drain.
        const std::lock_guard guard(m_lock);
        m_ending = true;
        if (!m_options.waitAtEnd) {
            if (!m_queue.empty() && m_options.log)
                m_options.log("Команды событий не запущены при завершении программы: " +
                              std::to_string(m_queue.size()));
            m_queue.clear();
            m_cancel = true;
        }
    }
    m_changed.notify_all();
    // With waitAtEnd the queue was left alone, so this returns only after Work has run it empty.
    m_thread.join();
}

void EventCommandRunner::Post(EventCommandJob job) {
    {
        const std::lock_guard guard(m_lock);
        // The job being run has already left the queue and does not count. A job over the limit is
        // dropped after its log line, which is written under the lock.
        if (m_queue.size() >= m_options.queueLimit) {
            if (m_options.log)
                m_options.log("Команда " + job.event + " не запущена: очередь команд переполнена");
            return;
        }
        m_queue.push_back(std::move(job));
    }
    m_changed.notify_all();
}

void EventCommandRunner::Drain() {
    std::unique_lock guard(m_lock);
    // An empty queue is not enough: Work removes a job before running it, so m_running covers the
    // last one. Calling this from a callback of the runner's thread would wait for itself.
    m_changed.wait(guard, [this] { return m_queue.empty() && !m_running; });
}

void EventCommandRunner::Work() {
    std::unique_lock guard(m_lock);
    for (;;) {
        m_changed.wait(guard, [this] { return m_ending || !m_queue.empty(); });
        // The queue is tested rather than m_ending, so jobs still queued at the end are run first.
        if (m_queue.empty())
            return; // ending, and nothing left to run
        EventCommandJob job = std::move(m_queue.front());
        m_queue.pop_front();
        // Set before the lock is released, so Drain never sees an empty queue and no running job
        // while one is about to start. The run and both callbacks then go without the lock,
        // leaving Post free.
        m_running = true;
        guard.unlock();
        const EventCommandOutcome outcome = RunEventCommand(job, m_options.limit, &m_cancel);
        if (m_options.log)
            m_options.log(EventCommandLogLine(job, outcome));
        if (!outcome.started && m_options.cannotStart)
            m_options.cannotStart(outcome.startError);
        guard.lock();
        m_running = false;
        // Wakes every waiter, since Drain shares this condition variable with Work. The log line
        // is already written by then, so Drain returns after it.
        m_changed.notify_all();
    }
}

} // namespace vexlor
