/*
 * Converts text between UTF-8 and Windows-1251 by lookup in two tables, which the first conversion
 * fills from iconv and later ones only read. Encoding walks the UTF-8 text and looks up one byte
 * per character, with "?" where there is none; decoding replaces each high byte with a ready UTF-8
 * string. ASCII bypasses the tables in both directions. Text of unknown encoding is first tested
 * for a byte-order mark and for valid UTF-8, and only then decoded as Windows-1251.
 */
#include "base/Windows1251.h"

#include "base/SystemErrorText.h"
#include "base/Utf8.h"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace vexlor {
namespace {

// The conversion follows the system's own code page tables: both directions are read from iconv once,
// character by character, so that a big export or import then converts by lookup.
class CodePage {
public:
    // Both tables start at 0x80, since callers copy ASCII themselves. If iconv cannot open a
    // converter the constructor throws, and the next conversion tries again.
    CodePage() {
        Converter toCodePage("WINDOWS-1251", "UTF-8");
        for (char32_t code = 0x80; code < 0x10000; ++code) {
            if (code >= 0xD800 && code < 0xE000)
                continue; // surrogates are no characters
            std::string utf8;
            AppendUtf8(utf8, code);
            const std::string byte = toCodePage.Convert(utf8);
            // An entry left at 0 means the code page has no such character. U+0416, for example,
            // is stored as 0xC6.
            if (byte.size() == 1)
                m_encode[code] = static_cast<unsigned char>(byte[0]);
        }
        Converter fromCodePage("UTF-8", "WINDOWS-1251");
        for (unsigned byte = 0x80; byte < 0x100; ++byte) {
            const std::string utf8 = fromCodePage.Convert(std::string(1, static_cast<char>(byte)));
            m_decode[byte - 0x80] = utf8.empty() ? "?" : utf8;
        }
    }

    // The Windows-1251 byte of a character, 0 when the code page has none.
    unsigned char Encode(char32_t code) const { return code < m_encode.size() ? m_encode[code] : 0; }
    // The UTF-8 text of a byte from 0x80 on.
    const std::string& Decode(unsigned char byte) const { return m_decode[byte - 0x80]; }

private:
    class Converter {
    public:
        Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {
            if (m_cd == reinterpret_cast<iconv_t>(-1))
                throw std::runtime_error(std::string("iconv_open ") + from + " -> " + to + ": " +
                                         SystemErrorText(errno));
        }
        ~Converter() { iconv_close(m_cd); }
        Converter(const Converter&) = delete;
        Converter& operator=(const Converter&) = delete;

        // The whole input converted, or empty when iconv refuses it.
        std::string Convert(std::string input) {
            // Room for the one character converted at a time; a longer result would make iconv
            // fail and give an empty string.
            char out[8];
            char* in = input.data();
            std::size_t inLeft = input.size();
            char* outPtr = out;
            std::size_t outLeft = sizeof out;
            // Null buffers put the converter back into its initial state, so a refused character
            // cannot affect the next one.
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(m_cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0)
                return {};
            return std::string(out, static_cast<std::size_t>(outPtr - out));
        }

    private:
        iconv_t m_cd;
    };

    std::array<unsigned char, 0x10000> m_encode{};
    std::array<std::string, 0x80> m_decode;
};

// The table is built on first use, and C++ guarantees that threads arriving together wait for that
// one construction.
const CodePage& Windows1251() {
    static const CodePage page;
    return page;
}

} // namespace

std::size_t AppendWindows1251(std::string_view utf8, std::string& out) {
    const CodePage& page = Windows1251();
    std::size_t replaced = 0;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        if (static_cast<unsigned char>(utf8[pos]) < 0x80) {
            // A run of ASCII goes over unchanged in one piece.
            std::size_t run = pos + 1;
            while (run < utf8.size() && static_cast<unsigned char>(utf8[run]) < 0x80)
                ++run;
            out.append(utf8.substr(pos, run - pos));
            pos = run;
            continue;
        }
        // A malformed sequence counts as one replacement however many bytes it spans. The loop
        // relies on the reported length being at least 1.
        const Utf8Char c = ReadUtf8Char(utf8, pos);
        const unsigned char byte = c.valid ? page.Encode(c.codePoint) : 0;
        out += byte != 0 ? static_cast<char>(byte) : '?';
        replaced += byte != 0 ? 0 : 1;
        pos += c.length;
    }
    return replaced;
}

std::string Utf8ToWindows1251(std::string_view utf8) {
    std::string out;
    // Each character takes at least one byte of UTF-8 and gives exactly one here, so the input
    // size is enough.
    out.reserve(utf8.size());
    AppendWindows1251(utf8, out);
    return out;
}

std::string Windows1251ToUtf8(std::string_view bytes) {
    const CodePage& page = Windows1251();
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            out += c;
        else
            out += page.Decode(byte);
    }
    return out;
}

std::string DecodeExchangeText(std::string_view bytes) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    // The mark decides alone: what follows it is returned without a validity check. Without it,
    // bytes CF F0 are no valid UTF-8, because F0 cannot continue a sequence, and so decode as
    // "Пр".
    if (bytes.starts_with(kBom))
        return std::string(bytes.substr(kBom.size()));
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    return Windows1251ToUtf8(bytes);
}

} // namespace vexlor
