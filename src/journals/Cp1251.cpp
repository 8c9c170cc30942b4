#include "journals/Cp1251.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace vexlor {
namespace {

// Bytes of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// Skips one character that cannot be converted: its lead byte and the continuation bytes after it.
std::size_t SkipCharacter(const char* in, std::size_t left) {
    std::size_t length = SequenceLength(static_cast<unsigned char>(*in));
    std::size_t skipped = 1;
    while (skipped < length && skipped < left && (static_cast<unsigned char>(in[skipped]) & 0xC0) == 0x80)
        ++skipped;
    return skipped;
}

bool IsAscii(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

Cp1251Encoder::Cp1251Encoder() : m_cd(iconv_open("CP1251", "UTF-8")) {
    if (m_cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("iconv_open CP1251: ") + std::strerror(errno));
}

Cp1251Encoder::~Cp1251Encoder() {
    iconv_close(m_cd);
}

void Cp1251Encoder::Append(const std::string& utf8, std::string& out) {
    if (IsAscii(utf8)) {
        out += utf8;
        return;
    }
    // One byte of Windows-1251 per character, never more than the UTF-8 bytes.
    const std::size_t start = out.size();
    out.resize(start + utf8.size());
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* dest = out.data() + start;
    std::size_t destLeft = utf8.size();
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
        if (iconv(m_cd, &in, &inLeft, &dest, &destLeft) != static_cast<std::size_t>(-1))
            break;
        if (errno != EILSEQ && errno != EINVAL)
            throw std::runtime_error(std::string("iconv CP1251: ") + std::strerror(errno));
        *dest++ = '?';
        --destLeft;
        const std::size_t skipped = SkipCharacter(in, inLeft);
        in += skipped;
        inLeft -= skipped;
    }
    out.resize(static_cast<std::size_t>(dest - out.data()));
}

std::string Cp1251Encoder::Encode(const std::string& utf8) {
    std::string out;
    Append(utf8, out);
    return out;
}

} // namespace vexlor
