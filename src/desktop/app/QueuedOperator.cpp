/*
 * Forwards each message and question to the wrapped operator through AskOn and blocks until it
 * answers or AskOn gives up.
 */
#include "desktop/app/QueuedOperator.h"

#include "desktop/app/UiThread.h"

#include <cstdio>

namespace vexlor::desktop {

void QueuedOperator::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
    // The call holds copies of its arguments because it may outlive this wait. It gives true, so
    // false can only be the fallback.
    const bool shown = AskOn(
        m_context.data(),
        [&target = m_target, text, caption, icon] {
            target.ShowMessage(text, caption, icon);
            return true;
        },
        false);
    if (shown)
        return;
    // No box can show it any more; a program started from a terminal still says it there.
    std::string lines;
    // A CRLF loses its CR and a lone CR becomes LF: "a\r\nb\rc" prints as three lines.
    for (std::size_t at = 0; at < text.size(); ++at) {
        const bool crlf = text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n';
        if (!crlf)
            lines += text[at] == '\r' ? '\n' : text[at];
    }
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), lines.c_str());
}

Answer QueuedOperator::Ask(const Question& question) {
    return AskOn(
        m_context.data(), [&target = m_target, question] { return target.Ask(question); }, Answer::Cancel);
}

} // namespace vexlor::desktop
