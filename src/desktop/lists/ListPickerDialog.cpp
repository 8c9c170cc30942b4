/*
 * Lets the operator choose a list name, either from the stored names for loading or typed into a
 * field for saving. The constructor builds one window for both uses, and Prepare turns it to a
 * mode and must run before each showing. Selecting an entry copies it to the name field. Both OK
 * and a double click end in accept, which takes the name from the place the mode prescribes and
 * refuses a blank one.
 */
#include "desktop/lists/ListPickerDialog.h"

#include "base/Operator.h"
#include "base/TextTrim.h"
#include "desktop/app/QtText.h"
#include "desktop/app/Widgets.h"
#include "desktop/resources/ToolIcons.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vexlor::desktop {

ListPickerDialog::ListPickerDialog(Operator& op, QWidget* parent) : QDialog(parent), m_op(op) {
    setObjectName("formLoadSave");
    setModal(true);
    m_list = Named(new QListWidget(this), "lbNames", "Списки");
    m_label = Named(new QLabel("Имя", this), "labName");
    m_name = Named(new QLineEdit(this), "edName", m_label->text());
    m_label->setBuddy(m_name);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_label);
    layout->addWidget(m_name);
    // OK says "Загрузить" or "Сохранить" once the mode is known (Prepare).
    const QDialogButtonBox* buttons = AddOkCancelRow(*this, *layout);
    buttons->layout()->setSpacing(layout->spacing()); // the window's 8 pixels between the buttons too
    // Both buttons are looked up by object name, and Prepare uses the pointers without a test, so
    // the names must match those AddOkCancelRow gives.
    m_ok = buttons->findChild<QPushButton*>("btnOK");
    m_cancel = buttons->findChild<QPushButton*>("btnCancel");
    resize(260, 300);

    // The list reports an empty text when it loses its current entry, as when Prepare clears it.
    // Skipping that keeps the name already in the field.
    connect(m_list, &QListWidget::currentTextChanged, this, [this](const QString& text) {
        if (!text.isEmpty())
            m_name->setText(text);
    });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
}

void ListPickerDialog::Prepare(PickerMode mode, const std::vector<std::string>& names,
                               const std::string& currentName) {
    m_mode = mode;
    // Without this, ChosenName would still give the name of an earlier use after a cancel.
    m_chosen.clear();
    const bool save = mode == PickerMode::Save;
    setWindowTitle(save ? "Сохранить список" : "Загрузить список");
    m_ok->setText(save ? "Сохранить" : "Загрузить");
    m_ok->setAccessibleName(m_ok->text());
    m_ok->setIcon(ToolIcon(save ? "save" : "load"));
    // The icon makes OK taller than Cancel; the row keeps one height.
    for (QPushButton* button : {m_ok, m_cancel})
        button->setMinimumHeight(0);
    // With hints of 30 and 26 pixels both buttons become 30 high.
    const int height = std::max(m_ok->sizeHint().height(), m_cancel->sizeHint().height());
    for (QPushButton* button : {m_ok, m_cancel})
        button->setMinimumHeight(height);
    m_label->setVisible(save);
    m_name->setVisible(save);
    // The name field starts from the current name in both modes; in load mode the selected entry is what
    // OK returns, so a field left from an earlier use never decides.
    const QString current = ToQt(currentName);
    m_name->setText(current);
    m_list->clear();
    for (const auto& name : names)
        m_list->addItem(ToQt(name));
    m_list->setCurrentRow(-1);
    // The first name equal but for case is selected. This also fires the handler that fills the
    // field: with the current name "Clients" and a stored "clients", save mode ends up showing
    // "clients".
    for (int i = 0; i < m_list->count(); ++i) {
        if (!current.isEmpty() && m_list->item(i)->text().compare(current, Qt::CaseInsensitive) == 0) {
            m_list->setCurrentRow(i);
            break;
        }
    }
    if (!save)
        m_name->setText(m_list->currentItem() ? m_list->currentItem()->text() : QString());
    (save ? static_cast<QWidget*>(m_name) : m_list)->setFocus();
    // Showing or hiding the label and field changes the height the layout needs.
    adjustSize();
}

// A value that is returned is not blank, because accept ends the dialog with no other; cancelling
// gives nullopt.
std::optional<std::string> ListPickerDialog::Pick(PickerMode mode, const std::vector<std::string>& names,
                                                  const std::string& currentName) {
    Prepare(mode, names, currentName);
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return m_chosen;
}

void ListPickerDialog::accept() {
    std::string name;
    if (m_mode == PickerMode::Load) {
        // Qt keeps the current entry and the selection apart, so an entry can be current without
        // being highlighted. Such an entry is not taken as a choice.
        if (const QListWidgetItem* item = m_list->currentItem(); item != nullptr && item->isSelected())
            name = TrimBlanks(ToUtf8(item->text()));
    } else {
        name = TrimBlanks(ToUtf8(m_name->text()));
    }
    if (name.empty()) {
        m_op.ShowMessage("Укажите имя.", kCaptionWarning, MessageIcon::Warning);
        // The base accept is not reached, so the window stays open for another try.
        return;
    }
    // Stored before the base call ends the modal loop, since Pick reads it straight after exec.
    m_chosen = name;
    QDialog::accept();
}

} // namespace vexlor::desktop
