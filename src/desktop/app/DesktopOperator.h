#pragma once

#include "base/Operator.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace vexlor::desktop {

// The operator of the desktop program: modal message boxes with the caption, icon and buttons asked for
// and the preselected button the question names. Only the interface thread shows a box: a worker thread
// asks through a QueuedOperator around this one.
class DesktopOperator : public Operator {
public:
    explicit DesktopOperator(QWidget* parent = nullptr) : m_parent(parent) {}
    void SetParent(QWidget* parent) { m_parent = parent; }

    void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
    Answer Ask(const Question& question) override;

    static QMessageBox::Icon ToBoxIcon(MessageIcon icon);

private:
    QPointer<QWidget> m_parent;
};

} // namespace vexlor::desktop
