/*
 * Decodes the hex text of a received message into a record. One reader moves through the PDU in
 * field order, from the service centre over the originator, codings and time stamp to the user
 * data, so each step relies on the one before having consumed exactly its own octets. The header
 * flag and the alphabet found on the way decide how the user data is split into header and text.
 * The first refusal ends the parse, and the record keeps what was read until then.
 */
#include "pdu/DeliverParser.h"

#include "pdu/DataCoding.h"
#include "pdu/GsmText.h"
#include "pdu/PduReader.h"
#include "pdu/TimeStamp.h"

namespace vexlor {
namespace {

constexpr std::uint8_t kTypeAlphanumeric = 5;
constexpr std::uint8_t kTypeReserved = 7;
// Concatenation elements with a one-octet and a two-octet reference.
constexpr std::uint8_t kConcat8bit = 0x00;
constexpr std::uint8_t kConcat16bit = 0x08;
// First octet, TP-OA length and type, TP-PID, TP-DCS, TP-SCTS and TP-UDL: the octets of the shortest
// SMS-DELIVER after the SMSC field.
constexpr std::size_t kMinimumDigits = 2 * 13;
// Room for 20 semi-octets; 21 would need 11 octets and are refused.
constexpr unsigned kMaxOriginatorOctets = 10;

// Drops the result of the read, for octets whose presence a length check has already covered or
// whose lack a later check catches.
std::uint8_t ReadOrZero(OctetReader& in) {
    std::uint8_t octet = 0;
    in.Read(octet);
    return octet;
}

// Walks the information elements of the header; takes the concatenation element (the last one, should
// it repeat) and skips the others.
DeliverResult ReadHeaderElements(std::string_view header, TSMSDeliver& sms) {
    OctetReader in(header);
    bool concatenated = false;
    while (!in.AtEnd()) {
        std::uint8_t iei = 0;
        std::uint8_t length = 0;
        if (!in.Read(iei) || !in.Read(length))
            return DeliverResult::ElementOverrun;
        const std::string_view data = in.Take(length);
        // The reader works on hex digits, two to an octet, so data cut short shows up as fewer
        // than 2 * length characters.
        if (data.size() != 2u * length)
            return DeliverResult::ElementOverrun;
        if (iei != kConcat8bit && iei != kConcat16bit)
            continue;
        // Three octets hold the reference, the number of parts and the part number; the 16-bit
        // form has one more for its reference.
        if (length != (iei == kConcat8bit ? 3 : 4))
            return DeliverResult::ElementOverrun;
        OctetReader element(data);
        sms.IEI = iei;
        sms.IEDL = length;
        sms.IED1 = ReadOrZero(element);
        // The high octet comes first: 0x12 followed by 0x34 gives 0x1234.
        if (iei == kConcat16bit)
            sms.IED1 = static_cast<std::uint16_t>(sms.IED1 << 8 | ReadOrZero(element));
        sms.IED2 = ReadOrZero(element);
        sms.IED3 = ReadOrZero(element);
        concatenated = true;
    }
    // Tested after the walk, so only the last concatenation element counts. A part count of 0 is
    // refused as well, since every part number is then either 0 or above it.
    if (concatenated && (sms.IED3 == 0 || sms.IED3 > sms.IED2))
        return DeliverResult::BadPartNumber;
    return DeliverResult::Parsed;
}

DeliverResult ReadOriginator(OctetReader& in, TSMSDeliver& sms) {
    sms.OALen = ReadOrZero(in);
    // OALen counts semi-octets, and an odd count fills up its last octet: 11 digits take 6 octets.
    const unsigned octets = (sms.OALen + 1u) / 2;
    if (octets > kMaxOriginatorOctets)
        return DeliverResult::OriginatorTooLong;
    const std::uint8_t type = ReadOrZero(in);
    sms.NPI = type & 0x0F;
    sms.TON = (type >> 4) & 7;
    if (sms.TON == kTypeReserved)
        return DeliverResult::ReservedTypeOfNumber;
    if (sms.TON == kTypeAlphanumeric && sms.NPI != 0)
        return DeliverResult::AlphanumericPlan;
    const std::string_view address = in.Take(octets);
    if (sms.TON != kTypeAlphanumeric) {
        // International, national, network-specific, subscriber, abbreviated: digits, no "+" added.
        sms.Number = DecodeAddressDigits(address);
        return DeliverResult::Parsed;
    }
    // Converts 4-bit semi-octets into whole 7-bit characters: an OALen of 11 is 44 bits and gives
    // 6 characters.
    return Decode7bitText(address, sms.OALen * 4u / 7u, sms.Number)
               ? DeliverResult::Parsed
               : DeliverResult::BadAlphanumericOriginator;
}

DeliverResult ReadUserData(std::string_view userData, TextAlphabet alphabet, TSMSDeliver& sms) {
    unsigned headerOctets = 0;
    unsigned headerSeptets = 0;
    if (sms.UDHI) {
        OctetReader in(userData);
        sms.UDHL = ReadOrZero(in);
        headerOctets = sms.UDHL + 1u;
        // The header with its length octet, rounded up to whole septets because 7-bit text starts
        // on a septet boundary. A UDHL of 5 makes 6 octets or 48 bits, hence 7 septets, and a UDL
        // of 160 leaves 153 for the text.
        headerSeptets = (8 * headerOctets + 6) / 7;
        // UDL counts octets for UCS2 but septets for 7-bit text. This test also keeps the unsigned
        // subtractions below from wrapping round.
        const bool fits = alphabet == TextAlphabet::Ucs2 ? headerOctets <= sms.UDL : headerSeptets <= sms.UDL;
        const std::string_view header = in.Take(sms.UDHL);
        if (!fits || header.size() != 2u * sms.UDHL)
            return DeliverResult::HeaderDoesNotFit;
        if (const DeliverResult result = ReadHeaderElements(header, sms); result != DeliverResult::Parsed)
            return result;
    }
    if (alphabet == TextAlphabet::Ucs2) {
        OctetReader in(userData);
        in.Take(headerOctets);
        sms.Text = DecodeUCS2(in.Take(sms.UDL - headerOctets));
        return DeliverResult::Parsed;
    }
    // Gets the user data with the header still in front, since the septets are counted from its
    // start; the offset skips the header.
    return Decode7bitText(userData, headerSeptets, sms.UDL - headerSeptets, sms.Text)
               ? DeliverResult::Parsed
               : DeliverResult::TextCut;
}

} // namespace

DeliverResult ParseReceivedSMS(const std::string& pdu, int currentYear, TSMSDeliver& sms) {
    sms = TSMSDeliver{};
    sms.PDU = NormalisePdu(pdu);
    sms.Hash = PduHash(sms.PDU);
    OctetReader in(sms.PDU);

    std::uint8_t serviceCentreLength = 0;
    if (!in.Read(serviceCentreLength))
        return DeliverResult::TooShort;
    // A service-centre length of 7 requires 14 + 26 = 40 more digits.
    if (in.RemainingDigits() < 2u * serviceCentreLength + kMinimumDigits)
        return DeliverResult::ShorterThanMinimum;
    // Must come before the substr(2) below, which would throw on an empty field.
    if (serviceCentreLength == 0)
        return DeliverResult::NoServiceCentre;
    const std::string_view serviceCentre = in.Take(serviceCentreLength);
    sms.SCA = DecodeAddressDigits(serviceCentre.substr(2)); // its type of address is not kept

    const std::uint8_t first = ReadOrZero(in);
    sms.MTI = first & 3;
    if (sms.MTI != 0)
        return DeliverResult::NotDeliver;
    // A first octet of 0x44 passes the type test with MTI 0 and sets both MMS and UDHI to 1.
    sms.MMS = (first >> 2) & 1;
    sms.UDHI = (first >> 6) & 1;

    if (const DeliverResult result = ReadOriginator(in, sms); result != DeliverResult::Parsed)
        return result;

    sms.PID = ReadOrZero(in);
    sms.DCS = ReadOrZero(in);
    const TextAlphabet alphabet = AlphabetOfDcs(sms.DCS);
    if (alphabet == TextAlphabet::Unsupported)
        return DeliverResult::UnsupportedCoding;

    const SmsTimeStamp stamp = DecodeTimeStamp(in.Take(7), currentYear);
    sms.SCTS = stamp.value;
    sms.TimeZone = stamp.zone;

    sms.UDL = ReadOrZero(in);
    // The minimum length counts no originator digits, so a PDU with a long address can pass it and
    // still run out before this point.
    if (sms.UDL == 0 || in.AtEnd())
        return DeliverResult::NoUserData;
    return ReadUserData(in.Rest(), alphabet, sms);
}

} // namespace vexlor
