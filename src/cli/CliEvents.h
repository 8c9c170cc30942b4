#pragma once

#include "base/EventCommand.h"
#include "base/Settings.h"
#include "base/TrafficLog.h"
#include "cli/RunJson.h"
#include "journals/ReceivedLogView.h"
#include "store/Database.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <string>

namespace vexlor::cli {

// The event command options of a command; a command line left out comes from its setting.
struct EventCommandOptions {
    std::optional<std::string> onReceive;
    std::optional<std::string> onReport;
    std::optional<std::string> onMailEnd;
    int timeoutSeconds = 60;
};

enum EventKinds { kOnReceive = 1, kOnReport = 2, kOnMailEnd = 4 };

// Adds --on-receive, --on-report, --on-mail-end (as `kinds` says) and --command-timeout; a command line
// that does not split is wrong usage.
void AddEventCommandOptions(CLI::App* command, EventCommandOptions& options, int kinds);

// The event commands of one run of a command: posted from the modem's thread, run on a thread of their
// own, every run in the traffic log; a command that cannot be started is said on standard error.
class CliEvents {
public:
    CliEvents(const EventCommandOptions& options, const AppSettings& settings, LogKind logKind);
    ~CliEvents();

    void Received(const ReceivedLogRow& record);
    void ReportApplied(Database& db, std::int64_t recordId);
    void MailEnded(const RunEnd& end);
    // The end of a mailing through several modems, from its summary object.
    void MailEnded(const JsonObject& summary);
    // Waits for the commands posted (each at most its time limit); before the traffic log stops.
    void Finish();

private:
    std::optional<std::vector<std::string>> m_receive;
    std::optional<std::vector<std::string>> m_report;
    std::optional<std::vector<std::string>> m_mailEnd;
    std::unique_ptr<EventCommandRunner> m_runner;
};

} // namespace vexlor::cli
