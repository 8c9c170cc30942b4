#pragma once

#include "base/DateTime.h"
#include "mailing/MailingListQueries.h"
#include "store/Database.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Several runs mailing one list at once (a joint mailing), each through its own modem, in one process or
// in several copies of the program on one database.
//
// - A list being mailed has its Active flag set and one row per run in the table MailingRun. The flag is
//   set by the first run and cleared by the last one that leaves; rows are added and removed in write
//   transactions, so two runs never both think they are the last.
// - A run takes its next number with one statement that sets the number's sending mark only where the
//   number is still unprocessed and unmarked: of two runs only one gets a row back.
// - A mark names the run that holds it. A run whose copy of the program has ended (its instance slot is
//   free, its process gone) is dead: its row is dropped by whoever finds it, and its marks are settled by
//   the next run that starts as the sends in doubt of one run always were.
namespace vexlor {

// One row of MailingRun: a run that mails a list now.
struct ActiveRun {
    std::int64_t id = 0;
    std::int64_t listId = 0;
    std::string startValue; // the joint mailing's start time, exactly (see StartValueText)
    std::string imei;       // empty until the run's modem is prepared
    std::string port;
    int slot = -1;        // the instance slot of the copy that runs it (its server slot on a server)
    std::int64_t pid = 0; // its process (the server session holding that slot on a server)
    bool opened = false;  // the list is settled (the questions of the start are answered): numbers may go
};

// Whether a run's copy of the program still runs.
using RunLiveness = std::function<bool(const ActiveRun&)>;
// The copy's instance slot is held and its process is there (and, for this process's own slot, the row is
// this process's).
bool IsRunAlive(const ActiveRun& run);
// On a database file: by this machine's process and the instance slots of the given folder.
bool IsRunAliveBySlots(const ActiveRun& run, const std::filesystem::path& slotDirectory);
// On a server: makes sure this copy still holds its slot, taking it again after a server restart, so that
// the copies judging its runs see them alive once the restart's grace is over. A run calls it with each
// number and while it waits; raises StoreError when the slot was taken by another copy meanwhile (the run
// stops as on a refused write) or the server stays away. Nothing on a database file.
void KeepCopyAlive();
// Whether a run counts as alive only for the restart grace of the server (see ServerCopyAwaited): its
// copy has not come back yet, and may never.
bool IsRunAwaitedAfterRestart(const ActiveRun& run);

// The start time as text that gives the same value back.
std::string StartValueText(TDateTime value);
TDateTime StartValueFrom(const std::string& text);

// What a run wants to be when it starts.
struct RunEntry {
    std::int64_t listId = 0;
    TDateTime startTime = 0;
    std::string port;
    bool mayJoin = false; // join a joint mailing of the list that is going on
};

enum class EntryResult {
    Refused,   // the list is locked without a run to join (an older copy, or one that is saving it)
    JoinOffer, // the list is being mailed and joining was not allowed: the caller may ask and try again
    First,     // the list was free: this run opens the mailing
    Joined,    // this run joined the mailing going on, with its start time
};

struct EnteredRun {
    EntryResult result = EntryResult::Refused;
    std::int64_t runId = 0;
    TDateTime startTime = 0; // the joint mailing's start time
};

// The run's row added in one write transaction with the flag test: dead runs of the list are dropped
// first; a list whose every run has died is taken over.
EnteredRun EnterMailing(Database& db, const RunEntry& entry, const RunLiveness& alive);
// The run's row removed; when no live run of the list is left, the flag is cleared and the marks of
// numbers the mailing's modems refused go, so that the next mailing offers them again. Gives whether
// this run was the last.
bool LeaveMailing(Database& db, std::int64_t listId, std::int64_t runId, const RunLiveness& alive);

// The list's runs, in the order they entered (dead ones are dropped on the way, in a transaction).
std::vector<ActiveRun> LiveRuns(Database& db, std::int64_t listId, const RunLiveness& alive);
// How many of the list's runs `awaited` holds (read only).
int CountRuns(Database& db, std::int64_t listId, const RunLiveness& awaited);
void SetRunImei(Database& db, std::int64_t runId, const std::string& imei);
void SetRunOpened(Database& db, std::int64_t runId);

// The states of a number's sending mark.
enum class MarkState {
    Claimed, // taken by a run; nothing has gone to the modem yet
    BodyOut, // the message went to the modem; its answer is not recorded yet
    Failed,  // the modem refused it in this mailing; the next mailing offers it again
};

// "yyyy.mm.dd hh:nn:ss IMEI #run" with " claimed" or " failed" after it; a mark without "#run" was left
// by a run of an earlier version and counts as sent without an answer.
std::string RunMarkText(TDateTime startTime, const std::string& imei, std::int64_t runId, MarkState state);
struct ParsedMark {
    std::string startTime;
    std::string imei;
    std::int64_t runId = 0;
    MarkState state = MarkState::BodyOut;
};
ParsedMark ParseSendingMark(const std::string& mark);

// The mark a run that has ended left on a number, settled by one run alone: several runs starting at once
// may find it, and only the one whose statement still sees the mark acts on it. Released (the number is
// offered again), or the number processed with its mark cleared; false when the mark had changed.
bool ReleaseMarkIfUnchanged(Database& db, std::int64_t numberId, const std::string& mark);
bool FinishMarkIfUnchanged(Database& db, std::int64_t numberId, const std::string& mark);

// Takes the first unprocessed, unmarked number of the list (ascending ID) with a claim mark; empty when
// none is left. Safe against any number of runs claiming at once.
std::optional<PendingNumber> ClaimNextNumber(Database& db, std::int64_t listId, const std::string& mark);
// Takes the given number when it is still unprocessed and unmarked.
bool ClaimNumber(Database& db, std::int64_t numberId, const std::string& mark);
// Whether an unprocessed, unmarked number is left in the list.
bool AnyUnclaimed(Database& db, std::int64_t listId);
// Unprocessed, unmarked numbers with an ID above `afterId`, at most `limit` of them, read only.
std::vector<PendingNumber> UnclaimedNumbers(Database& db, std::int64_t listId, std::int64_t afterId,
                                            int limit);

// The modem a number always goes through when the mailing keeps one sender per number: the highest
// score of the number with each modem's IMEI (so a modem that drops out passes only its own numbers on,
// each to the modem that scores next). `imeis` must not be empty.
std::size_t ModemForNumber(const std::string& number, const std::vector<std::string>& imeis);

} // namespace vexlor
