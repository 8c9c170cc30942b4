// Any text given as an SMS-STATUS-REPORT PDU: a usable report with its ReportPDU, or a refusal with an
// empty one; never a crash.
#include "FuzzInput.h"
#include "pdu/StatusReportParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string pdu = PduTextFromFuzzInput(data, size);
    vexlor::TSMSStatus report;
    const bool usable = vexlor::ParseStatusReport(pdu, 2026, report) == vexlor::StatusReportResult::Usable;
    if (usable == report.ReportPDU.empty())
        std::abort();
    return 0;
}
