/*
 * Builds readable exception entries and writes them to a log file. CapturedThrowStack turns the
 * addresses from CopyThrowStack into text, first with dladdr and then, for modules outside the
 * system library folders, with the addr2line tool. ExceptionEntryText joins a message with such
 * lines, and WriteLog stamps the text and puts it in the file. Missing symbols or an unwritable
 * file lead to a poorer entry or none, not to an error for the caller.
 */
#include "base/ExceptionLog.h"

#include "base/DataDirectory.h"
#include "base/PrivateFiles.h"
#include "base/ThrowHook.h"
#include "base/Version.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <map>
#include <memory>
#include <string_view>
#include <unistd.h>

namespace vexlor {

namespace {

constexpr const char* kLineEnd = "\r\n";

std::string Demangle(const char* name) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so free must release it. A name it cannot
    // demangle, such as a plain C one, is returned unchanged.
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(name);
}

// addr2line's answers for addresses inside one module: "function at file:line" per address, or empty
// when the tool is missing or knows nothing.
std::vector<std::string> Addr2Line(const std::string& module, const std::vector<std::uintptr_t>& offsets) {
    std::vector<std::string> result(offsets.size());
    std::string command = "addr2line -C -f -e '" + module + "'";
    // The shell receives the module path in single quotes, and a quote inside it would end them
    // early. Such a module gets empty answers, one for each offset like any other.
    if (module.find('\'') != std::string::npos)
        return result;
    char buffer[32];
    for (const auto offset : offsets) {
        std::snprintf(buffer, sizeof buffer, " %#lx", static_cast<unsigned long>(offset));
        command += buffer;
    }
    command += " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char line[4096];
    // With -f the tool prints two lines per address, function then place, in the order the
    // addresses were given. If the output stops early, the remaining entries stay empty.
    for (auto& entry : result) {
        std::string function;
        std::string place;
        if (std::fgets(line, sizeof line, pipe) == nullptr)
            break;
        function = line;
        if (std::fgets(line, sizeof line, pipe) == nullptr)
            break;
        place = line;
        while (!function.empty() && (function.back() == '\n' || function.back() == '\r'))
            function.pop_back();
        while (!place.empty() && (place.back() == '\n' || place.back() == '\r'))
            place.pop_back();
        if (function != "??")
            entry = function;
        if (place.rfind("??", 0) != 0) {
            if (const auto discriminator = place.find(" (discriminator"); discriminator != std::string::npos)
                place.erase(discriminator);
            entry += (entry.empty() ? "" : " at ") + place;
        }
    }
    pclose(pipe);
    return result;
}

std::string FormatStamp(const std::tm& tm, int milliseconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d.%03d", tm.tm_mday, tm.tm_mon + 1,
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec, milliseconds);
    return text;
}

} // namespace

std::string BuildStamp() {
    // __DATE__ is "Mmm dd yyyy", __TIME__ "hh:mm:ss".
    static const std::string stamp = [] {
        const char* date = __DATE__;
        static constexpr const char* kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
        const char* found = std::strstr(kMonths, std::string(date, 3).c_str());
        // Each month name takes three letters, so "Mar" at position 6 gives 6 / 3 + 1 = 3.
        const int month = found ? static_cast<int>(found - kMonths) / 3 + 1 : 1;
        const int day = std::atoi(date + 4);
        const int year = std::atoi(date + 7);
        char text[32];
        std::snprintf(text, sizeof text, "%02d.%02d.%04d %s", day, month, year, __TIME__);
        return std::string(text);
    }();
    return stamp;
}

std::string CharDup(char c, std::size_t count) {
    return std::string(count, c);
}

std::string ExceptionLogBanner(int buildRevision, const std::string& buildStamp) {
    std::string text = "Rev #";
    text += std::to_string(buildRevision);
    text += " of ";
    text += buildStamp;
    std::string border(1, '+');
    // The four extra dashes cover the two spaces on either side of the text: a text of 29
    // characters gets 33 dashes, and both kinds of line come out 35 wide.
    border += CharDup('-', text.size() + 4);
    border += '+';
    return border + kLineEnd + "|  " + text + "  |" + kLineEnd + border + kLineEnd + kLineEnd;
}

ExceptionLog::ExceptionLog(std::filesystem::path file) : m_file(std::move(file)) {}

