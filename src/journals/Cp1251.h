#pragma once

#include <iconv.h>
#include <string>

namespace vexlor {

// Converts the program's UTF-8 text into Windows-1251 for files meant for other programs; a character
// the code page cannot hold, and a byte that is not valid UTF-8, becomes "?".
class Cp1251Encoder {
public:
    Cp1251Encoder();
    ~Cp1251Encoder();
    Cp1251Encoder(const Cp1251Encoder&) = delete;
    Cp1251Encoder& operator=(const Cp1251Encoder&) = delete;

    // Appends the converted text to `out`.
    void Append(const std::string& utf8, std::string& out);
    std::string Encode(const std::string& utf8);

private:
    iconv_t m_cd;
};

} // namespace vexlor
