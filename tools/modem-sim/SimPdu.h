#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace vexlor::sim {

// An SMS-SUBMIT as the simulated network sees it.
struct SubmitInfo {
    bool ok = false;
    std::string error;  // which field could not be read
    int cmgsLength = 0; // octets after the service-centre field
    bool statusReportRequest = false;
    bool udhi = false;
    int messageReference = 0;
    std::string number;
    int dcs = 0;
    int udl = 0;
    std::string userDataHex;
    int concatReference = -1; // from a concatenation header, -1 without one
    int partCount = 0;
    int partNumber = 0;
    std::string text; // decoded text (UTF-8)
};

SubmitInfo DecodeSubmit(const std::string& pdu);
nlohmann::json SubmitToJson(const SubmitInfo& info, const std::string& pdu);

// The octets after the service-centre field of any PDU with one; -1 when the hex is malformed.
int PduLengthAfterSca(const std::string& pdu);

// An SMS-STATUS-REPORT for a message sent to `number` with reference `mr`, in hex with an empty
// service-centre field.
std::string BuildStatusReport(int mr, const std::string& number, int status);

} // namespace vexlor::sim
