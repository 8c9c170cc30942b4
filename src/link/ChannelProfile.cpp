/*
 * Fills in the wait, search and log settings for the three users of the modem channel. Fields a
 * function leaves out keep the defaults of ChannelProfile, such as 50 ms for one read.
 */
#include "link/ChannelProfile.h"

namespace vexlor {

ChannelProfile MailingProfile() {
    ChannelProfile p;
    p.user = ChannelUser::Mailing;
    p.pauseAfterWrite = 200;
    p.betweenReads = 250;
    p.pumpBetweenReads = true;
    p.answerTimeout = 30000;
    p.honoursStop = true;
    p.modemKind = LogKind::GT_S;
    p.programKind = LogKind::PR_S;
    return p;
}

ChannelProfile ReceptionProfile() {
    ChannelProfile p;
    p.user = ChannelUser::Reception;
    p.pauseAfterWrite = 50;
    p.betweenReads = 50;
    p.answerTimeout = 15000;
    p.modemKind = LogKind::GT_R;
    p.programKind = LogKind::PR_R;
    return p;
}

ChannelProfile TestWindowProfile() {
    ChannelProfile p;
    p.user = ChannelUser::TestWindow;
    p.pauseAfterWrite = 0;
    p.betweenReads = 1;
    p.answerTimeout = 30000;
    p.searchEachChunk = true;
    p.chunksToTrafficLog = false;
    // LogLine then returns early, but ModemChannel still keeps the last system error line.
    p.programLinesLogged = false;
    return p;
}

} // namespace vexlor
