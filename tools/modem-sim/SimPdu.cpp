/*
 * Reads the SMS-SUBMIT PDUs a program sends and builds the status reports that answer them.
 * Decoding turns the hex into octets and walks them field by field, checking the length before
 * each read, then extracts the text according to its alphabet. The result can be turned into JSON
 * for the log. PDU lengths are counted without the service-centre field, as the AT commands count
 * them.
 */
#include "modem-sim/SimPdu.h"

#include "pdu/GsmText.h"

#include <ctime>
#include <vector>

namespace vexlor::sim {

namespace {

// Appends to octets, which may hold a part of the data when it returns false on a bad character.
bool HexOctets(const std::string& hex, std::vector<int>& octets) {
    if (hex.size() % 2 != 0)
        return false;
    const auto digit = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = digit(hex[i]);
        const int lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        octets.push_back(hi * 16 + lo);
    }
    return true;
}

std::string Hex(int octet) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    return {kHex[(octet >> 4) & 15], kHex[octet & 15]};
}

// Semi-octet digits as the address field carries them, low nibble first.
std::string SwappedDigits(const std::vector<int>& octets, std::size_t from, int digits) {
    // Octets 21 43 F5 with 5 digits give "12345"; the count leaves out the filler F. The caller
    // has to make sure the octets are there.
    std::string out;
    for (int i = 0; i < digits; ++i) {
        const int octet = octets[from + static_cast<std::size_t>(i / 2)];
        const int nibble = i % 2 == 0 ? octet & 15 : octet >> 4;
        out += static_cast<char>(nibble < 10 ? '0' + nibble : 'A' + nibble - 10);
    }
    return out;
}

// 25 becomes "52".
std::string SwappedBcd(int value) {
    return Hex((value % 10) * 16 + (value / 10) % 10);
}

} // namespace

// The first octet tells how many service-centre octets follow it: 30 octets starting with 07 give
// 30 - 7 - 1 = 22. Returns -1 for bad hex, empty input or a service-centre field longer than the
// PDU.
int PduLengthAfterSca(const std::string& pdu) {
    std::vector<int> o;
    if (!HexOctets(pdu, o) || o.empty() || static_cast<std::size_t>(o[0]) + 1 > o.size())
        return -1;
    return static_cast<int>(o.size()) - o[0] - 1;
}

