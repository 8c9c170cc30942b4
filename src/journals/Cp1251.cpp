#include "journals/Cp1251.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <stdexcept>

namespace vexlor {
namespace {

// Windows-1251 byte of every character of the Basic Multilingual Plane, 0 where the code page has
// none. Filled once through iconv, so the conversion follows the system's own code page tables; a big
// export then converts by lookup instead of calling iconv per line.
using CodePageTable = std::array<unsigned char, 0x10000>;

std::string Utf8Of(unsigned code) {
    std::string text;
    if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
    } else {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    }
    text += static_cast<char>(0x80 | (code & 0x3F));
    return text;
}

CodePageTable BuildTable() {
    iconv_t cd = iconv_open("CP1251", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("iconv_open CP1251: ") + std::strerror(errno));
    CodePageTable table{};
    for (unsigned code = 0x80; code < 0x10000; ++code) {
        if (code >= 0xD800 && code < 0xE000)
            continue; // surrogates are no characters
        std::string in = Utf8Of(code);
        char* inPtr = in.data();
        std::size_t inLeft = in.size();
        char out[4];
        char* outPtr = out;
        std::size_t outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) &&
            outPtr - out == 1)
            table[code] = static_cast<unsigned char>(out[0]);
    }
    iconv_close(cd);
    return table;
}

const CodePageTable& Table() {
    static const CodePageTable table = BuildTable();
    return table;
}

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

} // namespace

void Cp1251Encoder::Append(std::string_view utf8, std::string& out) const {
    const CodePageTable& table = Table();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            // A run of ASCII goes over unchanged in one piece.
            const auto* run = p;
            while (run < end && *run < 0x80)
                ++run;
            out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(run - p));
            p = run;
            continue;
        }
        std::size_t length = 0;
        unsigned code = 0;
        if (lead >= 0xC2 && lead < 0xE0) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            length = 4;
            code = lead & 0x07;
        }
        std::size_t taken = 1;
        while (taken < length && p + taken < end && IsContinuation(p[taken])) {
            code = (code << 6) | (p[taken] & 0x3F);
            ++taken;
        }
        // Overlong forms (a character written with more bytes than it needs) are not valid UTF-8.
        const unsigned shortest = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0x80;
        const bool whole = length != 0 && taken == length && code >= shortest;
        const unsigned char byte = whole && code < 0x10000 ? table[code] : 0;
        out += byte != 0 ? static_cast<char>(byte) : '?';
        p += taken;
    }
}

std::string Cp1251Encoder::Encode(const std::string& utf8) const {
    std::string out;
    Append(utf8, out);
    return out;
}

} // namespace vexlor
