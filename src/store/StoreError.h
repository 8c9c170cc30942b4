#pragma once

#include <stdexcept>
#include <string>

namespace vexlor {

// A failed database operation. The text is SQLite's own message, with the statement when there is one:
// it is for the traffic log and the exception log. What the user is shown is StoreErrorText().
class StoreError : public std::runtime_error {
public:
    // `code` is SQLite's (extended) result code; SQLITE_ERROR when the store's own check failed.
    explicit StoreError(const std::string& message, int code = kGenericCode)
        : std::runtime_error(message), m_code(code) {}

    int Code() const { return m_code; }
    // The primary result code (SQLITE_FULL, SQLITE_BUSY ...), without the extended part.
    int PrimaryCode() const { return m_code & 0xFF; }

private:
    static constexpr int kGenericCode = 1;
    int m_code;
};

// Why the operation failed, in the user's words: "на диске нет места", "база данных занята другой
// программой" ... (lower case, no full stop), judged by the result code alone.
std::string StoreErrorReason(const StoreError& error);

// The one line shown to the user: "Ошибка базы данных: " + the reason + ".".
std::string StoreErrorText(const StoreError& error);

} // namespace vexlor
