#include "mailing/ResendFailed.h"

#include "journals/SendJournal.h"
#include "pdu/PhoneNumber.h"
#include "store/Transaction.h"

#include <map>
#include <vector>

namespace vexlor {

std::set<std::string> FailedNumbersOfMailing(Database& db, std::int64_t listId,
                                             const std::string& startTime) {
    Statement query = db.Prepare("select Number, MR, SendResultOK, StatusSC from numberlog\n"
                                 "where ListID=:prmInt and StartTime=:prmStr order by ID",
                                 {Binding::Int("prmInt", listId), Binding::Text("prmStr", startTime)});
    // Per number: whether its last send was refused, and whether a report said "not delivered".
    struct State {
        bool lastRefused = false;
        bool notDelivered = false;
    };
    std::map<std::string, State> numbers;
    while (query.Step()) {
        State& state = numbers[query.Text("Number")];
        state.lastRefused = !query.Bool("SendResultOK") && query.Int("MR") == kFailedSendMR;
        if (!query.IsNull("StatusSC")) {
            const std::int64_t status = query.Int("StatusSC");
            state.notDelivered = state.notDelivered || (status >= 64 && status <= 127);
        }
    }
    std::set<std::string> failed;
    for (const auto& [number, state] : numbers)
        if (state.lastRefused || state.notDelivered)
            failed.insert(number);
    return failed;
}

std::string LastMailingOfList(Database& db, std::int64_t listId) {
    // The kept form sorts as the times do.
    Statement query = db.Prepare("select max(StartTime) as last from numberlog where ListID=:prmInt",
                                 {Binding::Int("prmInt", listId)});
    return query.Step() && !query.IsNull("last") ? query.Text("last") : std::string();
}

bool StoredStartTime(const std::string& text, std::string& stored) {
    // Digits where the pattern has "9", the pattern's own character elsewhere.
    const auto fits = [&text](const char* pattern) {
        const std::string p = pattern;
        if (text.size() != p.size())
            return false;
        for (std::size_t i = 0; i < p.size(); ++i)
            if (p[i] == '9' ? (text[i] < '0' || text[i] > '9') : text[i] != p[i])
                return false;
        return true;
    };
    if (fits("9999.99.99 99:99:99")) {
        stored = text;
        return true;
    }
    if (fits("99.99.9999 99:99:99")) {
        stored = text.substr(6, 4) + "." + text.substr(3, 2) + "." + text.substr(0, 2) + text.substr(10);
        return true;
    }
    return false;
}

ResendSelection SelectForResend(Database& db, std::int64_t listId, const std::set<std::string>& numbers,
                                const StopListCheck& stopListed) {
    Transaction transaction(db);
    Statement rows =
        db.Prepare("select ID, Number, Processed from numberlist where ListID=:prmInt order by ID",
                   {Binding::Int("prmInt", listId)});
    struct Row {
        std::int64_t id;
        bool send;
    };
    std::vector<Row> list;
    ResendSelection selection;
    while (rows.Step()) {
        std::string number = rows.Text("Number");
        ValidNumber(number);
        const bool failed = numbers.count(number) != 0;
        bool send = failed;
        if (send && stopListed && stopListed(db, number)) {
            send = false;
            ++selection.stopListed;
        }
        if (!failed && !rows.Bool("Processed"))
            ++selection.unfinished;
        list.push_back({rows.Int("ID"), send});
    }
    if (selection.unfinished > 0)
        return selection; // rolled back: nothing was written
    Statement update = db.Prepare("update numberlist set Processed=:prmBool where ID=:prmInt");
    for (const Row& row : list) {
        update.BindBool("prmBool", !row.send).BindInt("prmInt", row.id).Execute();
        update.Reset();
        selection.toSend += row.send ? 1 : 0;
    }
    transaction.Commit();
    return selection;
}

} // namespace vexlor
