#pragma once

#include "base/Settings.h"

#include <cstddef>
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

// A number kept as text: "+" and digits, or digits only (phone numbers, IMEIs), which a spreadsheet would
// otherwise turn into a number (3.5E+14, no "+", no leading zeros). Written as the formula ="<value>",
// in quotes as RFC 4180 wants them for a field that holds quotes: LibreOffice Calc and Excel both evaluate
// it to the text itself. Any other value is written as CsvField writes it.
std::string CsvTextNumberField(const std::string& value);

// What the exports say after a Windows-1251 file in which `count` characters became "?".
std::string ReplacedCharactersMessage(std::size_t count);

// Writes ";"-separated lines ended by CR LF to a stream: UTF-8 after a byte-order mark (so that
// spreadsheets take the file for UTF-8), or Windows-1251, in which a character the code page lacks
// becomes "?" and is counted.
class CsvWriter {
public:
    CsvWriter(std::ostream& out, CsvEncoding encoding);
    ~CsvWriter() { Finish(); }
    CsvWriter(const CsvWriter&) = delete;
    CsvWriter& operator=(const CsvWriter&) = delete;

    // A line written as it stands (the header lines).
    void WriteRawLine(const std::string& line);
    // A line of fields, each quoted as needed.
    void WriteFields(const std::vector<std::string>& fields);
    // The same line field by field, for exports that read the fields straight from a query.
    void WriteField(std::string_view value);
    // A field of a phone number or an IMEI (see CsvTextNumberField).
    void WriteTextNumber(std::string_view value);
    void EndLine();
    // Passes the buffered lines to the stream; the caller then checks the stream.
    void Finish() { Flush(true); }

    // Characters written as "?" so far, since Windows-1251 has none for them.
    std::size_t ReplacedCharacters() const { return m_replaced; }

private:
    void Flush(bool force);
    // Appends a text in the file's encoding.
    void AppendEncoded(std::string_view utf8, std::string& out);
    void StartField();

    std::ostream& m_out;
    CsvEncoding m_encoding;
    std::size_t m_replaced = 0;
    std::string m_field; // reused for every field, so a big export does not allocate per field
    std::string m_buffer;
    bool m_lineStarted = false;
};

} // namespace vexlor
