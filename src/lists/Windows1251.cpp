/*
 * Converts text between UTF-8 and Windows-1251 through iconv and decides which of the two an
 * incoming text is in. Both directions share Converter::Convert, which does not stop at bad input
 * but writes "?" for it; they differ in the function that says how many bytes to skip.
 * DecodeExchangeText asks IsValidUtf8 before it falls back on Windows-1251.
 */
#include "lists/Windows1251.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace vexlor {
namespace {

class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {
        // iconv_open reports failure with the value -1, not null. Because the constructor throws,
        // the destructor does not run on that value.
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv_open ") + from + " -> " + to);
    }
    ~Converter() { iconv_close(m_cd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts everything; an input sequence it cannot convert is replaced by "?" and skipped by the
    // length `skip` gives for it.
    template <typename Skip> std::string Convert(std::string_view input, Skip skip) {
        std::string out;
        // Only a first guess: a Windows-1251 byte can need three UTF-8 bytes, as the euro sign
        // does, and the E2BIG branch then doubles the buffer.
        out.resize(input.size() * 2 + 16);
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr); // a fresh start after an earlier failure
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        std::size_t used = 0;
        while (inLeft > 0) {
            // Computed anew on each pass, because resize may move the buffer.
            char* outPtr = out.data() + used;
            std::size_t outLeft = out.size() - used;
            // iconv moves in, inLeft, outPtr and outLeft past what it managed before an error, so
            // the next pass resumes there with nothing lost or repeated.
            const std::size_t rc = iconv(m_cd, &in, &inLeft, &outPtr, &outLeft);
            used = out.size() - outLeft;
            if (rc != static_cast<std::size_t>(-1))
                break;
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            // EILSEQ or EINVAL (cut short at the end): one replacement, then go on behind it.
            if (used + 1 > out.size())
                out.resize(out.size() * 2);
            out[used++] = '?';
            // Both skip functions give at least 1, so each replacement shortens the input and the
            // loop ends.
            const std::size_t length = std::min(skip(std::string_view(in, inLeft)), inLeft);
            in += length;
            inLeft -= length;
        }
        out.resize(used);
        return out;
    }

private:
    iconv_t m_cd;
};

// Length of the UTF-8 sequence that starts `text` as far as it is well formed (at least 1).
std::size_t Utf8SequenceLength(std::string_view text) {
    // The text must not be empty. For E2 82 41 the lead byte promises 3 bytes, but 41 is no
    // continuation byte, so the length is 2 and the letter A survives.
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t expected = lead < 0x80             ? 1
                           : (lead & 0xE0) == 0xC0 ? 2
                           : (lead & 0xF0) == 0xE0 ? 3
                           : (lead & 0xF8) == 0xF0 ? 4
                                                   : 1;
    std::size_t length = 1;
    while (length < expected && length < text.size() &&
           (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        ++length;
    return length;
}

} // namespace

std::string Utf8ToWindows1251(std::string_view utf8) {
    // A descriptor holds conversion state and must not be used by two threads at once; each thread
    // opens its own on first use.
    thread_local Converter converter("WINDOWS-1251", "UTF-8");
    return converter.Convert(utf8, Utf8SequenceLength);
}

std::string Windows1251ToUtf8(std::string_view bytes) {
    thread_local Converter converter("UTF-8", "WINDOWS-1251");
    return converter.Convert(bytes, [](std::string_view) -> std::size_t { return 1; });
}

bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length;
        char32_t c;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            c = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            c = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            c = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > bytes.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        // Indexed by sequence length: the smallest code that needs that many bytes. C0 80 decodes
        // to 0, below 0x80, and is refused as overlong; the surrogates are refused as well.
        static constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < kMinimum[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::string DecodeExchangeText(std::string_view bytes) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (bytes.starts_with(kBom))
        return std::string(bytes.substr(kBom.size()));
    // Russian text in Windows-1251 seldom passes this test: "Да" is C4 E0, and E0 is no
    // continuation byte after C4.
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    return Windows1251ToUtf8(bytes);
}

} // namespace vexlor
