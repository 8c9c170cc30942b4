#pragma once

#include "store/Database.h"

#include <string>

namespace vexlor {

// Makes the statements run while it lives one unit: they take effect together at Commit() or not at all
// (rolled back when the guard is destroyed uncommitted, e.g. by an exception).
//
// An outermost transaction takes the write lock at once (BEGIN IMMEDIATE), so a read-then-write sequence
// never has to give up halfway because another process wrote in between; it waits for the lock within the
// busy time-out. Inside another transaction the guard is a savepoint, so operations that run in a
// transaction of their own can also be part of a larger one.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void Commit();

private:
    Database& m_db;
    std::string m_savepoint; // empty for an outermost transaction
    bool m_open = true;
};

} // namespace vexlor
