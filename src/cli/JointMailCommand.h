#pragma once

#include "base/Operator.h"
#include "cli/CliEvents.h"
#include "lists/ListStorage.h"
#include "mailing/MailingRun.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace vexlor::cli {

// `mail` with several --port: one run per port in this process, the first opening the list (or joining a
// mailing of another copy), the others joining it. Prints a progress line with the totals and the number
// of modems at work, then a line per modem and the totals. `interrupted` is polled: true acts as Stop.
// Gives the exit status; a mailing that did not open, or in which no modem finished, is a CliFailure with
// `lastText` (the operator's last line) or the reason.
// With `json` standard output gets the records of every modem ("port" added), arrivals as they are stored,
// then one summary object; `events` (or nullptr) runs the commands of arrivals, reports and the end.
struct JointMailOutput {
    bool json = false;
    CliEvents* events = nullptr;
    Database* db = nullptr; // the journal the records are read from at the end, with `json`
};
// `resendFailedOf`: as MailingSetup's, empty for a mailing of the whole list.
int RunJointMail(const TListName& list, const std::vector<std::string>& ports,
                 const std::string& resendFailedOf, const MailingOptions& options, Operator& op,
                 const std::function<bool()>& interrupted, const std::function<std::string()>& lastText,
                 std::ostream& out, bool terminal, const JointMailOutput& output = {});

} // namespace vexlor::cli
