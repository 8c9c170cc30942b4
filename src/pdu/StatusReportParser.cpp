/*
 * Reads a status report PDU front to back into a TSMSStatus. ParseStatusReport normalises the
 * text, steps over the service centre field, checks the message type and then the remaining
 * length, and only after that fills the record, so a failed call changes nothing in it but the
 * cleared ReportPDU.
 */
#include "pdu/StatusReportParser.h"

#include "pdu/PduReader.h"
#include "pdu/TimeStamp.h"

namespace vexlor {
namespace {

// Compared with the low two bits of the first octet.
constexpr std::uint8_t kStatusReport = 2;
// After TP-RA's digits: its type of address, TP-SCTS, TP-DT and TP-ST.
constexpr std::size_t kOctetsAroundRecipient = 1 + 7 + 7 + 1;

} // namespace

StatusReportResult ParseStatusReport(const std::string& pdu, int currentYear, TSMSStatus& report) {
    report.ReportPDU.clear();
    const std::string text = NormalisePdu(pdu);
    OctetReader in(text);

    std::uint8_t serviceCentreLength = 0;
    if (!in.Read(serviceCentreLength) || in.RemainingDigits() < 2u * serviceCentreLength)
        return StatusReportResult::TooShort;
    in.Take(serviceCentreLength);

    std::uint8_t first = 0;
    if (!in.Read(first))
        return StatusReportResult::TooShort;
    if ((first & 3) != kStatusReport)
        return StatusReportResult::NotStatusReport;
    // Taken before the reference is read, so that the stored PDU starts with it.
    const std::string_view fromReference = in.Rest();

    std::uint8_t reference = 0;
    std::uint8_t recipientLength = 0;
    if (!in.Read(reference) || !in.Read(recipientLength))
        return StatusReportResult::TooShort;
    // The length counts digits, two to an octet, rounded up: 11 digits take 6 octets.
    const std::size_t recipientOctets = (recipientLength + 1u) / 2;
    // Usable only when every field up to TP-ST is present, whatever the recipient's length.
    if (in.RemainingDigits() < 2 * (recipientOctets + kOctetsAroundRecipient))
        return StatusReportResult::TooShort;

    report.MMS = (first >> 2) & 1;
    report.MR = reference;
    in.Take(1); // TP-RA type of address
    report.Number = DecodeAddressDigits(in.Take(recipientOctets));
    const SmsTimeStamp submitted = DecodeTimeStamp(in.Take(7), currentYear);
    report.SCTS = submitted.value;
    report.SCTSZone = submitted.zone;
    const SmsTimeStamp discharged = DecodeTimeStamp(in.Take(7), currentYear);
    report.DT = discharged.value;
    report.DTZone = discharged.zone;
    // The length check above guarantees this octet, so the result needs no test.
    in.Read(report.Status);
    // Copied, since the view points into the local text.
    report.ReportPDU = std::string(fromReference);
    return StatusReportResult::Usable;
}

} // namespace vexlor
