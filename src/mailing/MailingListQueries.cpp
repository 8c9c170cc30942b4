/*
 * Runs the mailing_sql statements that track a mailing: the list's active flag, its counts, and
 * the state and sending mark of single numbers. Apart from ClaimListActive, the functions open no
 * transaction themselves, so a caller that needs several of them to succeed together must supply
 * one. Parameters are bound by name, and those names must match the SQL.
 */
#include "mailing/MailingListQueries.h"

#include "journals/SendJournal.h"
#include "lists/ListStorage.h"
#include "store/Transaction.h"

namespace vexlor {

using namespace mailing_sql;

void SetListActive(Database& db, std::int64_t listId, bool active) {
    db.Prepare(kSetActive, {Binding::Bool("prmBool", active), Binding::Int("prmInt", listId)}).Execute();
}

bool ClaimListActive(Database& db, std::int64_t listId) {
    // The test and the set belong in one transaction; apart, two copies could both find the list
    // free and both claim it. A list that is already active returns before Commit, with nothing
    // written.
    Transaction transaction(db);
    if (ListActiveByID(db, listId))
        return false;
    SetListActive(db, listId, true);
    transaction.Commit();
    return true;
}

int CountNumbers(Database& db, std::int64_t listId) {
    Statement query = db.Prepare(kCountNumbers, {Binding::Int("prmInt", listId)});
    return query.Step() ? static_cast<int>(query.Int("cnt")) : 0;
}

ListCounts CountByState(Database& db, std::int64_t listId) {
    Statement query = db.Prepare(kCountByState, {Binding::Int("prmInt", listId)});
    ListCounts counts;
    int row = 0;
    // Rows are told apart by position alone: the query must give processed, unprocessed and total
    // in that order. A missing row leaves its field at the initial value.
    int* const fields[] = {&counts.processed, &counts.unprocessed, &counts.total};
    while (query.Step() && row < 3)
        *fields[row++] = static_cast<int>(query.Int("cnt"));
    if (counts.processed == 0) // a fresh list has no journal to look at
        return counts;
    Statement doubts = db.Prepare(
        kCountInDoubt, {Binding::Int("prmInt", listId), Binding::Int("prmInt2", kUnknownResultMR)});
    if (doubts.Step())
        counts.inDoubt = static_cast<int>(doubts.Int("cnt"));
    return counts;
}

void ResetProcessed(Database& db, std::int64_t listId) {
    db.Prepare(kResetProcessed, {Binding::Int("prmInt", listId)}).Execute();
}

// All rows are read out before returning, so the caller can change numbers while walking the
// result without an open query.
std::vector<PendingNumber> ReadUnprocessed(Database& db, std::int64_t listId) {
    Statement query = db.Prepare(kUnprocessed, {Binding::Int("prmInt", listId)});
    std::vector<PendingNumber> numbers;
    while (query.Step())
        numbers.push_back({query.Int("ID"), query.Text("Number")});
    return numbers;
}

// Takes the ID of a number, unlike ResetProcessed, which takes that of a list. Both are
// std::int64_t, so the compiler will not catch a mix-up.
void MarkProcessed(Database& db, std::int64_t numberId) {
    db.Prepare(kMarkProcessed, {Binding::Int("prmInt", numberId)}).Execute();
}

// An empty imei leaves the mark ending in a space.
std::string SendingMarkText(TDateTime startTime, const std::string& imei) {
    return FormatStartTime(startTime) + " " + imei;
}

void SetSendingMark(Database& db, std::int64_t numberId, const std::string& mark) {
    db.Prepare(kSetSendingMark, {Binding::Text("prmStr", mark), Binding::Int("prmInt", numberId)}).Execute();
}

void FinishNumber(Database& db, std::int64_t numberId) {
    db.Prepare(kFinishNumber, {Binding::Int("prmInt", numberId)}).Execute();
}

void ClearSendingMark(Database& db, std::int64_t numberId) {
    db.Prepare(kClearSendingMark, {Binding::Int("prmInt", numberId)}).Execute();
}

// The mark comes back as stored text; nothing here splits it into time and imei again.
std::vector<MarkedNumber> ReadMarkedNumbers(Database& db, std::int64_t listId) {
    Statement query = db.Prepare(kMarkedNumbers, {Binding::Int("prmInt", listId)});
    std::vector<MarkedNumber> numbers;
    while (query.Step())
        numbers.push_back({query.Int("ID"), query.Text("Number"), query.Text("SendingMark")});
    return numbers;
}

} // namespace vexlor