// ok is set only at the very end; an early return leaves the reason in error and the fields read
// so far filled in.
SubmitInfo DecodeSubmit(const std::string& pdu) {
    SubmitInfo info;
    std::vector<int> o;
    if (!HexOctets(pdu, o)) {
        info.error = "not hex";
        return info;
    }
    std::size_t p = 0;
    // Checks that count octets remain from p on; without it the indexing below could run past the
    // end.
    const auto need = [&](std::size_t count, const char* field) {
        if (p + count > o.size()) {
            info.error = std::string("cannot read ") + field;
            return false;
        }
        return true;
    };
    if (!need(1, "SCA length"))
        return info;
    // May land beyond the end: 4 octets starting with 07 give p = 8 and a length of -4, and the
    // next check then fails.
    p += 1 + static_cast<std::size_t>(o[0]);
    info.cmgsLength = static_cast<int>(o.size()) - static_cast<int>(p);
    if (!need(2, "TP-MTI and TP-MR"))
        return info;
    const int first = o[p++];
    if ((first & 3) != 1) {
        info.error = "TP-MTI is not SMS-SUBMIT";
        return info;
    }
    // A first octet of 0x31 has type 1, asks for a report, has no user data header and gives vpf
    // 2.
    info.statusReportRequest = (first & 0x20) != 0;
    info.udhi = (first & 0x40) != 0;
    const int vpf = (first >> 3) & 3;
    info.messageReference = o[p++];
    if (!need(2, "TP-DA"))
        return info;
    // Counts digits, not octets: 11 digits take 6 octets. The type-of-address octet is skipped, so
    // the number comes out without a "+".
    const int digits = o[p];
    const std::size_t daOctets = static_cast<std::size_t>((digits + 1) / 2);
    p += 2;
    if (!need(daOctets, "TP-DA digits"))
        return info;
    info.number = SwappedDigits(o, p, digits);
    p += daOctets;
    if (!need(2, "TP-PID and TP-DCS"))
        return info;
    ++p;
    info.dcs = o[p++];
    // Format 2 has a validity period of one octet and format 0 has none; the other two take seven.
    const std::size_t vpOctets = vpf == 2 ? 1 : vpf == 0 ? 0 : 7;
    if (!need(vpOctets + 1, "TP-VP and TP-UDL"))
        return info;
    p += vpOctets;
    info.udl = o[p++];
    // p counts octets and each is two hex characters.
    info.userDataHex = pdu.substr(p * 2);
    const std::vector<int> ud(o.begin() + static_cast<long>(p), o.end());
    std::size_t headerOctets = 0;
    if (info.udhi) {
        if (ud.empty() || static_cast<std::size_t>(ud[0]) + 1 > ud.size()) {
            info.error = "cannot read TP-UDH";
            return info;
        }
        headerOctets = static_cast<std::size_t>(ud[0]) + 1;
        // Each element is an identifier, a length and its data. One that runs past the header ends
        // the walk without failing the PDU.
        for (std::size_t i = 1; i + 1 < headerOctets;) {
            const int iei = ud[i];
            const std::size_t len = static_cast<std::size_t>(ud[i + 1]);
            if (i + 2 + len > headerOctets)
                break;
            // The header 05 00 03 2A 02 01 means reference 42, two parts, part 1.
            if (iei == 0x00 && len == 3) {
                info.concatReference = ud[i + 2];
                info.partCount = ud[i + 3];
                info.partNumber = ud[i + 4];
            } else if (iei == 0x08 && len == 4) {
                // The long form has a two-octet reference, high octet first: 01 02 is 258.
                info.concatReference = ud[i + 2] * 256 + ud[i + 3];
                info.partCount = ud[i + 4];
                info.partNumber = ud[i + 5];
            }
            i += 2 + len;
        }
    }
    const int alphabet = (info.dcs >> 2) & 3;
    if (alphabet == 0) {
        // The header fills whole septets; the text starts after them.
        const std::size_t headerSeptets = (headerOctets * 8 + 6) / 7;
        std::vector<int> septets;
        // For this alphabet the length counts septets, those covered by the header included.
        for (std::size_t i = 0; i < static_cast<std::size_t>(info.udl); ++i) {
            const std::size_t bit = i * 7;
            const std::size_t byte = bit / 8;
            if (byte >= ud.size()) {
                info.error = "cannot read TP-UD";
                return info;
            }
            // Septet 1 starts at bit 7: its lowest bit is the top bit of octet 0 and the other six
            // come from octet 1. From offset 0 or 1 the seven bits fit in one octet and the next
            // is not needed.
            int value = ud[byte] >> (bit % 8);
            if (bit % 8 > 1 && byte + 1 < ud.size())
                value |= ud[byte + 1] << (8 - bit % 8);
            septets.push_back(value & 0x7F);
        }
        if (headerSeptets > septets.size()) {
            info.error = "cannot read TP-UD";
            return info;
        }
        septets.erase(septets.begin(), septets.begin() + static_cast<long>(headerSeptets));
        std::string packed;
        int carry = 0;
        int carryBits = 0;
        // Packs the text again from bit 0, since after a header it need not start on an octet
        // boundary. Septets 68 and 65 give "E8", and the six bits left over give "32".
        for (const int septet : septets) {
            carry |= septet << carryBits;
            carryBits += 7;
            while (carryBits >= 8) {
                packed += Hex(carry & 0xFF);
                carry >>= 8;
                carryBits -= 8;
            }
        }
        if (carryBits > 0)
            packed += Hex(carry & 0xFF);
        Decode7bitText(packed, static_cast<unsigned>(septets.size()), info.text);
    } else if (alphabet == 2) {
        info.text = DecodeUCS2(info.userDataHex.substr(headerOctets * 2));
    } else {
        // Data in another alphabet is kept as hex, without the header.
        info.text = info.userDataHex.substr(headerOctets * 2);
    }
    info.ok = true;
    return info;
}

nlohmann::json SubmitToJson(const SubmitInfo& info, const std::string& pdu) {
    nlohmann::json j{{"pdu", pdu}, {"ok", info.ok}};
    // A PDU that could not be decoded shows only itself and the reason, not the half-filled
    // fields.
    if (!info.ok) {
        j["error"] = info.error;
        return j;
    }
    j["mr"] = info.messageReference;
    j["number"] = info.number;
    j["srr"] = info.statusReportRequest;
    j["udhi"] = info.udhi;
    j["dcs"] = info.dcs;
    j["udl"] = info.udl;
    j["text"] = info.text;
    // The part fields appear only when the reference is not negative.
    if (info.concatReference >= 0) {
        j["concat_ref"] = info.concatReference;
        j["parts"] = info.partCount;
        j["part"] = info.partNumber;
    }
    return j;
}

// Expects the number as bare digits, the way DecodeSubmit returns it; the octet 91 marks it as
// international.
std::string BuildStatusReport(int mr, const std::string& number, int status) {
    std::string out = "00"; // no service-centre address
    out += "06";            // SMS-STATUS-REPORT, no more messages
    out += Hex(mr & 0xFF);
    // Taken before the padding, so the filler F is not counted as a digit.
    out += Hex(static_cast<int>(number.size()));
    out += "91";
    std::string digits = number;
    if (digits.size() % 2 != 0)
        digits += 'F';
    for (std::size_t i = 0; i < digits.size(); i += 2)
        out += std::string{digits[i + 1], digits[i]};
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    // Both time fields carry the moment of building, which is earlier than the moment a delayed
    // report goes out.
    std::string stamp = SwappedBcd(t.tm_year % 100) + SwappedBcd(t.tm_mon + 1) + SwappedBcd(t.tm_mday) +
                        SwappedBcd(t.tm_hour) + SwappedBcd(t.tm_min) + SwappedBcd(t.tm_sec) + "00";
    out += stamp; // TP-SCTS, UTC
    out += stamp; // TP-DT
    out += Hex(status & 0xFF);
    return out;
}

} // namespace vexlor::sim
