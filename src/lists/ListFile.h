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

// Number list files: one line per data row, field 1 the phone number and fields 2, 3, ... the user
// columns. The program writes ";"-separated lines without quoting and without a header line; it reads
// what spreadsheets write as well: "," or tab as the separator, quoted fields, a byte-order mark and a
// line of column titles.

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

// Reads list file text: a line ends at CR LF, LF or a lone CR; a final line break adds no line. A
// byte-order mark at the start is dropped. An end-of-file mark (0x1A) after the last line, followed by
// nothing but line breaks, is ignored. The separator is ";" when any of the first 10 lines holds one,
// else a tab, else "," when they hold one. A field that starts with a double quote closed later in the
// file is quoted (RFC 4180): it may hold the separator, line breaks and doubled quotes; any other quote is
// an ordinary character. A line's field count is its separator count, plus one when it does not end with
// a separator; the widest line sets the field count of every row, missing fields are empty. Raises
// ListFileError for a 0x1A with data after it, a line longer than kMaxListLineBytes or with more than
// kMaxListFields fields, or a quote not closed within kMaxListLineBytes (lines counted from 1).
ListFileContent ParseListFile(std::string_view text);

// What the import tells the operator besides the grid it fills.
inline constexpr const char* kHeaderSkippedText =
    "Первая строка файла не содержит номера и пропущена как строка заголовков.";
struct ListImportResult {
    bool headerSkipped = false;
    std::vector<std::string> messages; // to show after the import, in Russian
};

// Import into the editor: the file (Windows-1251 or UTF-8 with or without a byte-order mark, read as
// ParseListFile reads) replaces the grid, which turns editable, keeping the message text and the list
// name. A first line whose number field is not empty and not a number is column titles: it is left out
// and the result says so. Every number that passes the number rule takes its normal form under the
// editor's numberOptions ("8 (916) 123-45-67" becomes "79161234567"); the others stay as written, without
// the blanks around them, for the check to name. Only a regular file is read. A file over kMaxListFileBytes,
// a line or field count beyond the limits above, an end-of-file mark with data after it, or a file without a
// single number raise ListFileError; a file that cannot be read raises std::system_error. Either way the
// editor is left as it was.
ListImportResult ImportListFile(const std::filesystem::path& file, ListEditor& editor);

} // namespace vexlor
