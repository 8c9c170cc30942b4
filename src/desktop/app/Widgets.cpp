/*
 * Builds the button row that dialogs share and centres windows on their parent or screen.
 */
#include "desktop/app/Widgets.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QScreen>

namespace vexlor::desktop {

QDialogButtonBox* AddOkCancelRow(QDialog& dialog, QBoxLayout& layout) {
    auto* row = Named(new QDialogButtonBox(&dialog), "buttonRow");
    QPushButton* ok = row->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = row->addButton("Отмена", QDialogButtonBox::RejectRole);
    Named(ok, "btnOK", QStringLiteral("OK"));
    Named(cancel, "btnCancel", "Отмена");
    ok->setDefault(true);
    QObject::connect(row, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(row, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout.addWidget(row);
    return row;
}

void CenterOnParent(QWidget& window) {
    if (const QWidget* parent = window.parentWidget()) {
        // The parent's top-level window is used, since a child's geometry is relative to its own
        // parent. Example: a window of 800x600 at (100,100) has its centre at (499,399); a 400x200
        // dialog has its own at (199,99), so it moves to (300,300).
        window.move(parent->window()->geometry().center() - window.rect().center());
        return;
    }
    if (const QScreen* screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
}

} // namespace vexlor::desktop
