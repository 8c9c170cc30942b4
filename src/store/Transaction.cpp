/*
 * Turns a guard's lifetime into SQL: the constructor opens a transaction or, inside one, a
 * savepoint with a fresh name, and the destructor undoes whatever Commit() did not finish.
 */
#include "store/Transaction.h"

#include <atomic>

namespace vexlor {
namespace {

std::string NewSavepointName() {
    static std::atomic<unsigned> counter{0};
    return "vexlor_sp" + std::to_string(++counter);
}

} // namespace

Transaction::Transaction(Database& db) : m_db(db) {
    if (db.InTransaction()) {
        m_savepoint = NewSavepointName();
        db.Execute("SAVEPOINT " + m_savepoint);
    } else {
        db.BeginWriting();
    }
}

Transaction::~Transaction() {
    if (!m_open)
        return;
    try {
        if (m_savepoint.empty()) {
            m_db.Execute("ROLLBACK");
        } else {
            // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE must
            // follow.
            m_db.Execute("ROLLBACK TO " + m_savepoint);
            m_db.Execute("RELEASE " + m_savepoint);
        }
    } catch (...) { // a failed commit may already have ended the transaction; nothing more to undo
    }
}

void Transaction::Commit() {
    // If this throws, m_open stays true and the destructor rolls back.
    m_db.Execute(m_savepoint.empty() ? "COMMIT" : "RELEASE " + m_savepoint);
    m_open = false;
}

} // namespace vexlor
