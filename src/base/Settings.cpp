#include "base/Settings.h"

#include <algorithm>

namespace vexlor {

void ClampSettings(AppSettings& settings) {
    settings.SMSDelay = std::clamp(settings.SMSDelay, kMinSMSDelay, kMaxSMSDelay);
    settings.ReportWaitForMins =
        std::clamp(settings.ReportWaitForMins, kMinReportWaitForMins, kMaxReportWaitForMins);
    settings.QuietHoursFrom = std::clamp(settings.QuietHoursFrom, 0, kMaxMinuteOfDay);
    settings.QuietHoursTo = std::clamp(settings.QuietHoursTo, 0, kMaxMinuteOfDay);
    settings.DailySmsLimit = std::clamp(settings.DailySmsLimit, 0, kMaxDailySmsLimit);
}

} // namespace vexlor
