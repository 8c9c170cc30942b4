/*
 * Pulls the two timing settings into their permitted ranges in place: a stored delay of 75 becomes
 * 60.
 */
#include "base/Settings.h"

#include <algorithm>

namespace vexlor {

void ClampSettings(AppSettings& settings) {
    settings.SMSDelay = std::clamp(settings.SMSDelay, kMinSMSDelay, kMaxSMSDelay);
    settings.ReportWaitForMins =
        std::clamp(settings.ReportWaitForMins, kMinReportWaitForMins, kMaxReportWaitForMins);
}

} // namespace vexlor
