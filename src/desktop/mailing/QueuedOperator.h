#pragma once

#include "base/Operator.h"

#include <QPointer>

class QObject;

namespace vexlor::desktop {

// The operator of a worker thread: every message and question is shown by the user-interface thread's
// operator through a blocking queued call in the context of the window that asked, so the worker waits
// for the answer while the interface stays alive. Called on the user-interface thread itself, it asks
// directly.
class QueuedOperator : public Operator {
public:
    QueuedOperator(Operator& target, QObject* context) : m_target(target), m_context(context) {}

    void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
    Answer Ask(const Question& question) override;

private:
    bool OnContextThread() const;

    Operator& m_target;
    QPointer<QObject> m_context;
};

} // namespace vexlor::desktop
