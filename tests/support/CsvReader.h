#pragma once

// Reads the journals' CSV files back the way a spreadsheet does, so that a test compares what the
// operator will see with what the journal holds.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vexlor::test {

// The records of a CSV text as RFC 4180 defines them, with `separator` between fields: a field in
// double quotes may hold separators, line breaks and quotes (doubled); a record ends with CR LF. Anything
// else (a quote inside an unquoted field, text after a closing quote, a quote left open, a bare CR or LF
// outside quotes) is an error, so that a writer that breaks the rules fails the test.
inline std::vector<std::vector<std::string>> ReadCsv(std::string_view text, char separator = ';') {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    std::size_t pos = 0;
    const auto fail = [&pos](const char* what) {
        throw std::runtime_error(std::string(what) + " at byte " + std::to_string(pos));
    };
    while (pos < text.size()) {
        field.clear();
        if (text[pos] == '"') {
            ++pos;
            for (;;) {
                if (pos >= text.size())
                    fail("a quoted field is not closed");
                if (text[pos] == '"') {
                    if (pos + 1 < text.size() && text[pos + 1] == '"') {
                        field += '"';
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                field += text[pos++];
            }
        } else {
            while (pos < text.size() && text[pos] != separator && text[pos] != '\r' && text[pos] != '\n') {
                if (text[pos] == '"')
                    fail("a quote inside an unquoted field");
                field += text[pos++];
            }
        }
        record.push_back(field);
        if (pos < text.size() && text[pos] == separator) {
            ++pos;
            if (pos == text.size())
                fail("the text ends after a separator");
            continue;
        }
        if (text.substr(pos, 2) != "\r\n")
            fail("a record does not end with CR LF");
        pos += 2;
        records.push_back(std::move(record));
        record.clear();
    }
    if (!record.empty())
        fail("the last record has no line end");
    return records;
}

// What LibreOffice Calc and Excel show for a field: the text of a formula ="..." (its inner quotes
// doubled), any other field as it is.
inline std::string SpreadsheetText(const std::string& field) {
    if (field.size() < 3 || !field.starts_with("=\"") || !field.ends_with('"'))
        return field;
    std::string shown;
    for (std::size_t i = 2; i + 1 < field.size(); ++i) {
        if (field[i] == '"') {
            if (field[i + 1] != '"')
                throw std::runtime_error("not a text formula: " + field);
            ++i;
        }
        shown += field[i];
    }
    return shown;
}

} // namespace vexlor::test
