// The steps of a mailing run that share the list with other runs: joining, claiming numbers, waiting for
// numbers that may still come.
#include "base/FillIn.h"
#include "base/TextTrim.h"
#include "link/ResultLines.h"
#include "mailing/MailingRun.h"
#include "mailing/MailingTexts.h"
#include "pdu/PhoneNumber.h"
#include "store/ServerSlots.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace vexlor {

namespace {

// How long a joining run waits between looks at the run that opens the mailing.
constexpr auto kOpenedPoll = std::chrono::milliseconds(100);
// How long a starting run waits between looks at the copies a server restart has cut off.
constexpr auto kAwaitedPoll = std::chrono::milliseconds(500);
// Candidates read at a time when numbers are kept to their modems.
constexpr int kCandidatePage = 200;

} // namespace

void MailingRun::AwaitCopiesAfterServerRestart() {
    if (!m_env.runAwaited)
        return;
    bool told = false;
    while (!m_channel.StopRequested() &&
           Db([&] { return CountRuns(m_db, m_setup.listId, m_env.runAwaited); }) > 0) {
        if (!told) {
            const std::string text = FillIn(kAwaitingCopiesText, {std::to_string(kRestartGraceSeconds)});
            LogLine(text);
            m_observer.WaitChanged(GateReason::CopiesAwaited, text);
            told = true;
        }
        Pump();
        std::this_thread::sleep_for(kAwaitedPoll);
    }
}

bool MailingRun::PrepareJoined() {
    const std::int64_t listId = m_setup.listId;
    if (TrimBlanks(m_setup.messageTemplate).empty()) {
        m_operator.ShowMessage(kNoTemplateText, kCaptionWarning, MessageIcon::Warning);
        return false;
    }
    // The run that opened the mailing asks the questions of the start (continue, start over); numbers
    // are taken only once it has settled the list.
    for (bool opened = m_options.join == JoinRunning::JoinOpened; !opened;) {
        const std::vector<ActiveRun> runs = Db([&] { return LiveRuns(m_db, listId, m_env.runAlive); });
        bool others = false;
        for (const ActiveRun& run : runs) {
            if (run.id == m_runId)
                continue;
            others = true;
            opened = opened || run.opened;
        }
        if (opened)
            break;
        if (m_channel.StopRequested())
            return false;
        if (!others) {
            // Said, not only logged: the copy that was to join ends without a word of why otherwise.
            LogLine(kNotOpenedLine);
            m_operator.ShowMessage(kNotOpenedLine, kCaptionInformation, MessageIcon::Information);
            return false;
        }
        std::this_thread::sleep_for(kOpenedPoll);
        Pump();
    }
    Db([&] { SetRunOpened(m_db, m_runId); });
    LogLine(FillIn(kJoinedLine, {FormatStartTime(m_startTime)}));
    const ListCounts counts = Db([&] { return CountByState(m_db, listId); });
    m_stats.total = counts.total;
    m_stats.processed = counts.processed;
    m_stats.sent = counts.processed - counts.inDoubt;
    m_stats.inDoubt = counts.inDoubt;
    m_stats.reports = 0;
    if (counts.processed > 0)
        CountEarlierSkips();
    return true;
}

std::optional<PendingNumber> MailingRun::ClaimNext() {
    const std::int64_t listId = m_setup.listId;
    const std::string mark = RunMarkText(m_startTime, m_imei, m_runId, MarkState::Claimed);
    // Each number renews the copy's hold on its server slot: a run that only mails never judges another.
    Db([] { KeepCopyAlive(); });
    if (!m_options.sameModemPerNumber)
        return Db([&] { return ClaimNextNumber(m_db, listId, mark); });

    // The modems of the mailing; numbers are shared out once every one of them is prepared (a modem
    // that fails its preparation leaves the mailing).
    std::vector<std::string> imeis;
    m_modemsPreparing = false;
    for (const ActiveRun& run : Db([&] { return LiveRuns(m_db, listId, m_env.runAlive); })) {
        if (run.id == m_runId)
            continue;
        if (run.imei.empty())
            m_modemsPreparing = true;
        imeis.push_back(run.imei);
    }
    if (m_modemsPreparing)
        return std::nullopt;
    imeis.push_back(m_imei);
    std::sort(imeis.begin(), imeis.end());
    imeis.erase(std::unique(imeis.begin(), imeis.end()), imeis.end());
    std::int64_t after = 0;
    for (;;) {
        const std::vector<PendingNumber> page =
            Db([&] { return UnclaimedNumbers(m_db, listId, after, kCandidatePage); });
        if (page.empty())
            return std::nullopt;
        for (const PendingNumber& candidate : page) {
            // The number as it is sent, so that two ways of writing it pick the same modem.
            std::string number = candidate.number;
            ValidNumber(number);
            if (imeis[ModemForNumber(number, imeis)] != m_imei)
                continue;
            if (Db([&] { return ClaimNumber(m_db, candidate.id, mark); }))
                return candidate;
        }
        after = page.back().id;
    }
}

bool MailingRun::WaitForNumbers() {
    const std::int64_t listId = m_setup.listId;
    bool mayCome =
        m_options.sameModemPerNumber && (m_modemsPreparing || Db([&] { return AnyUnclaimed(m_db, listId); }));
    if (!mayCome) {
        // A number another run holds before its message went out comes back when that run stops.
        std::vector<std::int64_t> others;
        for (const ActiveRun& run : Db([&] { return LiveRuns(m_db, listId, m_env.runAlive); }))
            if (run.id != m_runId)
                others.push_back(run.id);
        if (!others.empty())
            for (const MarkedNumber& m : Db([&] { return ReadMarkedNumbers(m_db, listId); })) {
                const ParsedMark mark = ParseSendingMark(m.mark);
                if (mark.state == MarkState::Claimed &&
                    std::find(others.begin(), others.end(), mark.runId) != others.end())
                    mayCome = true;
            }
    }
    if (!mayCome)
        return false;
    // Meanwhile the modem's reports and incoming messages are handled as between numbers.
    m_channel.DrainWait(1000);
    CheckDevice();
    ResultLineKind kind;
    std::string text;
    while (NextResultLine(m_channel, kind, text)) {
        if (kind == ResultLineKind::StatusReport && !text.empty() && m_options.reportRequire)
            HandleStatusReport(text);
        else if (kind == ResultLineKind::IncomingSms || kind == ResultLineKind::StoredIncoming)
            HandleIncoming(kind, text);
    }
    Pump();
    return !m_channel.StopRequested();
}

} // namespace vexlor
