#pragma once

#include "cli/JsonOutput.h"
#include "mailing/MailingStatistics.h"
#include "store/Database.h"

#include <string>

namespace vexlor::cli {

// The send-journal records of one run (the modem's IMEI and the run's start time), one "sent" object
// each; nothing when the run made none.
void PrintRunRecords(Database& db, const std::string& imei, TDateTime startTime);

// How a run ended, for the summary object.
struct RunEnd {
    std::string list;
    MailingStatistics statistics;
    bool stopped = false;    // Stop, a signal, a lost modem
    bool deviceLost = false; // the modem went away
    std::string imei;
    TDateTime startTime = 0;
};

// {"type":"summary", "list", "total", "processed", "sent", "reports", "in_doubt", "stopped",
// "device_lost", "imei", "start_time"}.
JsonObject RunSummaryJson(const RunEnd& end);

} // namespace vexlor::cli
