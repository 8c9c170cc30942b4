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

// The outcome of reading an SMS-STATUS-REPORT.
enum class StatusReportResult : int {
    Usable = 0,          // every field up to TP-ST is there: the record is filled
    TooShort = 1,        // the PDU ends before TP-ST
    NotStatusReport = 2, // the first octet names another message type
};

// The record is reused between calls: only ReportPDU is cleared first, and it is set (not empty) exactly
// when the result is Usable. A two-digit year of a time stamp is read in the hundred years that begin 50
// before `currentYear`.
StatusReportResult ParseStatusReport(const std::string& pdu, int currentYear, TSMSStatus& report);

} // namespace vexlor
