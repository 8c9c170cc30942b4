/*
 * Builds the per-list totals for display and carries out renaming and deleting of stored lists.
 * The two changing operations follow one path: open a transaction, refuse through the operator if
 * the list is in use, do the remaining checks, write, then commit. Their false returns all come
 * before the first write, so a refusal leaves the stored lists as they were.
 */
#include "lists/ListManagement.h"

#include "lists/ListStorage.h"
#include "lists/ListText.h"
#include "store/TextCase.h"
#include "store/Transaction.h"

#include <unordered_map>

namespace vexlor {
namespace {

// The query must yield columns named listid and cnt, one row per list; a repeated listid would
// overwrite the earlier count.
std::unordered_map<std::int64_t, std::int64_t> CountsByList(Database& db, const char* sql) {
    std::unordered_map<std::int64_t, std::int64_t> counts;
    auto select = db.Prepare(sql);
    while (select.Step())
        counts[select.Int("listid")] = select.Int("cnt");
    return counts;
}

// Grouping gives no row for a list without matching numbers, so a missing key means zero.
std::int64_t CountOf(const std::unordered_map<std::int64_t, std::int64_t>& counts, std::int64_t id) {
    const auto found = counts.find(id);
    return found == counts.end() ? 0 : found->second;
}

} // namespace

// Two grouped queries are joined in memory instead of counting per list. A list with 5 numbers,
// none processed, is in totals but not in processed, and shows 5 and 0.
std::vector<ListSummary> RefreshLists(Database& db) {
    const auto totals = CountsByList(db, "select listid, count(id) as cnt from numberlist group by listid");
    const auto processed = CountsByList(
        db, "select listid, count(id) as cnt from numberlist where processed=true group by listid");
    std::vector<ListSummary> lists;
    auto select = db.Prepare("select id, name from list order by id");
    while (select.Step()) {
        const std::int64_t id = select.Int("id");
        lists.push_back(ListSummary{id, select.Text("name"), CountOf(totals, id), CountOf(processed, id)});
    }
    return lists;
}

bool RenameList(Database& db, const std::string& oldName, const std::string& answer, Operator& op) {
    Transaction transaction(db);
    if (ListActiveByName(db, oldName)) {
        ShowLockMessage(op, oldName);
        return false;
    }
    const std::string newName = TrimBlanks(answer);
    if (const std::string refusal = ListNameRefusal(newName); !refusal.empty()) {
        op.ShowMessage(refusal, kCaptionError, MessageIcon::Error);
        return false;
    }
    if (newName == oldName)
        return false;
    // A change of letter case only is a rename of the list itself, not a clash with another list.
    if (!SameTextIgnoringCase(newName, oldName)) {
        // Runs only when the names differ beyond case; otherwise "clients" to "Clients" would
        // count the list itself and be refused.
        auto count = db.Prepare("select count(id) as cnt from list where upper(name)=upper(:prmStr)");
        count.BindText("prmStr", newName);
        if (count.Step() && count.Int("cnt") != 0) {
            op.ShowMessage("Такое имя уже существует.", kCaptionError, MessageIcon::Error);
            return false;
        }
    }
    db.Prepare("update list set name=:prmStr where upper(name)=upper(:prmStr2)")
        .BindText("prmStr", newName)
        .BindText("prmStr2", oldName)
        .Execute();
    transaction.Commit();
    return true;
}

bool DeleteList(Database& db, const std::string& name, const std::string& currentName, bool& deletedCurrent,
                Operator& op) {
    Transaction transaction(db);
    if (ListActiveByName(db, name)) {
        ShowLockMessage(op, name);
        return false;
    }
    // The flag is only ever raised here, so the caller must set it to false beforehand.
    if (SameTextIgnoringCase(name, currentName))
        deletedCurrent = true;
    auto select = db.Prepare("select id from list where upper(name)=upper(:prmStr)");
    select.BindText("prmStr", name);
    if (select.Step()) {
        const std::int64_t id = select.Int("id");
        // The numbers and values go first, while the list row still exists; the outer transaction
        // spans both steps.
        DeleteListRows(db, id);
        db.Prepare("delete from list where id=:prmInt").BindInt("prmInt", id).Execute();
    }
    transaction.Commit();
    return true;
}

} // namespace vexlor
