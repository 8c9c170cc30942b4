#include "lists/ListFile.h"

#include "base/AtomicFile.h"
#include "base/Windows1251.h"

#include <cerrno>
#include <fcntl.h>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace vexlor {
namespace {

[[noreturn]] void ThrowErrno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

std::string ReadWholeFile(const std::filesystem::path& file) {
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        ThrowErrno("open " + file.string());
    std::string data;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            close(fd);
            throw std::system_error(error, std::generic_category(), "read " + file.string());
        }
        if (got == 0)
            break;
        data.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return data;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (lines.empty())
        lines.emplace_back(); // an empty file reads as one empty line
    return lines;
}

std::string WithoutCarriageReturns(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (const char c : line)
        if (c != '\r')
            out.push_back(c);
    return out;
}

int FieldCountOf(const std::string& firstLine) {
    if (firstLine.empty())
        return 0;
    int count = 0;
    for (const char c : firstLine)
        count += c == ';';
    return firstLine.back() == ';' ? count : count + 1;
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
    if (const std::size_t end = text.find('\x1A'); end != std::string_view::npos)
        text = text.substr(0, end);
    const std::vector<std::string_view> lines = SplitLines(text);

    ListFileContent content;
    content.fieldCount = FieldCountOf(WithoutCarriageReturns(lines.front()));
    if (content.fieldCount == 0)
        return content;
    const auto width = static_cast<std::size_t>(content.fieldCount);
    content.rows.reserve(lines.size());
    for (const std::string_view raw : lines) {
        std::vector<std::string> fields;
        fields.reserve(width);
        std::string field;
        for (const char c : raw) {
            if (c == '\r')
                continue;
            if (c != ';') {
                field.push_back(c);
                continue;
            }
            if (fields.size() < width)
                fields.push_back(std::move(field));
            field.clear();
        }
        if (!field.empty() && fields.size() < width)
            fields.push_back(std::move(field));
        fields.resize(width);
        content.rows.push_back(std::move(fields));
    }
    return content;
}

void ImportListFile(const std::filesystem::path& file, ListEditor& editor) {
    std::string bytes = ReadWholeFile(file);
    // Cut before the encoding is judged: what follows the end-of-file mark does not count.
    if (const std::size_t end = bytes.find('\x1A'); end != std::string::npos)
        bytes.resize(end);
    const ListFileContent content = ParseListFile(DecodeExchangeText(bytes));
    if (content.fieldCount == 0) {
        editor.ClearList();
        return;
    }
    NumberGrid& grid = editor.grid;
    grid.Reset();
    grid.SetSize(content.fieldCount + 1, static_cast<int>(content.rows.size()) + 1);
    int row = 1;
    for (const auto& fields : content.rows) {
        int col = NumberGrid::kNumberColumn;
        for (const std::string& field : fields)
            grid.SetCell(col++, row, field);
        ++row;
    }
    editor.SetGridEditing();
}

} // namespace vexlor
