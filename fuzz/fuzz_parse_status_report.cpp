// Any text given as an SMS-STATUS-REPORT PDU: a report or an empty ReportPDU, never a crash.
#include "FuzzInput.h"
#include "pdu/StatusReportParser.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string pdu = PduTextFromFuzzInput(data, size);
    vexlor::TSMSStatus report;
    vexlor::ParseStatusReport(pdu, report);
    return 0;
}
