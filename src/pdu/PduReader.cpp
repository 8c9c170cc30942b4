#include "pdu/PduReader.h"

#include "pdu/Hex.h"

#include <algorithm>
#include <zlib.h>

namespace vexlor {
namespace {

bool IsSpaceOrControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
}

char ToUpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

std::string NormalisePdu(std::string_view pdu) {
    std::size_t begin = 0;
    std::size_t end = pdu.size();
    while (begin < end && IsSpaceOrControl(pdu[begin]))
        ++begin;
    while (end > begin && IsSpaceOrControl(pdu[end - 1]))
        --end;
    std::string out;
    out.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
        if (pdu[i] == '\r' && i + 1 < end && pdu[i + 1] == '\n') {
            ++i;
            continue;
        }
        out.push_back(ToUpperAscii(pdu[i]));
    }
    return out;
}

std::uint32_t PduHash(std::string_view text) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes a 32-bit length; PDU texts are far shorter, but feed it in slices all the same.
    while (!text.empty()) {
        const auto slice = static_cast<uInt>(std::min<std::size_t>(text.size(), 1u << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(text.data()), slice);
        text.remove_prefix(slice);
    }
    return static_cast<std::uint32_t>(crc);
}

bool OctetReader::Read(std::uint8_t& octet) {
    if (RemainingDigits() < 2)
        return false;
    octet = hex::OctetAt(m_hex.substr(m_pos, 2), 0);
    m_pos += 2;
    return true;
}

std::string_view OctetReader::Take(std::size_t octets) {
    const std::size_t digits = std::min(RemainingDigits(), 2 * octets);
    const std::string_view taken = m_hex.substr(m_pos, digits);
    m_pos += digits;
    return taken;
}

std::string DecodeAddressDigits(std::string_view hexText) {
    std::string digits;
    digits.reserve(hexText.size());
    for (std::size_t i = 0; i + 1 < hexText.size(); i += 2) {
        digits.push_back(hexText[i + 1]);
        digits.push_back(hexText[i]);
    }
    if (hexText.size() % 2 != 0)
        digits.push_back(hexText.back());
    if (!digits.empty() && (digits.back() == 'F' || digits.back() == 'f'))
        digits.pop_back();
    for (char& c : digits) {
        switch (c) {
        case 'A':
        case 'a':
            c = '*';
            break;
        case 'B':
        case 'b':
            c = '#';
            break;
        case 'C':
        case 'c':
            c = 'a';
            break;
        case 'D':
        case 'd':
            c = 'b';
            break;
        case 'E':
        case 'e':
            c = 'c';
            break;
        default:
            break;
        }
    }
    return digits;
}

} // namespace vexlor
