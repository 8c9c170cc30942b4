#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace vexlor {

// The commands an administrator has the program run on its events (a message received, a delivery
// report, the end of a mailing). A command line is split into arguments the way a shell splits plain
// words, but no shell runs: message texts only ever reach the command on its standard input and in its
// environment, never a command line. Whoever wants a shell writes `sh -c '...'` themselves.

// A command line that cannot be split (an unclosed quote, nothing to run); the text is the user's line.
class EventCommandLineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Blanks (spaces, tabs, line breaks) separate words; '...' keeps everything inside as it is; "..."
// keeps everything but a backslash before ", \, $, ` or a line break; outside quotes a backslash takes
// the next character as it is (a backslash and a line break vanish). Nothing else of a shell: no
// variables, no globbing, no redirection; "$HOME" and "*" are plain text.
std::vector<std::string> SplitCommandLine(std::string_view line);

// One run of a command.
struct EventCommandJob {
    std::string event; // what happened, for the log line: "при получении СМС", ...
    std::vector<std::string> argv;
    std::vector<std::pair<std::string, std::string>> environment; // added to (or replacing in) the program's
    std::string input;                                            // the standard input, then end of file
};

struct EventCommandOutcome {
    bool started = false;
    std::string startError;     // why it could not be started, in Russian
    bool timedOut = false;      // killed, with its process group, at the time limit
    bool cancelled = false;     // killed, with its process group, because the program ends
    int exitStatus = -1;        // when it exited
    int signal = 0;             // when a signal ended it
    std::string firstErrorLine; // the first line of its standard error, at most 500 bytes
};

// Runs the command and waits for it, at most `limit`: the command and everything in its process group are
// killed then. Its standard output is discarded; the signals it starts with are the default ones. A
// command that does not read its input does no harm.
// `cancel`, when given and set meanwhile, ends the command the same way at once.
EventCommandOutcome RunEventCommand(const EventCommandJob& job, std::chrono::milliseconds limit,
                                    const std::atomic<bool>* cancel = nullptr);

// The traffic-log line of a run: the event, the program, how it ended and the first line of its error.
std::string EventCommandLogLine(const EventCommandJob& job, const EventCommandOutcome& outcome);

// Runs the commands of events one after the other on a thread of its own, so that the thread that posts
// them (the modem's) never waits for one. Every run is written to the log; a command that cannot be
// started is also told to `cannotStart` (on the runner's thread).
class EventCommandRunner {
public:
    struct Options {
        std::chrono::milliseconds limit{60000};
        std::function<void(const std::string& line)> log;
        std::function<void(const std::string& text)> cannotStart;
        std::size_t queueLimit = 1000; // events beyond it are not run, and logged
        // At the end: wait for the commands posted (the command line), or end the one running and run no
        // more (a desktop program that quits must not hang on an administrator's script).
        bool waitAtEnd = true;
    };

    explicit EventCommandRunner(Options options);
    // Waits for the commands posted (each at most its time limit), or ends them (Options::waitAtEnd).
    ~EventCommandRunner();
    EventCommandRunner(const EventCommandRunner&) = delete;
    EventCommandRunner& operator=(const EventCommandRunner&) = delete;

    // Queues the run; returns at once.
    void Post(EventCommandJob job);
    // Waits until every command posted so far has ended.
    void Drain();

private:
    void Work();

    Options m_options;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<EventCommandJob> m_queue; // under m_lock
    bool m_running = false;              // a job is being run, under m_lock
    bool m_ending = false;               // under m_lock
    std::atomic<bool> m_cancel{false};
    std::thread m_thread;
};

} // namespace vexlor
