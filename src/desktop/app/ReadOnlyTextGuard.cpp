/*
 * Keeps a copy of the box's text and, when a change comes from elsewhere while the box is
 * read-only, writes the copy back.
 */
#include "desktop/app/ReadOnlyTextGuard.h"

#include <QPlainTextEdit>
#include <QTextDocument>

namespace vexlor::desktop {

ReadOnlyTextGuard::ReadOnlyTextGuard(QPlainTextEdit* box) : QObject(box), m_box(box) {
    Remember();
    // Queued: the document is not changed again from within its own change.
    connect(box->document(), &QTextDocument::contentsChanged, this, &ReadOnlyTextGuard::OnContentsChanged,
            Qt::QueuedConnection);
}

void ReadOnlyTextGuard::Remember() {
    m_text = m_box->document()->toPlainText();
}

void ReadOnlyTextGuard::OnContentsChanged() {
    // Change() has cleared m_changing by the time its queued signal arrives; the text then equals
    // the copy, which also ends the round after a restore.
    if (m_changing || !m_box->isReadOnly() || m_box->document()->toPlainText() == m_text)
        return;
    m_changing = true;
    m_box->document()->setPlainText(m_text);
    m_changing = false;
}

} // namespace vexlor::desktop
