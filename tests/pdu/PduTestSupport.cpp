/*
 * Builds and takes apart PDUs for the tests, without calling the code under test. Text becomes
 * septets through one table and one range check, which the reverse direction shares, and the
 * septets are packed bit by bit in the plainest way. Hex strings for timestamps, addresses and
 * whole incoming messages are put together from small octet helpers. The SMS-SUBMIT decoder reads
 * fields strictly in order with one running index and stops at the first problem, leaving its
 * reason in the result.
 */
#include "pdu/PduTestSupport.h"

#include <gtest/gtest.h>
#include <map>

namespace vexlor::test {
namespace {

// Holds the characters whose GSM code differs from ASCII; a two-byte entry is the escape 0x1B and
// its extension code. GsmSeptets looks up by character and GsmText searches by code, so the codes
// must be unique as well.
const std::map<char, std::vector<std::uint8_t>>& SpecialSeptets() {
    static const std::map<char, std::vector<std::uint8_t>> table = {
        {'@', {0x00}},       {'$', {0x02}},       {'_', {0x11}},       {'\f', {0x1B, 0x0A}},
        {'^', {0x1B, 0x14}}, {'{', {0x1B, 0x28}}, {'}', {0x1B, 0x29}}, {'\\', {0x1B, 0x2F}},
        {'[', {0x1B, 0x3C}}, {'~', {0x1B, 0x3D}}, {']', {0x1B, 0x3E}}, {'|', {0x1B, 0x40}},
    };
    return table;
}

// "$" is cut out of the range because code 0x24 is the currency sign in the GSM alphabet.
bool SameCodeInGsm(char c) {
    return c == '\n' || c == '\r' || (c >= ' ' && c <= '?' && c != '$') || (c >= 'A' && c <= 'Z') ||
           (c >= 'a' && c <= 'z');
}

} // namespace

std::string Octet(unsigned value) {
    static const char* digits = "0123456789ABCDEF";
    return {digits[(value >> 4) & 0xF], digits[value & 0xF]};
}

std::string Octets(const std::vector<std::uint8_t>& octets) {
    std::string out;
    for (const auto o : octets)
        out += Octet(o);
    return out;
}

// A last digit without a partner is dropped. A pair that does not start with a hex digit, such as
// "zz", makes std::stoul throw.
std::vector<std::uint8_t> ParseOctets(std::string_view hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoul(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// Swaps each pair of digits and fills an odd end with F: "12345" becomes "2143F5".
std::string SemiOctets(std::string_view digits) {
    std::string out;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        out.push_back(i + 1 < digits.size() ? digits[i + 1] : 'F');
        out.push_back(digits[i]);
    }
    return out;
}

std::vector<std::uint8_t> GsmSeptets(std::string_view text) {
    std::vector<std::uint8_t> septets;
    for (const char c : text) {
        if (const auto special = SpecialSeptets().find(c); special != SpecialSeptets().end()) {
            septets.insert(septets.end(), special->second.begin(), special->second.end());
        } else {
            // An unsupported character fails the running test but is still added, so the caller
            // gets a result to compare.
            EXPECT_TRUE(SameCodeInGsm(c)) << "no septet for character " << int(c);
            septets.push_back(static_cast<std::uint8_t>(c));
        }
    }
    return septets;
}

std::string GsmText(const std::vector<std::uint8_t>& septets) {
    std::string text;
    for (std::size_t i = 0; i < septets.size(); ++i) {
        // An escape in last place has no partner, is handled as a single code and ends up as the
        // unknown mark.
        const bool escaped = septets[i] == 0x1B && i + 1 < septets.size();
        const std::vector<std::uint8_t> code =
            escaped ? std::vector<std::uint8_t>{0x1B, septets[i + 1]} : std::vector<std::uint8_t>{septets[i]};
        i += escaped ? 1 : 0;
        // Zero can mean "not found" because no key in the table is NUL; septet 0x00 maps to "@". A
        // code with no match becomes \x01, which no valid text contains.
        char found = 0;
        for (const auto& [c, seq] : SpecialSeptets())
            if (seq == code)
                found = c;
        if (found == 0 && code.size() == 1 && SameCodeInGsm(static_cast<char>(code[0])))
            found = static_cast<char>(code[0]);
        text.push_back(found == 0 ? '\x01' : found);
    }
    return text;
}

// Lays all bits out in sending order, lowest bit of each value first, and then cuts them into
// octets. The header goes in as octets and the text as septets.
std::string PackUserData(const std::vector<std::uint8_t>& header, const std::vector<std::uint8_t>& septets) {
    std::vector<bool> bits;
    for (const auto octet : header)
        for (int b = 0; b < 8; ++b)
            bits.push_back((octet >> b) & 1);
    // Fill bits bring the text to a septet boundary: a 6-octet header has 48 bits and gets 1, a
    // 7-octet header has 56 and gets none.
    while (bits.size() % 7 != 0)
        bits.push_back(false);
    for (const auto septet : septets)
        for (int b = 0; b < 7; ++b)
            bits.push_back((septet >> b) & 1);
    while (bits.size() % 8 != 0)
        bits.push_back(false);
    std::vector<std::uint8_t> octets(bits.size() / 8, 0);
    for (std::size_t i = 0; i < bits.size(); ++i)
        octets[i / 8] = static_cast<std::uint8_t>(octets[i / 8] | bits[i] << (i % 8));
    return Octets(octets);
}

// Returns fewer than count septets when the octets run out, and drops a septet that is only partly
// there. startBit lets the caller skip a header.
std::vector<std::uint8_t> UnpackSeptets(const std::vector<std::uint8_t>& octets, std::size_t startBit,
                                        std::size_t count) {
    std::vector<std::uint8_t> septets;
    for (std::size_t k = 0; k < count; ++k) {
        unsigned value = 0;
        for (int b = 0; b < 7; ++b) {
            const std::size_t bit = startBit + 7 * k + static_cast<std::size_t>(b);
            if (bit / 8 >= octets.size())
                return septets;
            value |= ((octets[bit / 8] >> (bit % 8)) & 1u) << b;
        }
        septets.push_back(static_cast<std::uint8_t>(value));
    }
    return septets;
}

std::string Utf16Hex(std::u16string_view text) {
    std::string out;
    for (const char16_t unit : text)
        out += Octet(unit >> 8) + Octet(unit & 0xFF);
    return out;
}

// Each field must be from 0 to 99, since it is written as two swapped digits: month 5 goes out as
// "50".
std::string TimeStampHex(int yy, int month, int day, int hour, int minute, int second, int zone) {
    std::string out;
    for (const int field : {yy, month, day, hour, minute, second})
        out += SemiOctets(std::to_string(field / 10) + std::to_string(field % 10));
    const int magnitude = zone < 0 ? -zone : zone;
    // The zone's digits are swapped too, and bit 3 carries the minus sign: -12 gives 2 << 4 | 1 |
    // 8 = 0x29. The tens digit must stay below 8 or it would run into that bit.
    const unsigned octet =
        static_cast<unsigned>((magnitude % 10) << 4 | (magnitude / 10) | (zone < 0 ? 8 : 0));
    return out + Octet(octet);
}

// Joins the fields as given and compares no lengths, so a test can build a message whose length
// octets disagree with its content.
std::string DeliverPdu(const DeliverFields& f) {
    return f.smsc + Octet(f.firstOctet) + Octet(f.originatorLength) + Octet(f.originatorType) + f.originator +
           Octet(f.pid) + Octet(f.dcs) + f.timeStamp + Octet(f.udl) + f.userData;
}

DecodedSubmit DecodeSubmit(std::string_view pdu) {
    DecodedSubmit d;
    const std::vector<std::uint8_t> o = ParseOctets(pdu);
    std::size_t i = 0;
    // Checks that n octets remain from the current index without moving it. On failure it names
    // the field in d.error, and the caller returns with d.ok not yet set.
    auto need = [&](std::size_t n, const char* field) {
        if (i + n > o.size()) {
            d.error = std::string("cannot read ") + field;
            return false;
        }
        return true;
    };
    // The order matters: o[0] may be read only after the first check has shown that it exists.
    if (!need(1, "SMSC length") || !need(1u + o[0], "SMSC"))
        return d;
    i += 1u + o[0];
    d.octetsAfterSmsc = o.size() - i;
    if (!need(3, "first octet, TP-MR, TP-DA length"))
        return d;
    const std::uint8_t first = o[i++];
    if ((first & 3) != 1) {
        d.error = "not an SMS-SUBMIT";
        return d;
    }
    // A validity period would stand between TP-DCS and TP-UDL and shift everything after it, so
    // such a message is refused.
    if ((first & 0x18) != 0) {
        d.error = "unexpected validity period";
        return d;
    }
    d.reportRequested = first & 0x20;
    d.hasHeader = first & 0x40;
    d.messageReference = o[i++];
    // This length counts digits, not octets: 5 digits take 3 octets, plus 1 for the type of
    // address.
    const unsigned digits = o[i++];
    if (!need(1 + (digits + 1) / 2, "TP-DA"))
        return d;
    if (o[i++] != 0x91) {
        d.error = "type of address is not 91";
        return d;
    }
    for (unsigned k = 0; k < digits; ++k) {
        // The lower half of an octet holds the earlier digit. With an odd count the loop ends
        // before the filler in the last upper half.
        const std::uint8_t octet = o[i + k / 2];
        d.number.push_back(static_cast<char>('0' + ((k % 2 == 0) ? (octet & 0xF) : (octet >> 4))));
    }
    i += (digits + 1) / 2;
    if (!need(3, "TP-PID, TP-DCS, TP-UDL"))
        return d;
    ++i; // TP-PID
    d.dcs = o[i++];
    d.udl = o[i++];
    const std::vector<std::uint8_t> ud(o.begin() + static_cast<std::ptrdiff_t>(i), o.end());
    std::size_t headerOctets = 0;
    if (d.hasHeader) {
        if (ud.empty() || ud.size() < 1u + ud[0]) {
            d.error = "header cut";
            return d;
        }
        // The first octet gives the header length without itself, hence the extra 1.
        headerOctets = 1u + ud[0];
        for (std::size_t h = 1; h + 1 < headerOctets;) {
            const unsigned iei = ud[h];
            const unsigned len = ud[h + 1];
            if (iei == 0x00 && len == 3) {
                d.reference = ud[h + 2], d.partCount = ud[h + 3], d.partNumber = ud[h + 4];
                d.concatenated = true;
            } else if (iei == 0x08 && len == 4) {
                d.reference = ud[h + 2] << 8 | ud[h + 3], d.partCount = ud[h + 4], d.partNumber = ud[h + 5];
                d.concatenated = true;
            }
            // Steps over the element's two leading octets and its data, so elements of other kinds
            // are passed over.
            h += 2 + len;
        }
    }
    if (d.dcs == 0x08) {
        // For UCS2, TP-UDL counts octets, header included.
        if (ud.size() != d.udl) {
            d.error = "UCS2 user data does not match TP-UDL";
            return d;
        }
        for (std::size_t k = headerOctets; k + 1 < ud.size(); k += 2)
            d.ucs2Text.push_back(static_cast<char16_t>(ud[k] << 8 | ud[k + 1]));
    } else if (d.dcs == 0x00) {
        // For 7-bit text TP-UDL counts septets, and the header is rounded up to whole ones: 7
        // octets give (56 + 6) / 7 = 8. The size check rounds up the other way: 17 septets are 119
        // bits, so 15 octets.
        const std::size_t headerSeptets = (headerOctets * 8 + 6) / 7;
        if (ud.size() != (d.udl * 7 + 7) / 8) {
            d.error = "7-bit user data does not match TP-UDL";
            return d;
        }
        d.gsmText = GsmText(UnpackSeptets(ud, headerSeptets * 7, d.udl - headerSeptets));
    } else {
        d.error = "unexpected TP-DCS";
        return d;
    }
    d.ok = true;
    return d;
}

} // namespace vexlor::test
