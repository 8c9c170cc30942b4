#include "lists/ListFile.h"

#include "base/AtomicFile.h"
#include "base/Windows1251.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vexlor {
namespace {

[[noreturn]] void ThrowErrno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

std::string Quoted(const std::filesystem::path& file) {
    return "\"" + file.string() + "\"";
}

// The whole file, if it is a regular file within the size limit. Opened without waiting, so that a FIFO
// or a device is refused instead of blocking the program.
std::string ReadListFileBytes(const std::filesystem::path& file) {
    int fd;
    do {
        fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        ThrowErrno("open " + file.string());
    struct FdCloser {
        int fd;
        ~FdCloser() { close(fd); }
    } closer{fd};
    struct stat info {};
    if (fstat(fd, &info) != 0)
        ThrowErrno("stat " + file.string());
    if (!S_ISREG(info.st_mode))
        throw ListFileError("Файл " + Quoted(file) + " не является обычным файлом.");
    if (static_cast<std::uintmax_t>(info.st_size) > kMaxListFileBytes)
        throw ListFileError("Файл " + Quoted(file) + " больше 64 МБ.");
    std::string data;
    data.reserve(static_cast<std::size_t>(info.st_size));
    // Lines are measured while the file is read, so that a file of one endless line is refused after
    // its first 64 KiB instead of being read whole.
    std::size_t lineLength = 0;
    int lineNumber = 1;
    bool afterCr = false;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            ThrowErrno("read " + file.string());
        }
        if (got == 0)
            break;
        for (ssize_t i = 0; i < got; ++i) {
            const char c = buffer[i];
            if (c == '\r' || (c == '\n' && !afterCr)) {
                ++lineNumber;
                lineLength = 0;
            } else if (c != '\n' && ++lineLength > kMaxListLineBytes) {
                throw ListFileError("Строка №" + std::to_string(lineNumber) + " файла длиннее 64 КБ.");
            }
            afterCr = c == '\r';
        }
        data.append(buffer, static_cast<std::size_t>(got));
        if (data.size() > kMaxListFileBytes) // the file grew while it was read
            throw ListFileError("Файл " + Quoted(file) + " больше 64 МБ.");
    }
    return data;
}

// The text without the end-of-file mark (Ctrl+Z, 0x1A) that old DOS editors put after the last line: a
// mark followed by nothing but more marks and line breaks is dropped with them. A mark with data after it
// (two files joined together) is refused rather than taken as the end, which would lose the rest.
std::string_view WithoutEndOfFileMark(std::string_view text) {
    const std::size_t mark = text.find('\x1A');
    if (mark == std::string_view::npos)
        return text;
    if (text.find_first_not_of("\x1A\r\n", mark) == std::string_view::npos)
        return text.substr(0, mark);
    int line = 1;
    for (std::size_t i = 0; i < mark; ++i)
        if (text[i] == '\r' || (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')))
            ++line;
    throw ListFileError("В строке №" + std::to_string(line) +
                        " файла стоит знак конца файла (Ctrl+Z), а после него есть данные.");
}

// Calls `line` for every line of the text (without its terminator): lines end at CR LF, LF or a lone CR,
// and a final terminator adds no line.
template <typename OnLine> void ForEachLine(std::string_view text, OnLine&& line) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            line(text.substr(start));
            return;
        }
        line(text.substr(start, end - start));
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
}

int FieldCountOf(std::string_view line) {
    if (line.empty())
        return 1; // an empty line is one empty field
    int count = 0;
    for (const char c : line)
        count += c == ';';
    return line.back() == ';' ? count : count + 1;
}

// Checks every line against the limits; gives the widest line's field count (0 without lines). Works on
// the file's bytes or on text alike: ";" and the line ends are the same in both encodings.
int CheckedFieldCount(std::string_view text) {
    int widest = 0;
    int number = 0;
    ForEachLine(text, [&](std::string_view line) {
        ++number;
        if (line.size() > kMaxListLineBytes)
            throw ListFileError("Строка №" + std::to_string(number) + " файла длиннее 64 КБ.");
        const int fields = FieldCountOf(line);
        if (fields > kMaxListFields)
            throw ListFileError("В строке №" + std::to_string(number) + " файла больше 255 полей.");
        widest = std::max(widest, fields);
    });
    return widest;
}

// The fields of one line, without the empty one after a final ";".
template <typename OnField> void ForEachField(std::string_view line, OnField&& field) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find(';', start);
        if (end == std::string_view::npos) {
            if (start < line.size() || start == 0)
                field(line.substr(start));
            return;
        }
        field(line.substr(start, end - start));
        start = end + 1;
        if (start == line.size())
            return;
    }
}

std::string_view WithoutBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

} // namespace

void WriteListFile(const NumberGrid& grid, std::ostream& out) {
    if (grid.IsBlank())
        return;
    std::string text;
    for (int row = 1; row <= grid.DataRowCount(); ++row) {
        if (row > 1)
            text += "\r\n";
        for (int col = NumberGrid::kNumberColumn; col < grid.ColCount(); ++col) {
            text += grid.Cell(col, row);
            text += ';';
        }
    }
    out << Utf8ToWindows1251(text);
}

bool ExportListFile(const NumberGrid& grid, const std::filesystem::path& file) {
    if (grid.IsBlank())
        return false;
    std::ostringstream content;
    WriteListFile(grid, content);

    WriteFileAtomically(file, content.view());
    return true;
}

ListFileContent ParseListFile(std::string_view text) {
    text = WithoutEndOfFileMark(text);
    ListFileContent content;
    content.fieldCount = CheckedFieldCount(text);
    const auto width = static_cast<std::size_t>(content.fieldCount);
    ForEachLine(text, [&](std::string_view line) {
        std::vector<std::string> fields;
        fields.reserve(width);
        ForEachField(line, [&](std::string_view field) { fields.emplace_back(field); });
        fields.resize(width);
        content.rows.push_back(std::move(fields));
    });
    return content;
}

void ImportListFile(const std::filesystem::path& file, ListEditor& editor) {
    std::string bytes = ReadListFileBytes(file);
    bytes.resize(WithoutEndOfFileMark(bytes).size());
    // The limits are checked on the bytes, before the text is decoded or anything is built.
    const int fieldCount = CheckedFieldCount(bytes);
    const std::string text = DecodeExchangeText(bytes);
    std::string().swap(bytes);

    // The rows go to a grid of their own and keep only the fields their line has, so that one wide line
    // does not multiply the memory of many short ones; the editor's grid is replaced only at the end.
    int rows = 0;
    ForEachLine(text, [&](std::string_view) { ++rows; });
    NumberGrid grid;
    grid.SetSize(fieldCount + 1, rows + 1);
    bool anyNumber = false;
    int row = 0;
    ForEachLine(text, [&](std::string_view line) {
        ++row;
        std::vector<std::string> cells;
        ForEachField(line, [&](std::string_view field) {
            if (cells.empty()) {
                field = WithoutBlanks(field);
                anyNumber = anyNumber || !field.empty();
            }
            cells.emplace_back(field);
        });
        while (!cells.empty() && cells.back().empty())
            cells.pop_back();
        grid.SetRow(row, std::move(cells));
    });
    if (!anyNumber)
        throw ListFileError("Файл " + Quoted(file) + " не содержит номеров.");
    editor.grid = std::move(grid);
    editor.SetGridEditing();
}

} // namespace vexlor
