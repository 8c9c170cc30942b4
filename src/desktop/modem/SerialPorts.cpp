/*
 * Lists the subfolders of a tty folder that have a `device` entry and gives their names in natural
 * order. ListSerialPorts collects the names as the directory iterator yields them, then sorts them
 * with NaturalLess, which walks two names in step and switches to comparing whole numbers where
 * both have a digit.
 */
#include "desktop/modem/SerialPorts.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace vexlor::desktop {
namespace {

// "ttyS2" < "ttyS10": runs of digits compare by their value.
bool NaturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
        const bool db = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
        if (da && db) {
            std::size_t ei = i;
            std::size_t ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei])))
                ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej])))
                ++ej;
            const std::string na = a.substr(i, ei - i);
            const std::string nb = b.substr(j, ej - j);
            // Without leading zeros the longer run is the larger number, so no conversion is
            // needed that could overflow: "2" against "10" is decided by length 1 < 2. A run of
            // zeros becomes empty and sorts first.
            const std::size_t za = na.find_first_not_of('0');
            const std::size_t zb = nb.find_first_not_of('0');
            const std::string va = za == std::string::npos ? "" : na.substr(za);
            const std::string vb = zb == std::string::npos ? "" : nb.substr(zb);
            if (va.size() != vb.size())
                return va.size() < vb.size();
            if (va != vb)
                return va < vb;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    // One name is used up: the one with less left goes first, so "ttyS" precedes "ttyS0".
    return a.size() - i < b.size() - j;
}

} // namespace

std::vector<std::string> ListSerialPorts(const std::filesystem::path& root) {
    std::vector<std::string> ports;
    std::error_code error;
    std::filesystem::directory_iterator it(root, error);
    if (error)
        return ports;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error)
            break;
        std::error_code ignored;
        // is_symlink does not follow the link, so a dangling one still counts. An error on one
        // entry only leaves that entry out.
        if (std::filesystem::is_symlink(it->path() / "device", ignored) ||
            std::filesystem::exists(it->path() / "device", ignored))
            ports.push_back(it->path().filename().string());
    }
    std::sort(ports.begin(), ports.end(), NaturalLess);
    return ports;
}

} // namespace vexlor::desktop
