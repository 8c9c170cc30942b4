#pragma once

#include "base/TrafficLog.h"

#include <cstdint>

namespace vexlor {

enum class ChannelUser { Mailing, Reception, TestWindow };

// How one user of the channel waits, searches and logs.
struct ChannelProfile {
    ChannelUser user = ChannelUser::Mailing;
    std::uint32_t pauseAfterWrite = 0; // ms after a successful write
    std::uint32_t betweenReads = 0;    // ms between two reads of a wait
    bool pumpBetweenReads = false;     // the wait between reads processes window messages
    std::uint32_t answerTimeout = 0;   // ms from the pause's end to giving up on an answer
    bool honoursStop = false;          // the stop request ends waits
    bool searchEachChunk = false;      // "OK"/"ERROR" searched per chunk instead of in the whole answer
    bool chunksToTrafficLog = true;    // chunks go through TakeChunk; otherwise to the log box only
    bool programLinesLogged = true;    // LogLine writes to the traffic log
    LogKind modemKind = LogKind::GT_S;
    LogKind programKind = LogKind::PR_S;
    std::uint32_t readTimeout = 50;  // ms one read waits for input
    std::uint32_t writeTimeout = 50; // ms one write may take
};

// The mailing: 200 ms after a write, 250 ms of window-message pumping between reads, 30 s per answer.
ChannelProfile MailingProfile();
// The reception: 50 ms after a write, 50 ms plain sleep between reads, 15 s per answer.
ChannelProfile ReceptionProfile();
// The modem test window: no pause, 1 ms between reads, each chunk searched on its own, 30 s per answer.
ChannelProfile TestWindowProfile();

} // namespace vexlor
