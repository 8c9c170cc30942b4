#include "journals/CsvWriter.h"

#include "base/Windows1251.h"

namespace vexlor {
namespace {

bool NeedsQuotes(std::string_view value) {
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == ';' || c == ' ' || (byte >= 1 && byte <= 31))
            return true;
    }
    return false;
}

// A phone number as the journals keep it: "+" and digits only. A spreadsheet reads it as text already.
bool IsPlusNumber(std::string_view value) {
    if (value.size() < 2 || value.front() != '+')
        return false;
    for (const char c : value.substr(1))
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Received texts and senders come from strangers: a field a spreadsheet would take for a formula is
// marked as text instead.
bool LooksLikeFormula(std::string_view value) {
    if (value.empty() || IsPlusNumber(value))
        return false;
    switch (value.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        return true;
    default:
        return false;
    }
}

// Appends one field (already in the file's encoding) as the exports write it.
void AppendField(std::string_view value, std::string& out) {
    const bool formula = LooksLikeFormula(value);
    if (!formula && !NeedsQuotes(value)) {
        out += value;
        return;
    }
    out += '"';
    if (formula)
        out += '\'';
    for (const char c : value) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

// "+" and digits, or digits only.
bool IsTextNumber(std::string_view value) {
    if (value.starts_with('+'))
        value.remove_prefix(1);
    if (value.empty())
        return false;
    for (const char c : value)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The formula ="<digits>" as a quoted field: the quotes of the formula doubled.
void AppendTextNumber(std::string_view value, std::string& out) {
    out += "\"=\"\"";
    out += value;
    out += "\"\"\"";
}

constexpr std::size_t kFlushSize = 1 << 16;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

} // namespace

std::string CsvField(const std::string& value) {
    std::string field;
    AppendField(value, field);
    return field;
}

std::string CsvTextNumberField(const std::string& value) {
    std::string field;
    if (IsTextNumber(value))
        AppendTextNumber(value, field);
    else
        AppendField(value, field);
    return field;
}

std::string ReplacedCharactersMessage(std::size_t count) {
    return "В кодировке Windows-1251 нет некоторых символов, они записаны в файл знаком \"?\". "
           "Заменено символов: " +
           std::to_string(count);
}

CsvWriter::CsvWriter(std::ostream& out, CsvEncoding encoding) : m_out(out), m_encoding(encoding) {
    if (m_encoding == CsvEncoding::Utf8)
        m_buffer += kByteOrderMark;
}

void CsvWriter::AppendEncoded(std::string_view utf8, std::string& out) {
    if (m_encoding == CsvEncoding::Utf8)
        out += utf8;
    else
        m_replaced += AppendWindows1251(utf8, out);
}

void CsvWriter::WriteRawLine(const std::string& line) {
    AppendEncoded(line, m_buffer);
    m_buffer += "\r\n";
    Flush(false);
}

void CsvWriter::WriteFields(const std::vector<std::string>& fields) {
    for (const std::string& field : fields)
        WriteField(field);
    EndLine();
}

void CsvWriter::StartField() {
    if (m_lineStarted)
        m_buffer += ';';
    m_lineStarted = true;
}

void CsvWriter::WriteField(std::string_view value) {
    StartField();
    if (m_encoding == CsvEncoding::Utf8) {
        AppendField(value, m_buffer);
        return;
    }
    m_field.clear();
    AppendEncoded(value, m_field);
    AppendField(m_field, m_buffer);
}

void CsvWriter::WriteTextNumber(std::string_view value) {
    if (!IsTextNumber(value)) {
        WriteField(value);
        return;
    }
    StartField();
    AppendTextNumber(value, m_buffer);
}

void CsvWriter::EndLine() {
    m_buffer += "\r\n";
    m_lineStarted = false;
    Flush(false);
}

void CsvWriter::Flush(bool force) {
    if (!force && m_buffer.size() < kFlushSize)
        return;
    m_out.write(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
    m_buffer.clear();
}

} // namespace vexlor
