#pragma once

#include "journals/ReceivedStore.h"
#include "lists/StopList.h"

#include <functional>

namespace vexlor {

// Feeds the stop list from replies: every whole message stored is looked at with the reply settings of
// that moment; an opt-out keyword puts the sender on the list, an opt-in keyword takes it off. Each change
// is a program line in the traffic log. A database that refuses the change costs the change only, never
// the message: the failure is logged and the reception goes on.
class StopListReplies : public StoredMessageObserver {
public:
    using Settings = std::function<StopListReplySettings()>;
    using Clock = std::function<TDateTime()>;

    StopListReplies(Database& db, Settings settings, ProgramLog log, Clock clock = NowLocal);

    void WholeMessageStored(std::int64_t key, const std::string& sender, const std::string& text) override;

private:
    Database& m_db;
    Settings m_settings;
    ProgramLog m_log;
    Clock m_clock;
};

} // namespace vexlor
