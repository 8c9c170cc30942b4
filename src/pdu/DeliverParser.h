#pragma once

#include "base/DateTime.h"

#include <cstdint>
#include <string>

namespace vexlor {

// A parsed incoming SMS-DELIVER.
struct TSMSDeliver {
    std::string PDU;           // the normalised PDU
    std::uint32_t Hash = 0;    // CRC-32 of PDU
    std::string SCA;           // service-centre address digits
    std::uint8_t MTI = 0;      // TP-MTI
    std::uint8_t MMS = 0;      // TP-MMS
    std::uint8_t UDHI = 0;     // TP-UDHI
    std::uint8_t OALen = 0;    // originator length in semi-octets
    std::uint8_t NPI = 0;      // numbering plan of the originator
    std::uint8_t TON = 0;      // type of number of the originator
    std::string Number;        // digits or the alphanumeric name
    std::uint8_t PID = 0;      // TP-PID
    std::uint8_t DCS = 0;      // TP-DCS
    TDateTime SCTS = 0;        // TP-SCTS in the service centre's local time
    std::int32_t TimeZone = 0; // quarter hours east of GMT
    std::uint8_t UDL = 0;      // TP-UDL as received
    std::uint8_t UDHL = 0;     // user-data header length
    // The concatenation element (00 or 08) of the header; these stay 0 when the header has none.
    std::uint8_t IEI = 0;   // concatenation element identifier
    std::uint8_t IEDL = 0;  // its data length
    std::uint16_t IED1 = 0; // concatenation reference
    std::uint8_t IED2 = 0;  // number of parts
    std::uint8_t IED3 = 0;  // number of this part, from 1
    std::string Text;       // text of this part, UTF-8
};

// The outcome of reading an SMS-DELIVER: Parsed, or why it was refused. The numbers are the codes the
// traffic log and the command line show.
enum class DeliverResult : int {
    Parsed = 0,
    TooShort = 1,
    ShorterThanMinimum = 2,
    NoServiceCentre = 3,
    NotDeliver = 4,
    ReservedTypeOfNumber = 5,
    AlphanumericPlan = 6,
    OriginatorTooLong = 7,
    BadAlphanumericOriginator = 8,
    UnsupportedCoding = 9,
    NoUserData = 10,
    TextCut = 11,
    HeaderDoesNotFit = 12,
    ElementOverrun = 13,
    BadPartNumber = 14,
};

// Fills `sms` from the PDU text. The record starts empty; PDU and Hash are set for every refusal as well.
// A two-digit year of the time stamp is read in the hundred years that begin 50 before `currentYear`.
DeliverResult ParseReceivedSMS(const std::string& pdu, int currentYear, TSMSDeliver& sms);

// The code of a result as the traffic log and the command line show it.
constexpr int DeliverResultCode(DeliverResult result) {
    return static_cast<int>(result);
}

} // namespace vexlor
