#include "lists/ListFile.h"

#include "base/AtomicFile.h"
#include "base/Utf8.h"
#include "base/Windows1251.h"
#include "lists/NumberRule.h"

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

// Counts the lines of the text before `end`: a line ends at CR LF, LF or a lone CR.
int LineBreaksBefore(std::string_view text, std::size_t end) {
    int breaks = 0;
    for (std::size_t i = 0; i < end; ++i)
        if (text[i] == '\r' || (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')))
            ++breaks;
    return breaks;
}

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr int kSeparatorSampleLines = 10;

// The field separator of a file, from its first lines: ";" (the program's own) when any of them holds
// one outside quotes, else a tab, else ",", as spreadsheets write them; ";" when none of them occurs.
char DetectSeparator(std::string_view text) {
    bool semicolon = false, tab = false, comma = false;
    bool quoted = false;
    bool fieldStart = true;
    bool justClosed = false; // a quote right after the closing one is a doubled quote inside the field
    int lines = 0;
    for (std::size_t i = 0; i < text.size() && lines < kSeparatorSampleLines; ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
                justClosed = true;
            }
            continue;
        }
        if (c == '"' && (fieldStart || justClosed)) {
            quoted = true;
            justClosed = false;
            continue;
        }
        justClosed = false;
        semicolon = semicolon || c == ';';
        tab = tab || c == '\t';
        comma = comma || c == ',';
        if (c == '\n' || (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            ++lines;
        fieldStart = c == ';' || c == '\t' || c == ',' || IsLineEnd(c);
    }
    return semicolon || (!tab && !comma) ? ';' : tab ? '\t' : ',';
}

// Reads the records of a list file: a record is a line (ended by CR LF, LF or a lone CR; a final line
// break adds none) split at the separator. A field that starts with a quote and has a closing quote
// later in the file is quoted as spreadsheets quote (RFC 4180): it may hold the separator, line breaks
// and doubled quotes; what follows the closing quote up to the separator is kept as written. A quote
// anywhere else, and an opening quote that nothing closes, is an ordinary character. The fields of a
// record are the separators it holds plus one, without the empty one after a final separator; an empty
// line is one empty field. Works on the file's bytes or on text alike: the separators, the quote and the
// line ends are the same bytes in Windows-1251 and UTF-8.
class RecordReader {
public:
    RecordReader(std::string_view text, char separator)
        : m_text(text), m_separator(separator), m_lastQuote(text.rfind('"')) {}

    // The next record's fields (raw, for `decode` to turn into text), or false at the end. `line` is the
    // number of the line the record starts on.
    template <typename Decode> bool Next(std::vector<std::string>& fields, int& line, Decode&& decode) {
        fields.clear();
        if (m_pos >= m_text.size())
            return false;
        line = m_line;
        const std::size_t start = m_pos;
        for (;;) {
            std::string field = ReadField(start);
            if (fields.size() == static_cast<std::size_t>(kMaxListFields))
                throw ListFileError("В строке №" + std::to_string(line) + " файла больше 255 полей.");
            fields.push_back(decode(std::move(field)));
            if (m_pos < m_text.size() && m_text[m_pos] == m_separator) {
                ++m_pos;
                if (m_pos == m_text.size() || IsLineEnd(m_text[m_pos]))
                    break; // no field after a final separator
                continue;
            }
            break;
        }
        if (m_pos - start > kMaxListLineBytes)
            throw ListFileError("Строка №" + std::to_string(line) + " файла длиннее 64 КБ.");
        SkipLineEnd();
        return true;
    }

private:
    std::string ReadField(std::size_t recordStart) {
        std::string field;
        if (m_pos < m_text.size() && m_text[m_pos] == '"' && m_lastQuote != std::string_view::npos &&
            m_lastQuote > m_pos)
            ReadQuoted(field, recordStart);
        const std::size_t end = FieldEnd(m_pos);
        field.append(m_text.substr(m_pos, end - m_pos));
        m_pos = end;
        return field;
    }

    // From the opening quote to just after the closing one.
    void ReadQuoted(std::string& field, std::size_t recordStart) {
        const int line = m_line;
        std::size_t pos = m_pos + 1;
        for (;;) {
            const std::size_t quote = m_text.find('"', pos);
            if (quote == std::string_view::npos || quote - recordStart > kMaxListLineBytes)
                throw ListFileError("В строке №" + std::to_string(line) + " файла не закрыта кавычка.");
            field.append(m_text.substr(pos, quote - pos));
            m_line += LineBreaksBefore(m_text.substr(pos), quote - pos);
            if (quote + 1 < m_text.size() && m_text[quote + 1] == '"') {
                field.push_back('"');
                pos = quote + 2;
                continue;
            }
            m_pos = quote + 1;
            return;
        }
    }

    std::size_t FieldEnd(std::size_t from) const {
        for (std::size_t i = from; i < m_text.size(); ++i) {
            const char c = m_text[i];
            if (c == m_separator || IsLineEnd(c))
                return i;
        }
        return m_text.size();
    }

    void SkipLineEnd() {
        if (m_pos >= m_text.size())
            return;
        if (m_text[m_pos] == '\r' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\n')
            ++m_pos;
        ++m_pos;
        ++m_line;
    }

    std::string_view m_text;
    char m_separator;
    std::size_t m_lastQuote;
    std::size_t m_pos = 0;
    int m_line = 1;
};

std::string_view WithoutByteOrderMark(std::string_view text) {
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    return text;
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
    text = WithoutByteOrderMark(WithoutEndOfFileMark(text));
    ListFileContent content;
    RecordReader reader(text, DetectSeparator(text));
    std::vector<std::string> fields;
    int line = 0;
    while (reader.Next(fields, line, [](std::string field) { return field; })) {
        content.fieldCount = std::max(content.fieldCount, static_cast<int>(fields.size()));
        content.rows.push_back(fields);
    }
    for (auto& row : content.rows)
        row.resize(static_cast<std::size_t>(content.fieldCount));
    return content;
}

ListImportResult ImportListFile(const std::filesystem::path& file, ListEditor& editor) {
    std::string bytes = ReadListFileBytes(file);
    bytes.resize(WithoutEndOfFileMark(bytes).size());
    // The file is read as its bytes, and only the fields are decoded, so that a large file is never held
    // twice; the separators, quotes and line ends are the same bytes in both encodings.
    const std::string_view text = WithoutByteOrderMark(bytes);
    const bool utf8 = text.size() < bytes.size() || IsValidUtf8(text);
    const auto decode = [utf8](std::string field) {
        // Most fields (numbers, sums, dates) are ASCII, the same in both encodings.
        if (utf8 || std::all_of(field.begin(), field.end(), [](char c) { return (c & 0x80) == 0; }))
            return field;
        return Windows1251ToUtf8(field);
    };

    // Each row keeps only the fields its line has, so that one wide line does not multiply the memory of
    // many short ones; the editor's grid is replaced only at the end.
    ListImportResult result;
    std::vector<std::vector<std::string>> rows;
    int fieldCount = 0;
    bool anyNumber = false;
    RecordReader reader(text, DetectSeparator(text));
    std::vector<std::string> fields;
    int line = 0;
    while (reader.Next(fields, line, decode)) {
        std::string_view number = WithoutBlanks(fields.front());
        std::optional<std::string> normal = NormalisedListNumber(number, editor.numberOptions);
        if (rows.empty() && !result.headerSkipped && !number.empty() && !normal) {
            // A spreadsheet's column titles: the first line holds no number.
            result.headerSkipped = true;
            result.messages.push_back(kHeaderSkippedText);
            continue;
        }
        anyNumber = anyNumber || !number.empty();
        fields.front() = normal ? std::move(*normal) : std::string(number);
        fieldCount = std::max(fieldCount, static_cast<int>(fields.size()));
        while (!fields.empty() && fields.back().empty())
            fields.pop_back();
        rows.push_back(std::move(fields));
        fields = {};
    }
    std::string().swap(bytes);
    if (!anyNumber)
        throw ListFileError("Файл " + Quoted(file) + " не содержит номеров.");

    NumberGrid grid;
    grid.SetSize(fieldCount + 1, static_cast<int>(rows.size()) + 1);
    for (std::size_t row = 0; row < rows.size(); ++row)
        grid.SetRow(static_cast<int>(row) + 1, std::move(rows[row]));
    editor.grid = std::move(grid);
    editor.SetGridEditing();
    return result;
}

} // namespace vexlor
