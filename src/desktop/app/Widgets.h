#pragma once

#include <QString>

class QBoxLayout;
class QDialog;
class QDialogButtonBox;
class QWidget;

namespace vexlor::desktop {

// A child the tests and the accessibility check can find: its objectName, and the name a screen reader
// says (nothing when empty, e.g. for a button whose text already says it).
template <typename W> W* Named(W* widget, const char* objectName, const QString& accessibleName = {}) {
    widget->setObjectName(QString::fromLatin1(objectName));
    if (!accessibleName.isEmpty())
        widget->setAccessibleName(accessibleName);
    return widget;
}

// The "OK" / "Отмена" row at the bottom of a dialog (objectNames btnOK and btnCancel), OK the default
// button, wired to accept and reject; added to `layout`.
QDialogButtonBox* AddOkCancelRow(QDialog& dialog, QBoxLayout& layout);

// Puts a window in the middle of its parent window, or of the screen when it has none.
void CenterOnParent(QWidget& window);

} // namespace vexlor::desktop
