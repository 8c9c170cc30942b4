#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vexlor {

// A field as the journal exports write it: in double quotes, inner quotes doubled, when it holds a
// double quote, a semicolon, a space or a byte from 1 to 31; otherwise unchanged. A field that begins
// with "=", "+", "-", "@", a tab or a carriage return, which a spreadsheet would run as a formula, gets
// an apostrophe in front and the quotes, so that it is shown as text; a "+" followed by digits only (a
// phone number) is left as it is.
std::string CsvField(const std::string& value);

// Writes ";"-separated lines ended by CR LF, in Windows-1251, to a stream.
class CsvWriter {
public:
    explicit CsvWriter(std::ostream& out) : m_out(out) {}
    ~CsvWriter() { Finish(); }
    CsvWriter(const CsvWriter&) = delete;
    CsvWriter& operator=(const CsvWriter&) = delete;

    // A line written as it stands (the header lines).
    void WriteRawLine(const std::string& line);
    // A line of fields, each quoted as needed.
    void WriteFields(const std::vector<std::string>& fields);
    // The same line field by field, for exports that read the fields straight from a query.
    void WriteField(std::string_view value);
    void EndLine();
    // Passes the buffered lines to the stream; the caller then checks the stream.
    void Finish() { Flush(true); }

private:
    void Flush(bool force);

    std::ostream& m_out;
    std::string m_field; // reused for every field, so a big export does not allocate per field
    std::string m_buffer;
    bool m_lineStarted = false;
};

} // namespace vexlor
