#pragma once

// A small 3GPP TS 23.040 encoder and decoder written for the tests only, bit by bit and apart from the
// codec, so that the codec's output is checked against a second reading of the format.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexlor::test {

// The year the parsers are given as today's: two-digit years from 76 on read as 19xx, the others as 20xx.
inline constexpr int kTestYear = 2026;

std::string Octet(unsigned value);
std::string Octets(const std::vector<std::uint8_t>& octets);
std::vector<std::uint8_t> ParseOctets(std::string_view hex);

// Semi-octet digits: "12345" -> "2143F5".
std::string SemiOctets(std::string_view digits);

// Septets of a text in the GSM default alphabet, for the ASCII characters the alphabet holds
// (escape + code for the extension characters). Any other character fails the test that asks.
std::vector<std::uint8_t> GsmSeptets(std::string_view text);
std::string GsmText(const std::vector<std::uint8_t>& septets);

// User data: the header octets, fill bits up to the next septet boundary, then the septets.
std::string PackUserData(const std::vector<std::uint8_t>& header, const std::vector<std::uint8_t>& septets);
std::vector<std::uint8_t> UnpackSeptets(const std::vector<std::uint8_t>& octets, std::size_t startBit,
                                        std::size_t count);

// UTF-16 big-endian hex of a UTF-16 string.
std::string Utf16Hex(std::u16string_view text);

// A TP-SCTS / TP-DT: year (two digits), month, day, hour, minute, second, zone in quarter hours.
std::string TimeStampHex(int yy, int month, int day, int hour, int minute, int second, int zone);

struct DeliverFields {
    std::string smsc = "07919761989901F0"; // length, type and digits of the SMSC field
    unsigned firstOctet = 0x04;
    unsigned originatorLength = 11; // semi-octets
    unsigned originatorType = 0x91;
    std::string originator = SemiOctets("79161234567");
    unsigned pid = 0;
    unsigned dcs = 0;
    std::string timeStamp = TimeStampHex(24, 3, 5, 14, 30, 15, 12);
    unsigned udl = 0;
    std::string userData;
};
std::string DeliverPdu(const DeliverFields& fields);

// An SMS-SUBMIT read back by the test's own decoder.
struct DecodedSubmit {
    bool ok = false;
    std::string error;
    bool reportRequested = false;
    bool hasHeader = false;
    unsigned messageReference = 0;
    std::string number;
    unsigned dcs = 0;
    unsigned udl = 0;
    unsigned reference = 0;
    unsigned partCount = 0;
    unsigned partNumber = 0;
    bool concatenated = false;
    std::u16string ucs2Text;
    std::string gsmText;
    std::size_t octetsAfterSmsc = 0;
};
DecodedSubmit DecodeSubmit(std::string_view pdu);

} // namespace vexlor::test
