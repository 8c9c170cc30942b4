#pragma once

#include "lists/ListEditor.h"
#include "lists/NumberGrid.h"

#include <filesystem>
#include <ostream>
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
// WriteFileAtomically: a failure never leaves half a file, an existing file keeps its permissions, a
// symbolic link keeps pointing to the file it names). I/O errors raise std::system_error.
bool ExportListFile(const NumberGrid& grid, const std::filesystem::path& file);

// A list file read into rows of fields (UTF-8).
struct ListFileContent {
    int fieldCount = 0;                         // set by the first line; 0 for an empty first line
    std::vector<std::vector<std::string>> rows; // each exactly fieldCount fields
};

// Reads list file text: lines end at LF (a CR before it, and any CR not followed by LF, is dropped),
// a byte 0x1A ends the text, a final line break adds no line. The first line sets the field count (its
// ";" count, plus one when it does not end with ";"); fields beyond it are dropped, missing ones empty.
ListFileContent ParseListFile(std::string_view text);

// Import into the editor: the file (Windows-1251 or UTF-8 with or without a byte-order mark) replaces the
// grid, which turns editable, keeping the message text; a file whose first line is empty clears the list
// and its text instead. The list name is not touched. A file that cannot be read raises std::system_error.
void ImportListFile(const std::filesystem::path& file, ListEditor& editor);

} // namespace vexlor
