#include "desktop/lists/ListManagerDialog.h"

#include "base/Operator.h"
#include "base/TextTrim.h"
#include "desktop/resources/ToolIcons.h"
#include "lists/ListManagement.h"
#include "lists/ListStorage.h"
#include "store/Database.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace vexlor::desktop {

const QColor& ListManagerDialog::OddRowColor() {
    static const QColor color(0xEE, 0xEE, 0xFF);
    return color;
}

ListManagerDialog::ListManagerDialog(Database& db, Operator& op, QWidget* parent)
    : QDialog(parent), m_db(db), m_op(op) {
    setObjectName("formList");
    setWindowTitle(QString::fromUtf8("Управление списками номеров"));
    setModal(true);

    m_list = new QTreeWidget(this);
    m_list->setObjectName("lvList");
    m_list->setAccessibleName(QString::fromUtf8("Списки номеров"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHeaderLabels(
        {QString::fromUtf8("Имя"), QString::fromUtf8("Всего номеров"), QString::fromUtf8("Обработанных")});
    m_list->header()->setStretchLastSection(false);
    // The columns' widths, widened where the desktop's font needs more room for a caption.
    const int widths[] = {140, 90, 90};
    for (int column = 0; column < 3; ++column) {
        const int caption =
            m_list->header()->fontMetrics().horizontalAdvance(m_list->headerItem()->text(column));
        m_list->setColumnWidth(column, std::max(widths[column], caption + 16));
    }

    m_rename = new QPushButton(this);
    m_rename->setObjectName("btnRename");
    m_rename->setIcon(ToolIcon("rename"));
    m_rename->setToolTip(QString::fromUtf8("Переименовать"));
    m_rename->setAccessibleName(m_rename->toolTip());
    m_delete = new QPushButton(this);
    m_delete->setObjectName("btnDel");
    m_delete->setIcon(ToolIcon("delete"));
    m_delete->setToolTip(QString::fromUtf8("Удалить"));
    m_delete->setAccessibleName(m_delete->toolTip());
    m_close = new QPushButton(QString::fromUtf8("Закрыть"), this);
    m_close->setObjectName("btnClose");
    m_close->setAccessibleName(m_close->text());
    for (QPushButton* button : {m_rename, m_delete, m_close})
        button->setAutoDefault(false);

    auto* side = new QVBoxLayout;
    side->addWidget(m_rename);
    side->addWidget(m_delete);
    side->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(m_list, 1);
    top->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_close);
    bottom->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    setFixedSize(460, 260);

    askNewName = [this](const QString& oldName) {
        bool ok = false;
        const QString answer =
            QInputDialog::getText(this, QString::fromUtf8("Переименование"),
                                  QString::fromUtf8("Введите новое имя:"), QLineEdit::Normal, oldName, &ok);
        return ok ? answer : oldName;
    };

    connect(m_rename, &QPushButton::clicked, this, &ListManagerDialog::RenameSelected);
    connect(m_delete, &QPushButton::clicked, this, &ListManagerDialog::DeleteSelected);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { RenameSelected(); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
}

void ListManagerDialog::Prepare(const std::string& currentName) {
    m_currentName = currentName;
    m_deletedCurrent = false;
    Refresh();
}

bool ListManagerDialog::Run(const std::string& currentName) {
    Prepare(currentName);
    if (parentWidget() != nullptr)
        move(parentWidget()->geometry().center() - rect().center());
    exec();
    return m_deletedCurrent;
}

void ListManagerDialog::Refresh() {
    m_list->clear();
    int index = 0;
    for (const auto& summary : RefreshLists(m_db)) {
        auto* item =
            new QTreeWidgetItem(m_list, {QString::fromStdString(summary.name), QString::number(summary.total),
                                         QString::number(summary.processed)});
        if (index % 2 == 1)
            for (int column = 0; column < 3; ++column)
                item->setBackground(column, OddRowColor());
        ++index;
    }
}

QString ListManagerDialog::SelectedName() const {
    const auto selected = m_list->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text(0);
}

void ListManagerDialog::RenameSelected() {
    if (m_list->selectedItems().isEmpty())
        return;
    const QString oldName = SelectedName();
    if (ListActiveByName(m_db, oldName.toStdString())) {
        ShowLockMessage(m_op, oldName.toStdString());
        return;
    }
    const QString answer = askNewName(oldName);
    if (TrimBlanks(answer.toStdString()).empty()) {
        m_op.ShowMessage("Укажите имя.", kCaptionWarning, MessageIcon::Warning);
        return;
    }
    if (RenameList(m_db, oldName.toStdString(), answer.toStdString(), m_op))
        Refresh();
}

void ListManagerDialog::DeleteSelected() {
    if (m_list->selectedItems().isEmpty())
        return;
    const std::string name = SelectedName().toStdString();
    if (DeleteList(m_db, name, m_currentName, m_deletedCurrent, m_op))
        Refresh();
}

} // namespace vexlor::desktop
