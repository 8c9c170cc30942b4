/*
 * Passes a message or question on to the target operator and returns only when the target has
 * dealt with it. The thread of the context object decides the way: a direct call there, a blocking
 * queued call from elsewhere.
 */
#include "desktop/mailing/QueuedOperator.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <stdexcept>

namespace vexlor::desktop {

bool QueuedOperator::OnContextThread() const {
    if (m_context.isNull())
        throw std::logic_error("the window that asks is gone");
    return QThread::currentThread() == m_context->thread();
}

void QueuedOperator::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
    // A blocking queued call to the caller's own thread would deadlock.
    if (OnContextThread()) {
        m_target.ShowMessage(text, caption, icon);
        return;
    }
    QMetaObject::invokeMethod(
        m_context.data(), [&] { m_target.ShowMessage(text, caption, icon); }, Qt::BlockingQueuedConnection);
}

Answer QueuedOperator::Ask(const Question& question) {
    if (OnContextThread())
        return m_target.Ask(question);
    Answer answer = question.defaultAnswer;
    QMetaObject::invokeMethod(
        m_context.data(), [&] { return m_target.Ask(question); }, Qt::BlockingQueuedConnection, &answer);
    return answer;
}

} // namespace vexlor::desktop
