#include "base/Settings.h"

#include <algorithm>

namespace vexlor {

void ClampSettings(AppSettings& settings) {
    settings.SMSDelay = std::clamp(settings.SMSDelay, kMinSMSDelay, kMaxSMSDelay);
    settings.ReportWaitForMins =
        std::clamp(settings.ReportWaitForMins, kMinReportWaitForMins, kMaxReportWaitForMins);
    std::vector<std::string> ports;
    for (std::string& port : settings.MoreCOMPorts) {
        if (port.empty() || port == settings.COMPort || std::ranges::find(ports, port) != ports.end())
            continue;
        if (ports.size() == kMaxMoreCOMPorts)
            break;
        ports.push_back(std::move(port));
    }
    settings.MoreCOMPorts = std::move(ports);
}

} // namespace vexlor
