#pragma once

#include "base/Operator.h"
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
int RunJointMail(const TListName& list, const std::vector<std::string>& ports, const MailingOptions& options,
                 Operator& op, const std::function<bool()>& interrupted,
                 const std::function<std::string()>& lastText, std::ostream& out, bool terminal);

} // namespace vexlor::cli
