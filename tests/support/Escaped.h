#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace vexlor::test {

// Printable ASCII as it is, every other byte as \xNN: safe in test listings.
inline std::string Escaped(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '\\') {
            out.push_back(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
    }
    return out + "\"";
}

} // namespace vexlor::test
