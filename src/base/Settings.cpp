#include "base/Settings.h"

#include <algorithm>

namespace vexlor {

void ClampSettings(AppSettings& settings) {
    settings.SMSDelay = std::clamp(settings.SMSDelay, kMinSMSDelay, kMaxSMSDelay);
    settings.ReportWaitForMins =
        std::clamp(settings.ReportWaitForMins, kMinReportWaitForMins, kMaxReportWaitForMins);
}

void AcceptPopupDirect(NotifyParams& notify, std::int64_t stored) {
    if (stored >= 0 && stored <= 2)
        notify.PopupDirect = static_cast<std::uint8_t>(stored);
}

void AcceptPopupPos(NotifyParams& notify, std::int64_t stored) {
    if (stored >= 0 && stored <= 3)
        notify.PopupPos = static_cast<std::uint8_t>(stored);
}

} // namespace vexlor