void ExceptionLog::WriteLog(const std::string& text) {
    const auto now = std::chrono::system_clock::now();
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);

    const int fd = OpenPrivateForAppend(m_file);
    // A log that cannot be opened is passed over silently, and the banner stays pending for the
    // next entry.
    if (fd == -1)
        return;
    // Banner, stamp and text are joined first, so that the entry normally goes out in a single
    // write; the loop handles interrupted and partial ones.
    std::string entry;
    if (m_headerPending)
        entry = ExceptionLogBanner(BuildRevision, BuildStamp());
    entry += "--<== " + FormatStamp(local, static_cast<int>(milliseconds)) + " ==>--" + kLineEnd + text +
             kLineEnd + kLineEnd;
    std::string_view left = entry;
    while (!left.empty()) {
        const ssize_t written = ::write(fd, left.data(), left.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        left.remove_prefix(static_cast<std::size_t>(written));
    }
    ::close(fd);
    // Cleared once an entry has been attempted on an open file, so this object puts the banner
    // before its first entry only.
    m_headerPending = false;
}

ExceptionLog& ProgramExceptionLog() {
    // Built on the first call, which fixes the log's path for the rest of the run even if the
    // environment changes later.
    static ExceptionLog log(DataDirectory() / "exceptions.log");
    return log;
}

std::vector<std::string> CapturedThrowStack() {
    std::array<void*, kThrowStackFrames> raw{};
    const int count = CopyThrowStack(raw.data(), kThrowStackFrames);
    std::vector<std::string> lines;
    // Group the addresses by module so that each module's debug information is read once.
    struct Frame {
        std::string module;
        std::uintptr_t address = 0;
        std::uintptr_t offset = 0;
        std::string symbol;
    };
    std::vector<Frame> frames;
    std::map<std::string, std::vector<std::size_t>> byModule;
    for (int i = 0; i < count; ++i) {
        Frame frame;
        frame.address = reinterpret_cast<std::uintptr_t>(raw[i]);
        Dl_info info{};
        if (dladdr(raw[i], &info) != 0) {
            frame.module = info.dli_fname ? info.dli_fname : "";
            // The offset from the module's load address does not depend on where the module was
            // loaded in this run.
            frame.offset = frame.address - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
            if (info.dli_sname != nullptr)
                frame.symbol = Demangle(info.dli_sname);
        }
        // A return address points after the call; one byte back lies inside the calling line.
        // System libraries carry no line information; their exported names from dladdr are all there is.
        const bool systemLibrary =
            frame.module.rfind("/lib", 0) == 0 || frame.module.rfind("/usr/lib", 0) == 0;
        // The index is taken before the push below, so it is the position this frame is about to
        // get.
        if (!frame.module.empty() && !systemLibrary)
            byModule[frame.module].push_back(frames.size());
        frames.push_back(std::move(frame));
    }
    for (const auto& [module, indexes] : byModule) {
        std::vector<std::uintptr_t> offsets;
        for (const auto index : indexes)
            offsets.push_back(frames[index].offset > 0 ? frames[index].offset - 1 : 0);
        const auto resolved = Addr2Line(module, offsets);
        for (std::size_t i = 0; i < indexes.size(); ++i)
            if (!resolved[i].empty())
                frames[indexes[i]].symbol = resolved[i];
    }
    // Walks the frames in stack order, whatever order the modules were looked up in. A line looks
    // like "[000000000040112f] app+0x112f main at /src/a.cpp:12", with the module cut to its file
    // name.
    for (const auto& frame : frames) {
        char address[64];
        std::snprintf(address, sizeof address, "[%016lx]", static_cast<unsigned long>(frame.address));
        std::string line = address;
        const auto slash = frame.module.rfind('/');
        line += " " + (slash == std::string::npos ? frame.module : frame.module.substr(slash + 1));
        char offset[32];
        std::snprintf(offset, sizeof offset, "+%#lx", static_cast<unsigned long>(frame.offset));
        line += offset;
        if (!frame.symbol.empty())
            line += " " + frame.symbol;
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string ExceptionEntryText(const std::string& message, const std::vector<std::string>& stack) {
    std::string text = message + kLineEnd;
    for (const auto& line : stack)
        text += line + kLineEnd;
    return text;
}

std::string ErrorBoxText(const std::string& message) {
    // Adds a full stop when the last byte sorts after '.', which covers letters and digits; texts
    // ending in '.', '!' or ')' stay as they are. The unsigned casts matter for UTF-8: the last
    // byte of a Cyrillic letter is above 127 and would compare as negative where char is signed.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        return message + ".";
    return message;
}

} // namespace vexlor
