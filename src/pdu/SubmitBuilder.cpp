/*
 * Builds SMS-SUBMIT PDUs as hex text. Both builders encode the user data first, because its size
 * is needed for the reservation and the length field, then let StartSubmit write everything up to
 * the coding octet and append length, optional concatenation header and data. The caller chooses
 * the coding, and for 7-bit the text should pass IsLatinOnly.
 */
#include "pdu/SubmitBuilder.h"

#include "base/Hex.h"
#include "pdu/GsmText.h"

namespace vexlor {
namespace {

// First octet: SMS-SUBMIT, no validity period; bit 5 asks for a status report, bit 6 flags a header.
constexpr unsigned kSubmit = 0x01;
constexpr unsigned kStatusReportRequest = 0x20;
constexpr unsigned kHeaderIndicator = 0x40;
constexpr unsigned kInternational = 0x91;
constexpr unsigned kDcs7bit = 0x00;
constexpr unsigned kDcsUcs2 = 0x08;
// Septets of the seven-octet concatenation header "060804...": it ends on a septet boundary.
constexpr unsigned kHeaderSeptets16bitRef = 8;
// Octets 05 00 03, then reference, part count and part number.
constexpr unsigned kHeaderOctets8bitRef = 6;

// The length field counts digits, not octets, and an odd last digit is paired with "F": "12345"
// gives 05 91 21 43 F5.
void AppendDestination(std::string& out, const std::string& number) {
    hex::AppendOctet(out, static_cast<unsigned>(number.size()));
    hex::AppendOctet(out, kInternational);
    for (std::size_t i = 0; i < number.size(); i += 2) {
        out.push_back(i + 1 < number.size() ? number[i + 1] : 'F');
        out.push_back(number[i]);
    }
}

// SMSC field (the modem's stored service centre), first octet, TP-MR, TP-DA, TP-PID, TP-DCS.
std::string StartSubmit(const std::string& number, unsigned firstOctet, unsigned reference, bool is7bit,
                        std::size_t userDataDigits) {
    std::string pdu;
    // The fixed fields take 14 digits; the rest leaves room for the "F" filler.
    pdu.reserve(20 + number.size() + userDataDigits);
    pdu += "00";
    hex::AppendOctet(pdu, firstOctet);
    hex::AppendOctet(pdu, reference);
    AppendDestination(pdu, number);
    pdu += "00";
    hex::AppendOctet(pdu, is7bit ? kDcs7bit : kDcsUcs2);
    return pdu;
}

} // namespace

std::string ShortSMSTextToPDU(const std::string& number, const std::string& text, bool is7bit, bool report) {
    const std::string userData = is7bit ? Encode7bit(text) : EncodeUCS2(text);
    // The unit depends on the coding: 160 plain letters give 160 septets though they pack into 140
    // octets, while 70 UCS2 units give 140 octets.
    const unsigned length =
        is7bit ? static_cast<unsigned>(Gsm7SeptetCount(text)) : static_cast<unsigned>(userData.size() / 2);
    std::string pdu =
        StartSubmit(number, kSubmit | (report ? kStatusReportRequest : 0), 0, is7bit, userData.size() + 2);
    hex::AppendOctet(pdu, length);
    pdu += userData;
    return pdu;
}

std::string LongSMSTextToPDU(const std::string& number, const std::string& partText, int partIndex,
                             bool is7bit, std::uint16_t reference, int partCount, bool report) {
    const std::string userData = is7bit ? Encode7bit(partText) : EncodeUCS2(partText);
    const unsigned firstOctet = kSubmit | kHeaderIndicator | (report ? kStatusReportRequest : 0);
    // The part index also serves as TP-MR. The extra 16 digits hold the length octet and the
    // longer, seven-octet header.
    std::string pdu =
        StartSubmit(number, firstOctet, static_cast<unsigned>(partIndex), is7bit, userData.size() + 16);
    const auto count = static_cast<unsigned>(partCount);
    const auto partNumber = static_cast<unsigned>(partIndex + 1);
    if (is7bit) {
        // The header is counted in septets too: a full part gives 152 + 8 = 160. Its 56 bits are
        // exactly 8 septets, so the packed text follows without fill bits.
        hex::AppendOctet(pdu, static_cast<unsigned>(Gsm7SeptetCount(partText)) + kHeaderSeptets16bitRef);
        pdu += "060804";
        hex::AppendUnit(pdu, reference);
    } else {
        hex::AppendOctet(pdu, static_cast<unsigned>(userData.size() / 2) + kHeaderOctets8bitRef);
        pdu += "050003";
        // Only the low octet fits this header, so references for UCS2 have to stay within 0-255.
        hex::AppendOctet(pdu, reference & 0xFF);
    }
    hex::AppendOctet(pdu, count);
    hex::AppendOctet(pdu, partNumber);
    pdu += userData;
    return pdu;
}

int CmgsLength(const std::string& pdu) {
    // The SMSC field is the single octet "00" that StartSubmit writes, hence minus one; a PDU with
    // a longer field would be miscounted.
    return static_cast<int>(pdu.size() / 2) - 1;
}

} // namespace vexlor
