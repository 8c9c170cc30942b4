#include "desktop/lists/ListPickerDialog.h"

#include "base/Operator.h"
#include "base/TextTrim.h"
#include "desktop/resources/ToolIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexlor::desktop {

ListPickerDialog::ListPickerDialog(Operator& op, QWidget* parent) : QDialog(parent), m_op(op) {
    setObjectName("formLoadSave");
    setModal(true);
    m_list = new QListWidget(this);
    m_list->setObjectName("lbNames");
    m_list->setAccessibleName(QString::fromUtf8("Списки"));
    m_label = new QLabel(QString::fromUtf8("Имя"), this);
    m_label->setObjectName("labName");
    m_name = new QLineEdit(this);
    m_name->setObjectName("edName");
    m_name->setAccessibleName(m_label->text());
    m_label->setBuddy(m_name);
    m_ok = new QPushButton(this);
    m_ok->setObjectName("btnOK");
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QString::fromUtf8("Отмена"), this);
    m_cancel->setObjectName("btnCancel");
    m_cancel->setAccessibleName(m_cancel->text());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_label);
    layout->addWidget(m_name);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    resize(260, 300);

    connect(m_list, &QListWidget::currentTextChanged, this, [this](const QString& text) {
        if (!text.isEmpty())
            m_name->setText(text);
    });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(m_ok, &QPushButton::clicked, this, &ListPickerDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ListPickerDialog::Prepare(PickerMode mode, const std::vector<std::string>& names,
                               const std::string& currentName) {
    m_mode = mode;
    m_chosen.clear();
    const bool save = mode == PickerMode::Save;
    setWindowTitle(QString::fromUtf8(save ? "Сохранить список" : "Загрузить список"));
    m_ok->setText(QString::fromUtf8(save ? "Сохранить" : "Загрузить"));
    m_ok->setAccessibleName(m_ok->text());
    m_ok->setIcon(ToolIcon(save ? "save" : "load"));
    m_label->setVisible(save);
    m_name->setVisible(save);
    // The name field starts from the current name in both modes; in load mode the selected entry is what
    // OK returns, so a field left from an earlier use never decides.
    m_name->setText(QString::fromStdString(currentName));
    m_list->clear();
    const QString current = QString::fromStdString(currentName);
    for (const auto& name : names)
        m_list->addItem(QString::fromStdString(name));
    m_list->setCurrentRow(-1);
    for (int i = 0; i < m_list->count(); ++i) {
        if (!current.isEmpty() && m_list->item(i)->text().compare(current, Qt::CaseInsensitive) == 0) {
            m_list->setCurrentRow(i);
            break;
        }
    }
    if (!save)
        m_name->setText(m_list->currentItem() ? m_list->currentItem()->text() : QString());
    (save ? static_cast<QWidget*>(m_name) : m_list)->setFocus();
    adjustSize();
}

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
        if (const QListWidgetItem* item = m_list->currentItem(); item != nullptr && item->isSelected())
            name = TrimBlanks(item->text().toStdString());
    } else {
        name = TrimBlanks(m_name->text().toStdString());
    }
    if (name.empty()) {
        m_op.ShowMessage("Укажите имя.", kCaptionWarning, MessageIcon::Warning);
        return;
    }
    m_chosen = name;
    QDialog::accept();
}

} // namespace vexlor::desktop
