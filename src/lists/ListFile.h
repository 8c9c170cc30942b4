#pragma once

#include "lists/ListEditor.h"
#include "lists/NumberGrid.h"

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vexlor {

// Number list files: ";"-separated text without a header line, one line per data row, field 1 the
// phone number and fields 2, 3, ... the user columns. No quoting: a field cannot hold ";" or a line break.

// Writes the grid's data rows in Windows-1251: every cell followed by ";" (the last one too), CR LF
// between lines and none after the last. Writes nothing for a blank grid.
void WriteListFile(const NumberGrid& grid, std::ostream& out);

// Export to a file: nothing (false) in the blank state; otherwise the file is replaced whole (see
// WriteFileAtomically: a failure never leaves half a file, a new file is private, an existing file keeps
// its permissions, a symbolic link keeps pointing to the file it names, and another user's link in a
// shared folder is refused with RefusedLinkError). I/O errors raise std::system_error.
bool ExportListFile(const NumberGrid& grid, const std::filesystem::path& file);

// What a list file may hold: larger files, longer lines or wider lines are refused before anything
// changes, so that a wrong file (a device, a log, a binary) cannot exhaust the memory.
inline constexpr std::uintmax_t kMaxListFileBytes = 64u * 1024 * 1024;
inline constexpr std::size_t kMaxListLineBytes = 64 * 1024;
inline constexpr int kMaxListFields = 255;

// A list file the import refuses; the text is the one-line reason for the operator.
class ListFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A list file read into rows of fields (UTF-8).
struct ListFileContent {
    int fieldCount = 0;                         // the widest line's field count; 0 when there is no line
    std::vector<std::vector<std::string>> rows; // each exactly fieldCount fields
};

// Reads list file text: a line ends at CR LF, LF or a lone CR; a final line break adds no line. An
// end-of-file mark (0x1A) after the last line, followed by nothing but line breaks, is ignored. A line's
// field count is its ";" count, plus one when it does not end with ";"; the widest line sets the field
// count of every row, missing fields are empty. Raises ListFileError for a 0x1A with data after it, a
// line longer than kMaxListLineBytes or with more than kMaxListFields fields (lines counted from 1).
ListFileContent ParseListFile(std::string_view text);

// Import into the editor: the file (Windows-1251 or UTF-8 with or without a byte-order mark) replaces the
// grid, which turns editable, keeping the message text and the list name; blanks around each number are
// dropped. Only a regular file is read. A file over kMaxListFileBytes, a line or field count beyond the
// limits above, an end-of-file mark with data after it, or a file without a single number raise
// ListFileError; a file that cannot be read raises std::system_error. Either way the editor is left as it
// was.
void ImportListFile(const std::filesystem::path& file, ListEditor& editor);

} // namespace vexlor
