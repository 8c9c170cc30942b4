#include "pdu/GsmText.h"

#include "base/Hex.h"
#include "base/Utf8.h"

#include <algorithm>
#include <array>

namespace vexlor {
namespace {

constexpr std::uint8_t kEscape = 0x1B;

// The GSM 7-bit default alphabet (TS 23.038) as UTF-16, indexed by septet. The escape 0x1B stands as a space
// for the case it ends a text.
// clang-format off
constexpr char16_t kDefaultAlphabet[128] = {
    0x0040, 0x00A3, 0x0024, 0x00A5, 0x00E8, 0x00E9, 0x00F9, 0x00EC, // 00
    0x00F2, 0x00C7, 0x000A, 0x00D8, 0x00F8, 0x000D, 0x00C5, 0x00E5, // 08
    0x0394, 0x005F, 0x03A6, 0x0393, 0x039B, 0x03A9, 0x03A0, 0x03A8, // 10
    0x03A3, 0x0398, 0x039E, 0x0020, 0x00C6, 0x00E6, 0x00DF, 0x00C9, // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x00A4, 0x0025, 0x0026, 0x0027, // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, // 38
    0x00A1, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, // 50
    0x0058, 0x0059, 0x005A, 0x00C4, 0x00D6, 0x00D1, 0x00DC, 0x00A7, // 58
    0x00BF, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, // 70
    0x0078, 0x0079, 0x007A, 0x00E4, 0x00F6, 0x00F1, 0x00FC, 0x00E0, // 78
};
// clang-format on

// The extension table: the character after an escape. A code without an entry is shown as the default
// alphabet's character; the escape repeated (reserved for a further table) as a space.
constexpr char16_t ExtensionCharacter(std::uint8_t code) {
    switch (code) {
    case 0x0A:
        return u'\f';
    case 0x14:
        return u'^';
    case 0x1B:
        return u' ';
    case 0x28:
        return u'{';
    case 0x29:
        return u'}';
    case 0x2F:
        return u'\\';
    case 0x3C:
        return u'[';
    case 0x3D:
        return u'~';
    case 0x3E:
        return u']';
    case 0x40:
        return u'|';
    case 0x65:
        return u'\u20AC';
    default:
        return kDefaultAlphabet[code];
    }
}

struct Utf8Char {
    std::uint8_t length = 0;
    char bytes[3] = {};
};

constexpr Utf8Char ToUtf8(char16_t c) {
    Utf8Char out;
    if (c < 0x80) {
        out.length = 1;
        out.bytes[0] = static_cast<char>(c);
    } else if (c < 0x800) {
        out.length = 2;
        out.bytes[0] = static_cast<char>(0xC0 | (c >> 6));
        out.bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out.length = 3;
        out.bytes[0] = static_cast<char>(0xE0 | (c >> 12));
        out.bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out.bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

constexpr auto kDefaultUtf8 = [] {
    std::array<Utf8Char, 128> table{};
    for (int s = 0; s < 128; ++s)
        table[s] = ToUtf8(kDefaultAlphabet[s]);
    return table;
}();

constexpr auto kExtensionUtf8 = [] {
    std::array<Utf8Char, 128> table{};
    for (int s = 0; s < 128; ++s)
        table[s] = ToUtf8(ExtensionCharacter(static_cast<std::uint8_t>(s)));
    return table;
}();

// ASCII character -> its septet, or the escape plus kEscaped | code, or kNoSeptet.
constexpr std::uint16_t kNoSeptet = 0xFFFF;
constexpr std::uint16_t kEscaped = 0x100;

constexpr auto kAsciiToSeptet = [] {
    std::array<std::uint16_t, 128> table{};
    table.fill(kNoSeptet);
    for (int code = 127; code >= 0; --code) {
        const char16_t c = ExtensionCharacter(static_cast<std::uint8_t>(code));
        if (c < 0x80 && c != kDefaultAlphabet[code])
            table[c] = static_cast<std::uint16_t>(kEscaped | code);
    }
    for (int s = 0; s < 128; ++s) {
        const char16_t c = kDefaultAlphabet[s];
        if (c < 0x80 && s != kEscape)
            table[c] = static_cast<std::uint16_t>(s);
    }
    return table;
}();

// Writes the character's bytes; the buffer has room for three.
char* WriteChar(char* out, const Utf8Char& c) {
    out[0] = c.bytes[0];
    out[1] = c.bytes[1];
    out[2] = c.bytes[2];
    return out + c.length;
}

char* WriteOctet(char* out, unsigned octet) {
    out[0] = hex::kDigits[(octet >> 4) & 0xF];
    out[1] = hex::kDigits[octet & 0xF];
    return out + 2;
}

constexpr bool IsContinuationByte(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Septets a byte of the text takes: two for an escaped character, none for the continuation bytes of
// a multi-byte character, which goes as one "?".
constexpr auto kSeptetCost = [] {
    std::array<std::uint8_t, 256> cost{};
    for (int byte = 0; byte < 256; ++byte) {
        if (byte < 0x80)
            cost[byte] = kAsciiToSeptet[byte] != kNoSeptet && (kAsciiToSeptet[byte] & kEscaped) ? 2 : 1;
        else
            cost[byte] = IsContinuationByte(static_cast<unsigned char>(byte)) ? 0 : 1;
    }
    return cost;
}();

} // namespace

std::uint32_t HexToInt(std::string_view text) {
    std::uint32_t value = 0;
    for (const char c : text)
        value = value * 16 + hex::DigitOrZero(c);
    return value;
}

bool IsLatinOnly(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || kAsciiToSeptet[byte] == kNoSeptet)
            return false;
    }
    return true;
}

std::size_t Gsm7SeptetCount(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text)
        count += kSeptetCost[static_cast<unsigned char>(c)];
    return count;
}

std::string Encode7bit(std::string_view text) {
    // Septet k takes bits 7k to 7k+6 of the stream, least significant bit first; the high bits of the
    // last octet that no septet fills stay 0.
    std::string out((Gsm7SeptetCount(text) * 7 + 7) / 8 * 2, '0');
    char* next = out.data();
    unsigned bits = 0;
    unsigned count = 0;
    auto push = [&](unsigned septet) {
        bits |= septet << count;
        count += 7;
        if (count >= 8) {
            next = WriteOctet(next, bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            // Callers send such text as UCS2; should one get here, each character becomes "?".
            if (!IsContinuationByte(byte))
                push('?');
            continue;
        }
        const std::uint16_t code = kAsciiToSeptet[byte];
        if (code == kNoSeptet) {
            push('?');
        } else if (code & kEscaped) {
            push(kEscape);
            push(code & 0x7F);
        } else {
            push(code);
        }
    }
    if (count > 0)
        WriteOctet(next, bits & 0xFF);
    return out;
}

bool Decode7bitText(std::string_view hexText, unsigned skipSeptets, unsigned septets, std::string& text) {
    const std::size_t octets = hexText.size() / 2;
    const std::size_t startBit = std::size_t{7} * skipSeptets;
    // Every septet gives at most three bytes of UTF-8, and no more septets can come than the hex form
    // holds; the text is cut to what was written at the end.
    const std::size_t available = octets * 8 > startBit ? (octets * 8 - startBit) / 7 : 0;
    text.assign(std::min<std::size_t>(septets, available) * 3 + 3, '\0');
    char* out = text.data();
    std::size_t octet = startBit / 8;
    std::uint32_t bits = 0;
    unsigned have = 0;
    bool escaped = false;
    bool complete = true;
    if (septets > 0) {
        // The first septet's octet, without the bits below the septet.
        if (octet < octets) {
            bits = hex::OctetAt(hexText, octet++) >> (startBit % 8);
            have = 8 - startBit % 8;
        } else {
            complete = false;
        }
    }
    for (unsigned k = 0; complete && k < septets; ++k) {
        if (have < 7) {
            if (octet >= octets) {
                complete = false;
                break;
            }
            bits |= static_cast<std::uint32_t>(hex::OctetAt(hexText, octet++)) << have;
            have += 8;
        }
        const auto septet = static_cast<std::uint8_t>(bits & 0x7F);
        bits >>= 7;
        have -= 7;
        if (escaped) {
            out = WriteChar(out, kExtensionUtf8[septet]);
            escaped = false;
        } else if (septet == kEscape) {
            escaped = true;
        } else {
            out = WriteChar(out, kDefaultUtf8[septet]);
        }
    }
    if (complete && escaped)
        *out++ = ' ';
    text.resize(static_cast<std::size_t>(out - text.data()));
    return complete;
}

bool Decode7bitText(std::string_view hexText, unsigned septets, std::string& text) {
    return Decode7bitText(hexText, 0, septets, text);
}

std::string EncodeUCS2(std::string_view text) {
    // A byte of UTF-8 gives at most one UTF-16 unit, four hex digits.
    std::string out(text.size() * 4, '0');
    char* next = out.data();
    auto writeUnit = [&](char32_t unit) {
        next = WriteOctet(next, (unit >> 8) & 0xFF);
        next = WriteOctet(next, unit & 0xFF);
    };
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t cp = NextCodePoint(text, pos);
        if (cp > 0xFFFF) {
            const char32_t offset = cp - 0x10000;
            writeUnit(0xD800 + (offset >> 10));
            writeUnit(0xDC00 + (offset & 0x3FF));
        } else {
            writeUnit(cp);
        }
    }
    out.resize(static_cast<std::size_t>(next - out.data()));
    return out;
}

std::string DecodeUCS2(std::string_view hexText) {
    const std::size_t units = hexText.size() / 4;
    // A unit gives at most three bytes of UTF-8, a surrogate pair four for two units.
    std::string text(units * 3, '\0');
    char* out = text.data();
    auto unitAt = [&](std::size_t i) {
        const char* d = hexText.data() + 4 * i;
        return static_cast<char32_t>(hex::DigitOrZero(d[0]) << 12 | hex::DigitOrZero(d[1]) << 8 |
                                     hex::DigitOrZero(d[2]) << 4 | hex::DigitOrZero(d[3]));
    };
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t unit = unitAt(i);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            const char32_t low = unitAt(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                out = WriteUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDFFF)
            *out++ = '?';
        else
            out = WriteUtf8(out, unit);
    }
    text.resize(static_cast<std::size_t>(out - text.data()));
    return text;
}

} // namespace vexlor
