#pragma once

#include "base/Operator.h"

#include <QPointer>

class QObject;

namespace vexlor::desktop {

// The operator of a worker thread: every message and question is shown by the interface thread's
// operator, asked through AskOn in the context of the window that owns the worker, so the worker waits
// for the answer while the interface stays alive. Called on the interface thread itself, it asks
// directly. When the window is gone or the application quits, a question is answered Cancel (every
// engine takes it as "do not go on") and a message goes to the standard error instead of a box.
class QueuedOperator : public Operator {
public:
    QueuedOperator(Operator& target, QObject* context) : m_target(target), m_context(context) {}

    void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
    Answer Ask(const Question& question) override;

private:
    Operator& m_target;
    QPointer<QObject> m_context;
};

} // namespace vexlor::desktop
