#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vexlor {

// The build's date and time, "dd.mm.yyyy hh:mm:ss", shown in the exception log banner.
std::string BuildStamp();

// `count` copies of `c`; empty for 0.
std::string CharDup(char c, std::size_t count);

// The four banner lines written before the first entry of a run: a border, "|  Rev #42 of <stamp>  |",
// the border again and an empty line; the border is as wide as the middle line.
std::string ExceptionLogBanner(int buildRevision, const std::string& buildStamp);

// The exception log: an append-only text file of entries, each a "--<== <date> <time>.<ms> ==>--" line,
// the text and an empty line, lines ended by CR LF. The first entry a run writes carries the banner.
// Failures to open or write the file are ignored: logging never raises an error of its own.
class ExceptionLog {
public:
    explicit ExceptionLog(std::filesystem::path file);
    void WriteLog(const std::string& text);
    bool HeaderPending() const { return m_headerPending; }

private:
    std::filesystem::path m_file;
    bool m_headerPending = true;
};

// The program's exception log: "exceptions.log" in the data directory.
ExceptionLog& ProgramExceptionLog();

// Capture of the stack at the point where an exception is thrown. While tracking is on, every throw on
// any thread records its stack for the throwing thread; CapturedThrowStack() gives the lines of the
// latest throw of the calling thread (module, address and, where debug information allows, function,
// file and line), one frame per line.
void SetExceptionTracking(bool on);
bool ExceptionTrackingOn();
std::vector<std::string> CapturedThrowStack();

// The entry text for an error: its message, CR LF, then the stack lines each ended by CR LF.
std::string ExceptionEntryText(const std::string& message, const std::vector<std::string>& stack);

// The message as the error box shows it: a full stop appended when the message is not empty and its last
// character's code lies above that of the full stop.
std::string ErrorBoxText(const std::string& message);

} // namespace vexlor
