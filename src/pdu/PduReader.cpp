#include "pdu/PduReader.h"

#include "base/Hex.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace vexlor {
namespace {

bool IsSpaceOrControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
}

char ToUpperAscii(char c) {
    const bool lower = static_cast<unsigned char>(c - 'a') < 26;
    return static_cast<char>(c - (lower ? 'a' - 'A' : 0));
}

// Upper case for ASCII letters, eight bytes at a time: a PDU is read for every message, and byte by byte
// this loop cost as much as the rest of the normalisation.
void ToUpperAscii(std::string& text) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        const std::uint64_t low7 = word & ~kHighBits;
        const std::uint64_t atLeastA = low7 + (0x80 - 'a') * kOnes; // high bit set where byte >= 'a'
        const std::uint64_t aboveZ = low7 + (0x7F - 'z') * kOnes;   // high bit set where byte > 'z'
        const std::uint64_t lower = (atLeastA & ~aboveZ & ~word) & kHighBits;
        word ^= lower >> 2; // clears bit 5 of each lower-case letter
        std::memcpy(text.data() + i, &word, 8);
    }
    for (; i < text.size(); ++i)
        text[i] = ToUpperAscii(text[i]);
}

// Moves the text over every CR LF pair; returns the new end.
std::string::iterator RemovePairs(std::string::iterator begin, std::string::iterator end) {
    auto out = begin;
    for (auto in = begin; in != end; ++in) {
        if (*in == '\r' && in + 1 != end && in[1] == '\n') {
            ++in;
            continue;
        }
        *out++ = *in;
    }
    return out;
}

} // namespace

std::string NormalisePdu(std::string_view pdu) {
    std::size_t begin = 0;
    std::size_t end = pdu.size();
    while (begin < end && IsSpaceOrControl(pdu[begin]))
        ++begin;
    while (end > begin && IsSpaceOrControl(pdu[end - 1]))
        --end;
    std::string out(pdu.substr(begin, end - begin));
    if (out.find("\r\n") != std::string::npos)
        out.erase(RemovePairs(out.begin(), out.end()), out.end());
    ToUpperAscii(out);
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
