#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Reading helpers shared by the SMS-DELIVER and SMS-STATUS-REPORT parsers. Every read is checked
// against what is left of the hex form.
namespace vexlor {

// Trims white space and control characters at both ends, removes every CR LF pair and converts to upper
// case: the same message read from a listing or a result line gives the same text.
std::string NormalisePdu(std::string_view pdu);

// CRC-32 (ISO 3309, as in zlib and PNG) of the characters of the text.
std::uint32_t PduHash(std::string_view text);

// Consumes a hex form from the front, two digits per octet.
class OctetReader {
public:
    explicit OctetReader(std::string_view hex) : m_hex(hex) {}

    std::size_t RemainingDigits() const { return m_hex.size() - m_pos; }
    bool AtEnd() const { return RemainingDigits() == 0; }

    // False, and nothing consumed, when fewer than two digits are left.
    bool Read(std::uint8_t& octet);
    // The next `octets` octets as hex, as far as the digits go.
    std::string_view Take(std::size_t octets);
    std::string_view Rest() const { return m_hex.substr(m_pos); }

private:
    std::string_view m_hex;
    std::size_t m_pos = 0;
};

// Semi-octet address digits: the two characters of each pair exchanged, a final "F" filler removed and
// the extra digits mapped ("A" -> "*", "B" -> "#", "C" -> "a", "D" -> "b", "E" -> "c").
std::string DecodeAddressDigits(std::string_view hex);

} // namespace vexlor
