/*
 * Runs the user's commands on three occasions: a received message, a delivery report and the end
 * of a mailing. The command text comes from an option or, failing that, from the settings; an
 * option is checked during parsing, and the constructor splits the text into the argument list it
 * keeps. An event becomes a job for one runner, which exists only when at least one command is
 * set, so without commands the event methods do nothing.
 */
#include "cli/CliEvents.h"

#include "base/TextTrim.h"
#include "journals/JournalEvents.h"
#include "journals/SendLogView.h"

#include <iostream>

namespace vexlor::cli {
namespace {

// The argument list of a command line; nothing for an empty one.
std::optional<std::vector<std::string>> Arguments(const std::optional<std::string>& option,
                                                  const std::string& setting) {
    // An option that was given wins even when blank, so --on-receive "" switches off the command
    // named in the setting.
    const std::string& line = option ? *option : setting;
    if (TrimBlanks(line).empty())
        return std::nullopt;
    return SplitCommandLine(line);
}

CLI::Validator SplitsIntoArguments() {
    // CLI11 takes an empty result as acceptance and any other text as the error. The split
    // arguments are dropped here; what counts is whether the split throws.
    return CLI::Validator(
        [](std::string& line) -> std::string {
            if (TrimBlanks(line).empty())
                return {};
            try {
                SplitCommandLine(line);
            } catch (const EventCommandLineError& error) {
                return error.what();
            }
            return {};
        },
        "КОМАНДА");
}

} // namespace

// `kinds` is a bit mask: 3 adds --on-receive and --on-report but not --on-mail-end. Parsing writes
// straight into `options`, which must therefore outlive it.
void AddEventCommandOptions(CLI::App* command, EventCommandOptions& options, int kinds) {
    if (kinds & kOnReceive)
        command
            ->add_option(
                "--on-receive", options.onReceive,
                "Команда при получении каждого СМС (по умолчанию настройка RunOnReceive; \"\": никакой)")
            ->check(SplitsIntoArguments());
    if (kinds & kOnReport)
        command
            ->add_option("--on-report", options.onReport,
                         "Команда при каждом отчете о доставке (по умолчанию настройка RunOnReport)")
            ->check(SplitsIntoArguments());
    if (kinds & kOnMailEnd)
        command
            ->add_option("--on-mail-end", options.onMailEnd,
                         "Команда по окончании рассылки (по умолчанию настройка RunOnMailEnd)")
            ->check(SplitsIntoArguments());
    command
        ->add_option("--command-timeout", options.timeoutSeconds,
                     "Предел времени работы команды, секунд (по умолчанию 60)")
        ->check(CLI::Range(1, 86400));
}

CliEvents::CliEvents(const EventCommandOptions& options, const AppSettings& settings, LogKind logKind)
    : m_receive(Arguments(options.onReceive, settings.Notify.RunOnReceive)),
      m_report(Arguments(options.onReport, settings.RunOnReport)),
      m_mailEnd(Arguments(options.onMailEnd, settings.RunOnMailEnd)) {
    if (!m_receive && !m_report && !m_mailEnd)
        return;
    EventCommandRunner::Options runner;
    runner.limit = std::chrono::seconds(options.timeoutSeconds);
    // The runner keeps this callback after the constructor returns, so the log kind is captured by
    // value.
    runner.log = [logKind](const std::string& line) { AddLog(line + "\r", logKind); };
    runner.cannotStart = [](const std::string& text) { std::cerr << text << std::endl; };
    m_runner = std::make_unique<EventCommandRunner>(std::move(runner));
}

CliEvents::~CliEvents() {
    Finish();
}

void CliEvents::Received(const ReceivedLogRow& record) {
    if (m_runner && m_receive)
        m_runner->Post(ReceiveEventJob(*m_receive, record));
}

void CliEvents::ReportApplied(Database& db, std::int64_t recordId) {
    // Checked before the row is read, so without a report command the database is not queried. A
    // record that is not found posts nothing.
    if (!m_runner || !m_report)
        return;
    if (const std::optional<SendLogRow> record = ReadSendLogRow(db, recordId))
        m_runner->Post(ReportEventJob(*m_report, *record));
}

void CliEvents::MailEnded(const RunEnd& end) {
    if (m_runner && m_mailEnd)
        m_runner->Post(MailEndEventJob(*m_mailEnd, RunSummaryJson(end)));
}

void CliEvents::MailEnded(const JsonObject& summary) {
    if (m_runner && m_mailEnd)
        m_runner->Post(MailEndEventJob(*m_mailEnd, summary));
}

void CliEvents::Finish() {
    if (m_runner)
        m_runner->Drain();
}

} // namespace vexlor::cli
