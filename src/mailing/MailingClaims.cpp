#include "mailing/MailingClaims.h"

#include "base/InstanceSlots.h"
#include "lists/ListStorage.h"
#include "lists/StoreInUse.h"
#include "store/Transaction.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace vexlor {

namespace {

constexpr const char* kRunColumns = "ID, ListID, StartValue, IMEI, Port, Slot, Pid, Opened";

constexpr const char* kClaimedWord = "claimed";
constexpr const char* kFailedWord = "failed";

ActiveRun RunFrom(const Statement& row) {
    ActiveRun run;
    run.id = row.Int("ID");
    run.listId = row.Int("ListID");
    run.startValue = row.Text("StartValue");
    run.imei = row.Text("IMEI");
    run.port = row.Text("Port");
    run.slot = static_cast<int>(row.Int("Slot"));
    run.pid = row.Int("Pid");
    run.opened = row.Bool("Opened");
    return run;
}

std::vector<ActiveRun> ReadRuns(Database& db, std::int64_t listId) {
    Statement query =
        db.Prepare(std::string("select ") + kRunColumns + " from MailingRun where ListID=:prmInt order by ID",
                   {Binding::Int("prmInt", listId)});
    std::vector<ActiveRun> runs;
    while (query.Step())
        runs.push_back(RunFrom(query));
    return runs;
}

void DeleteRun(Database& db, std::int64_t runId) {
    db.Prepare("delete from MailingRun where ID=:prmInt", {Binding::Int("prmInt", runId)}).Execute();
}

// The live runs; the dead ones are deleted (inside the caller's transaction).
std::vector<ActiveRun> DropDeadRuns(Database& db, std::int64_t listId, const RunLiveness& alive,
                                    bool* foundDead = nullptr) {
    std::vector<ActiveRun> live;
    for (ActiveRun& run : ReadRuns(db, listId)) {
        if (alive(run)) {
            live.push_back(std::move(run));
            continue;
        }
        DeleteRun(db, run.id);
        if (foundDead != nullptr)
            *foundDead = true;
    }
    return live;
}

std::int64_t InsertRun(Database& db, const RunEntry& entry, const std::string& startValue, bool opened) {
    // On a server the copies of other machines judge the row by the server slot; on a file, by this
    // machine's slot and process.
    const std::optional<ServerCopyIdentity> server = OwnServerCopy();
    const std::int64_t slot = server ? server->slot : InstanceNumber();
    const std::int64_t pid = server ? server->backend : static_cast<std::int64_t>(getpid());
    Statement insert = db.Prepare(
        "insert into MailingRun (ListID, StartTime, StartValue, IMEI, Port, Slot, Pid, Opened) values "
        "(:prmInt, :prmStr, :prmStr2, '', :prmStr3, :prmInt2, :prmInt3, :prmBool) returning ID",
        {Binding::Int("prmInt", entry.listId), Binding::Text("prmStr", FormatStartTime(entry.startTime)),
         Binding::Text("prmStr2", startValue), Binding::Text("prmStr3", entry.port),
         Binding::Int("prmInt2", slot), Binding::Int("prmInt3", pid), Binding::Bool("prmBool", opened)});
    insert.Step();
    return insert.Int("ID");
}

bool ProcessExists(std::int64_t pid) {
    if (pid <= 0)
        return false;
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

std::uint64_t Fnv1a(std::string_view text, std::uint64_t hash = 14695981039346656037ull) {
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Mixes the bits, so that scores of one number with similar IMEIs do not follow each other.
std::uint64_t Mix(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ull;
    x ^= x >> 33;
    return x;
}

} // namespace

bool IsRunAlive(const ActiveRun& run) {
    if (const std::optional<bool> alive = ServerCopyAlive({run.slot, run.pid}))
        return *alive;
    return IsRunAliveBySlots(run, DefaultInstanceSlotDirectory());
}

void KeepCopyAlive() {
    if (const std::optional<ServerCopyIdentity> own = OwnServerCopy())
        ServerCopyAlive(*own);
}

bool IsRunAwaitedAfterRestart(const ActiveRun& run) {
    return ServerCopyAwaited({run.slot, run.pid});
}

bool IsRunAliveBySlots(const ActiveRun& run, const std::filesystem::path& slotDirectory) {
    const std::int64_t ownPid = getpid();
    const int ownSlot = InstanceNumber();
    if (run.pid == ownPid)
        return run.slot == ownSlot;
    // This copy holds the slot: the copy that held it before has ended.
    if (run.slot >= 0 && run.slot == ownSlot)
        return false;
    if (!ProcessExists(run.pid))
        return false;
    if (run.slot < 0 || run.slot >= kInstanceSlotCount)
        return true;
    // A slot that can be taken is held by no copy: the one that ran the row has ended.
    return !InstanceSlots(slotDirectory).CheckFreeMutex(run.slot).has_value();
}

std::string StartValueText(TDateTime value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

TDateTime StartValueFrom(const std::string& text) {
    TDateTime value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

EnteredRun EnterMailing(Database& db, const RunEntry& entry, const RunLiveness& alive) {
    Transaction transaction(db);
    bool foundDead = false;
    const std::vector<ActiveRun> live = DropDeadRuns(db, entry.listId, alive, &foundDead);
    const bool active = ListActiveByID(db, entry.listId);
    EnteredRun entered;
    if (active && !live.empty()) {
        if (!entry.mayJoin) {
            transaction.Commit(); // the dead rows stay dropped
            entered.result = EntryResult::JoinOffer;
            return entered;
        }
        entered.result = EntryResult::Joined;
        entered.startTime = StartValueFrom(live.front().startValue);
        entered.runId = InsertRun(db, entry, live.front().startValue, false);
        transaction.Commit();
        return entered;
    }
    // A flag without runs: a copy of an older version mails the list, or a window holds it. A flag whose
    // every run has died is taken over, as the start of a copy alone would clear it.
    if (active && !foundDead) {
        entered.result = EntryResult::Refused;
        return entered;
    }
    SetListActive(db, entry.listId, true);
    entered.result = EntryResult::First;
    entered.startTime = entry.startTime;
    entered.runId = InsertRun(db, entry, StartValueText(entry.startTime), false);
    transaction.Commit();
    return entered;
}

bool LeaveMailing(Database& db, std::int64_t listId, std::int64_t runId, const RunLiveness& alive) {
    Transaction transaction(db);
    DeleteRun(db, runId);
    const bool last = DropDeadRuns(db, listId, alive).empty();
    if (last) {
        SetListActive(db, listId, false);
        db.Prepare("update NumberList set SendingMark=null where ListID=:prmInt and SendingMark like :prmStr",
                   {Binding::Int("prmInt", listId), Binding::Text("prmStr", std::string("% ") + kFailedWord)})
            .Execute();
    }
    transaction.Commit();
    return last;
}

std::vector<ActiveRun> LiveRuns(Database& db, std::int64_t listId, const RunLiveness& alive) {
    std::vector<ActiveRun> runs = ReadRuns(db, listId);
    bool allAlive = true;
    for (const ActiveRun& run : runs)
        allAlive = allAlive && alive(run);
    if (allAlive)
        return runs; // read only: the common case takes no write lock
    Transaction transaction(db);
    runs = DropDeadRuns(db, listId, alive);
    transaction.Commit();
    return runs;
}

int CountRuns(Database& db, std::int64_t listId, const RunLiveness& awaited) {
    const std::vector<ActiveRun> runs = ReadRuns(db, listId);
    return static_cast<int>(std::count_if(runs.begin(), runs.end(), awaited));
}

void SetRunImei(Database& db, std::int64_t runId, const std::string& imei) {
    db.Prepare("update MailingRun set IMEI=:prmStr where ID=:prmInt",
               {Binding::Text("prmStr", imei), Binding::Int("prmInt", runId)})
        .Execute();
}

void SetRunOpened(Database& db, std::int64_t runId) {
    db.Prepare("update MailingRun set Opened=:prmBool where ID=:prmInt",
               {Binding::Bool("prmBool", true), Binding::Int("prmInt", runId)})
        .Execute();
}

std::string RunMarkText(TDateTime startTime, const std::string& imei, std::int64_t runId, MarkState state) {
    std::string mark = SendingMarkText(startTime, imei) + " #" + std::to_string(runId);
    if (state == MarkState::Claimed)
        mark += std::string(" ") + kClaimedWord;
    else if (state == MarkState::Failed)
        mark += std::string(" ") + kFailedWord;
    return mark;
}

ParsedMark ParseSendingMark(const std::string& mark) {
    constexpr std::size_t kStartTimeLength = 19;
    ParsedMark parsed;
    parsed.startTime = mark.substr(0, kStartTimeLength);
    if (mark.size() <= kStartTimeLength)
        return parsed;
    // The words after the start time: the IMEI, "#run" and the state; an earlier version wrote the IMEI
    // alone.
    const std::string rest = mark.substr(kStartTimeLength);
    std::size_t at = 0;
    while (at < rest.size()) {
        const std::size_t space = rest.find(' ', at);
        const std::size_t end = space == std::string::npos ? rest.size() : space;
        const std::string word = rest.substr(at, end - at);
        at = end + 1;
        if (word.empty())
            continue;
        if (word[0] == '#')
            std::from_chars(word.data() + 1, word.data() + word.size(), parsed.runId);
        else if (word == kClaimedWord)
            parsed.state = MarkState::Claimed;
        else if (word == kFailedWord)
            parsed.state = MarkState::Failed;
        else if (parsed.imei.empty())
            parsed.imei = word;
    }
    return parsed;
}

bool ReleaseMarkIfUnchanged(Database& db, std::int64_t numberId, const std::string& mark) {
    return db.Prepare("update NumberList set SendingMark=null where ID=:prmInt and SendingMark=:prmStr",
                      {Binding::Int("prmInt", numberId), Binding::Text("prmStr", mark)})
               .Execute() > 0;
}

bool FinishMarkIfUnchanged(Database& db, std::int64_t numberId, const std::string& mark) {
    return db.Prepare("update NumberList set Processed=1, SendingMark=null where ID=:prmInt and "
                      "SendingMark=:prmStr",
                      {Binding::Int("prmInt", numberId), Binding::Text("prmStr", mark)})
               .Execute() > 0;
}

std::optional<PendingNumber> ClaimNextNumber(Database& db, std::int64_t listId, const std::string& mark) {
    // The inner select may pick a number that another run takes first; the outer condition then changes
    // no row and the next one is tried.
    for (;;) {
        Statement claim = db.Prepare(
            "update NumberList set SendingMark=:prmStr where ID=(select ID from NumberList where "
            "ListID=:prmInt and Processed=0 and SendingMark is null order by ID limit 1) and Processed=0 and "
            "SendingMark is null returning ID, Number",
            {Binding::Text("prmStr", mark), Binding::Int("prmInt", listId)});
        if (claim.Step())
            return PendingNumber{claim.Int("ID"), claim.Text("Number")};
        if (!AnyUnclaimed(db, listId))
            return std::nullopt;
    }
}

bool ClaimNumber(Database& db, std::int64_t numberId, const std::string& mark) {
    return db.Prepare("update NumberList set SendingMark=:prmStr where ID=:prmInt and Processed=0 and "
                      "SendingMark is null",
                      {Binding::Text("prmStr", mark), Binding::Int("prmInt", numberId)})
               .Execute() > 0;
}

bool AnyUnclaimed(Database& db, std::int64_t listId) {
    Statement query = db.Prepare(
        "select ID from NumberList where ListID=:prmInt and Processed=0 and SendingMark is null limit 1",
        {Binding::Int("prmInt", listId)});
    return query.Step();
}

std::vector<PendingNumber> UnclaimedNumbers(Database& db, std::int64_t listId, std::int64_t afterId,
                                            int limit) {
    Statement query = db.Prepare(
        "select ID, Number from NumberList where ListID=:prmInt and ID>:prmInt2 and "
        "Processed=0 and SendingMark is null order by ID limit :prmInt3",
        {Binding::Int("prmInt", listId), Binding::Int("prmInt2", afterId), Binding::Int("prmInt3", limit)});
    std::vector<PendingNumber> numbers;
    while (query.Step())
        numbers.push_back({query.Int("ID"), query.Text("Number")});
    return numbers;
}

std::size_t ModemForNumber(const std::string& number, const std::vector<std::string>& imeis) {
    std::size_t best = 0;
    std::uint64_t bestScore = 0;
    const std::uint64_t numberHash = Fnv1a(number);
    for (std::size_t i = 0; i < imeis.size(); ++i) {
        const std::uint64_t score = Mix(Fnv1a(imeis[i], numberHash));
        if (i == 0 || score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

} // namespace vexlor
