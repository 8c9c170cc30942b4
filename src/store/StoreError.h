#pragma once

#include <stdexcept>

namespace vexlor {

// A failed database operation; the text is SQLite's own message, with the statement when there is one.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace vexlor
