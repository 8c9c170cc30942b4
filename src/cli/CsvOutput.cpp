#include "cli/CsvOutput.h"

#include "base/AtomicFile.h"

#include <cerrno>
#include <fstream>
#include <iostream>
#include <sys/stat.h>
#include <system_error>

namespace vexlor::cli {
namespace {

// A path that names something other than a regular file or a folder: a FIFO, a character device, a
// socket. A missing path is a new regular file.
bool IsStream(const std::filesystem::path& target) {
    struct stat status {};
    if (::stat(target.c_str(), &status) != 0)
        return false;
    return !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

void Finish(std::ostream& out, const std::filesystem::path& target) {
    out.flush();
    if (!out)
        throw std::system_error(errno != 0 ? errno : EIO, std::generic_category(),
                                "cannot write " + target.string());
}

} // namespace

void WriteCsvOutput(const std::filesystem::path& target, const std::function<void(std::ostream&)>& write) {
    if (target == "-") {
        write(std::cout);
        Finish(std::cout, "-");
        return;
    }
    if (IsStream(target)) {
        std::ofstream out(target, std::ios::binary | std::ios::out);
        if (!out)
            throw std::system_error(errno != 0 ? errno : EIO, std::generic_category(),
                                    "cannot open " + target.string());
        write(out);
        Finish(out, target);
        return;
    }
    WriteFileAtomically(target, write);
}

} // namespace vexlor::cli
