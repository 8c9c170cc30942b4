/*
 * Builds the hex of an incoming message from a number, a text and a time, and decides whether a
 * control line is such a message or a ready PDU. Input it cannot use gives an empty result rather
 * than an error text.
 */
#include "modem-sim/SimDeliver.h"

#include "base/Utf8.h"

#include <cctype>
#include <cstdio>
#include <vector>

namespace vexlor::sim {

namespace {

std::string Octet(unsigned value) {
    // Room for two digits and the terminating zero. The mask keeps the low octet, so BuildDeliver
    // can pass a whole UTF-16 unit for its low half.
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
    return text;
}

// Two decimal digits, low digit first, as TP-SCTS carries them.
std::string SwappedDecimal(int value) {
    return std::string{static_cast<char>('0' + value % 10), static_cast<char>('0' + value / 10 % 10)};
}

bool IsHexPdu(const std::string& line) {
    if (line.size() < 2 || line.size() % 2 != 0)
        return false;
    for (const char c : line)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

} // namespace

std::string BuildDeliver(const std::string& number, const std::string& text, std::time_t when) {
    const bool international = !number.empty() && number[0] == '+';
    std::string digits = international ? number.substr(1) : number;
    if (digits.empty() || digits.size() > 20 || text.empty())
        return {};
    for (const char c : digits)
        if (c < '0' || c > '9')
            return {};

    std::vector<unsigned> units; // UTF-16 code units
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t cp = NextCodePoint(text, pos);
        // Checked per code point, so a surrogate pair is never cut in half at the limit.
        if (units.size() + Utf16Units(cp) > 70)
            break;
        if (cp > 0xFFFF) {
            // U+1F600 leaves 0xF600, which gives the pair D83D DE00.
            const char32_t v = cp - 0x10000;
            units.push_back(0xD800 + (v >> 10));
            units.push_back(0xDC00 + (v & 0x3FF));
        } else {
            units.push_back(cp);
        }
    }

    std::string pdu = "07919761989901F0"; // the service centre +79168999100, as a network sends it
    pdu += "04";                          // SMS-DELIVER, no more messages waiting
    // Written before the padding below, since the field counts digits, not octets.
    pdu += Octet(static_cast<unsigned>(digits.size()));
    pdu += international ? "91" : "81";
    if (digits.size() % 2 != 0)
        digits += 'F';
    // Digits go in swapped pairs: "12345" is padded to "12345F" and becomes "2143F5".
    for (std::size_t i = 0; i < digits.size(); i += 2)
        pdu += std::string{digits[i + 1], digits[i]};
    pdu += "00"; // TP-PID
    pdu += "08"; // TP-DCS: UCS2
    std::tm t{};
    gmtime_r(&when, &t);
    pdu += SwappedDecimal(t.tm_year % 100) + SwappedDecimal(t.tm_mon + 1) + SwappedDecimal(t.tm_mday) +
           SwappedDecimal(t.tm_hour) + SwappedDecimal(t.tm_min) + SwappedDecimal(t.tm_sec) + "00";
    pdu += Octet(static_cast<unsigned>(units.size() * 2));
    for (const unsigned unit : units)
        pdu += Octet(unit >> 8) + Octet(unit);
    return pdu;
}

std::optional<std::string> IncomingFromControlLine(const std::string& line, std::time_t now) {
    std::string trimmed = line;
    while (!trimmed.empty() && (trimmed.back() == '\r' || trimmed.back() == '\n' || trimmed.back() == ' '))
        trimmed.pop_back();
    // Tried first. A line with a space inside is never taken for hex, so "NUMBER TEXT" always goes
    // on to the split.
    if (IsHexPdu(trimmed))
        return trimmed;
    // Splits at the first space only; later ones belong to the text.
    const std::size_t space = trimmed.find(' ');
    if (space == std::string::npos)
        return std::nullopt;
    std::string pdu = BuildDeliver(trimmed.substr(0, space), trimmed.substr(space + 1), now);
    if (pdu.empty())
        return std::nullopt;
    return pdu;
}

} // namespace vexlor::sim
