#include "journals/StopListReplies.h"

#include "base/FillIn.h"

#include <exception>

namespace vexlor {

StopListReplies::StopListReplies(Database& db, Settings settings, ProgramLog log, Clock clock)
    : m_db(db), m_settings(std::move(settings)), m_log(std::move(log)), m_clock(std::move(clock)) {}

void StopListReplies::WholeMessageStored(std::int64_t key, const std::string& sender,
                                         const std::string& text) {
    const StopListReplySettings settings = m_settings ? m_settings() : StopListReplySettings{};
    if (!settings.enabled)
        return;
    try {
        const ReplyOutcome outcome = ApplyReply(m_db, sender, text, key, settings.keywords, m_clock());
        if (outcome == ReplyOutcome::Added && m_log)
            m_log(FillIn("Стоп-лист: номер %s добавлен по ответу\r", {sender}));
        else if (outcome == ReplyOutcome::Removed && m_log)
            m_log(FillIn("Стоп-лист: номер %s удален по ответу\r", {sender}));
    } catch (const std::exception& error) {
        if (m_log)
            m_log(FillIn("Стоп-лист не изменен по ответу с номера %s: %s\r", {sender, error.what()}));
    }
}

} // namespace vexlor
