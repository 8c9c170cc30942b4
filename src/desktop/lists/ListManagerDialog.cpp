/*
 * Shows the stored lists in a table and passes renaming and deletion on to the list functions,
 * which do the work on the database. Prepare must come before the window is shown: it records the
 * current list's name, clears the deletion flag and fills the table. Each action starts from the
 * selected row and reads the table anew when the list function reports success. Run adds the modal
 * loop and gives back the flag.
 */
#include "desktop/lists/ListManagerDialog.h"

#include "base/Operator.h"
#include "base/TextTrim.h"
#include "desktop/app/QtText.h"
#include "desktop/app/Widgets.h"
#include "desktop/resources/ToolIcons.h"
#include "lists/ListManagement.h"
#include "lists/ListStorage.h"
#include "store/Database.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace vexlor::desktop {

// The colour is built at the first call and lives as long as the program, so the reference stays
// valid.
const QColor& ListManagerDialog::OddRowColor() {
    static const QColor color(0xEE, 0xEE, 0xFF);
    return color;
}

ListManagerDialog::ListManagerDialog(Database& db, Operator& op, QWidget* parent)
    : QDialog(parent), m_db(db), m_op(op) {
    setObjectName("formList");
    setWindowTitle("Управление списками номеров");
    setModal(true);

    m_list = Named(new QTreeWidget(this), "lvList", "Списки номеров");
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHeaderLabels({"Имя", "Всего номеров", "Обработанных"});
    // A stretched last section would take the spare width and override the width set for it below.
    m_list->header()->setStretchLastSection(false);
    // The columns' widths, widened where the desktop's font needs more room for a caption.
    const int widths[] = {140, 90, 90};
    for (int column = 0; column < 3; ++column) {
        const int caption =
            m_list->header()->fontMetrics().horizontalAdvance(m_list->headerItem()->text(column));
        // The names take about twenty letters in any font.
        const int letters = column == 0 ? 20 * m_list->fontMetrics().averageCharWidth() : 0;
        // The largest of three needs wins. A caption 100 pixels wide needs 116 and beats the usual
        // 90; with letters 8 pixels wide on average the name column gets 160 instead of 140.
        m_list->setColumnWidth(column, std::max({widths[column], caption + 16, letters}));
    }

    // The two picture buttons say what they do in their hints.
    m_rename = Named(new QPushButton(this), "btnRename", "Переименовать");
    m_rename->setIcon(ToolIcon("rename"));
    m_rename->setToolTip(m_rename->accessibleName());
    m_delete = Named(new QPushButton(this), "btnDel", "Удалить");
    m_delete->setIcon(ToolIcon("delete"));
    m_delete->setToolTip(m_delete->accessibleName());
    m_close = Named(new QPushButton("Закрыть", this), "btnClose", "Закрыть");
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter could then press one,
    // deletion included.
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
    // The usual size, larger when a large desktop font widens the columns: they stay in sight side by
    // side with the buttons.
    int columns = 0;
    for (int column = 0; column < 3; ++column)
        columns += m_list->columnWidth(column);
    // The room for the vertical scroll bar is counted even while it is hidden: when a long table
    // brings it up, the columns still fit without a horizontal one.
    m_list->setMinimumWidth(columns + 2 * m_list->frameWidth() +
                            m_list->verticalScrollBar()->sizeHint().width());
    // expandedTo takes the larger value in each direction: a layout hint of 500 by 240 gives a
    // window of 500 by 260.
    setFixedSize(QSize(460, 260).expandedTo(layout->sizeHint()));

    // The ok flag tells a cancelled box from an emptied field. Cancelling goes on as the old name,
    // while an emptied field reaches RenameSelected as blank and gets its warning.
    askNewName = [this](const QString& oldName) {
        bool ok = false;
        const QString answer = QInputDialog::getText(this, "Переименование",
                                                     "Введите новое имя:", QLineEdit::Normal, oldName, &ok);
        return ok ? answer : oldName;
    };

    connect(m_rename, &QPushButton::clicked, this, &ListManagerDialog::RenameSelected);
    connect(m_delete, &QPushButton::clicked, this, &ListManagerDialog::DeleteSelected);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { RenameSelected(); });
    // How the window was closed does not matter to Run, which returns the flag and not the
    // dialog's result.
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
        CenterOnParent(*this);
    exec();
    return m_deletedCurrent;
}

// Rebuilds all rows from the database, so the selection is lost and the next action needs a new
// one.
void ListManagerDialog::Refresh() {
    m_list->clear();
    int index = 0;
    for (const auto& summary : RefreshLists(m_db)) {
        auto* item = new QTreeWidgetItem(
            m_list, {ToQt(summary.name), QString::number(summary.total), QString::number(summary.processed)});
        // Counting starts at 0, so the second, fourth and further even rows in sight are coloured.
        if (index % 2 == 1)
            for (int column = 0; column < 3; ++column) {
                // Dark text on the light background whatever the desktop's colours.
                item->setBackground(column, OddRowColor());
                item->setForeground(column, QColor(Qt::black));
            }
        ++index;
    }
}

// An empty name here means no selection; both actions test the selection themselves before they
// ask for the name.
QString ListManagerDialog::SelectedName() const {
    const auto selected = m_list->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text(0);
}

void ListManagerDialog::RenameSelected() {
    if (m_list->selectedItems().isEmpty())
        return;
    const QString oldName = SelectedName();
    // Tested before the name is asked for, so the operator does not type a name for a list that is
    // in use.
    if (ListActiveByName(m_db, ToUtf8(oldName))) {
        ShowLockMessage(m_op, ToUtf8(oldName));
        return;
    }
    const QString answer = askNewName(oldName);
    // Trimming serves the test for a blank name alone; RenameList receives the answer as it was
    // typed. A cancelled box passes this test with the old name and goes on to RenameList too.
    if (TrimBlanks(ToUtf8(answer)).empty()) {
        m_op.ShowMessage("Укажите имя.", kCaptionWarning, MessageIcon::Warning);
        return;
    }
    if (RenameList(m_db, ToUtf8(oldName), ToUtf8(answer), m_op))
        Refresh();
}

void ListManagerDialog::DeleteSelected() {
    if (m_list->selectedItems().isEmpty())
        return;
    const std::string name = ToUtf8(SelectedName());
    // A deleted list cannot be brought back: No is the button Enter presses.
    if (m_op.Ask({"Удалить список «" + name + "»?", kCaptionQuestion, QuestionButtons::YesNo, Answer::No}) !=
        Answer::Yes)
        return;
    // m_currentName lets DeleteList compare the deleted list with the main window's current one;
    // the flag passed beside it is what Run and DeletedCurrent report.
    if (DeleteList(m_db, name, m_currentName, m_deletedCurrent, m_op))
        Refresh();
}

} // namespace vexlor::desktop
