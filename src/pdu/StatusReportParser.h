#pragma once

#include "base/DateTime.h"

#include <cstdint>
#include <string>

namespace vexlor {

// A parsed SMS-STATUS-REPORT; usable only when ReportPDU is not empty.
struct TSMSStatus {
    std::uint8_t MR = 0;       // TP-MR
    std::string Number;        // TP-RA digits
    TDateTime SCTS = 0;        // TP-SCTS
    std::int32_t SCTSZone = 0; // quarter hours east of GMT
    TDateTime DT = 0;          // TP-DT
    std::int32_t DTZone = 0;   // quarter hours east of GMT
    std::uint8_t Status = 0;   // TP-ST
    std::string ReportPDU;     // the PDU from TP-MR on; empty when not a usable report
    std::uint8_t MMS = 0;      // TP-MMS
};

// The record is reused between calls: only ReportPDU is cleared first.
void ParseStatusReport(const std::string& pdu, TSMSStatus& report);

} // namespace vexlor
