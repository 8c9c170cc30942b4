#pragma once

#include <CLI/CLI.hpp>

namespace vexlor::cli {

// "journal summary": the figures of one mailing ("Итоги рассылки").
void AddJournalSummaryCommand(CLI::App& journal);

} // namespace vexlor::cli
