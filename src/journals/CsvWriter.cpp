#include "journals/CsvWriter.h"

#include "base/Windows1251.h"

namespace vexlor {
namespace {

bool NeedsQuotes(const std::string& value) {
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == ';' || c == ' ' || (byte >= 1 && byte <= 31))
            return true;
    }
    return false;
}

constexpr std::size_t kFlushSize = 1 << 16;

} // namespace

std::string CsvField(const std::string& value) {
    if (!NeedsQuotes(value))
        return value;
    std::string quoted = "\"";
    for (const char c : value) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

void CsvWriter::WriteRawLine(const std::string& line) {
    AppendWindows1251(line, m_buffer);
    m_buffer += "\r\n";
    Flush(false);
}

void CsvWriter::WriteFields(const std::vector<std::string>& fields) {
    for (const std::string& field : fields)
        WriteField(field);
    EndLine();
}

void CsvWriter::WriteField(std::string_view value) {
    if (m_lineStarted)
        m_buffer += ';';
    m_lineStarted = true;
    m_field.clear();
    AppendWindows1251(value, m_field);
    if (!NeedsQuotes(m_field)) {
        m_buffer += m_field;
        return;
    }
    m_buffer += '"';
    for (const char c : m_field) {
        if (c == '"')
            m_buffer += '"';
        m_buffer += c;
    }
    m_buffer += '"';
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
