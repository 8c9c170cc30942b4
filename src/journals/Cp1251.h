#pragma once

#include <string>
#include <string_view>

namespace vexlor {

// Converts the program's UTF-8 text into Windows-1251 for files meant for other programs; a character
// the code page cannot hold, and a byte sequence that is not valid UTF-8, becomes "?".
class Cp1251Encoder {
public:
    // Appends the converted text to `out`.
    void Append(std::string_view utf8, std::string& out) const;
    std::string Encode(const std::string& utf8) const;
};

} // namespace vexlor
