#include "desktop/lists/StopListWindow.h"

#include "base/Operator.h"
#include "base/SystemErrorText.h"
#include "desktop/app/OffTheWindow.h"
#include "desktop/app/QtText.h"
#include "desktop/app/Widgets.h"
#include "desktop/main/ListFileDialog.h"
#include "lists/ListFile.h"
#include "lists/StopList.h"
#include "store/StoreError.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace vexlor::desktop {
namespace {

constexpr int kColumns = 5;

// Runs one command of the window; a refusal of the store or of the file reaches the operator as its
// Russian text, and the window goes on.
template <typename Command> bool Guarded(Operator& op, Command&& command) {
    try {
        command();
        return true;
    } catch (const StoreError& error) {
        op.ShowMessage(StoreErrorText(error), kCaptionError, MessageIcon::Error);
    } catch (const ListFileError& error) {
        op.ShowMessage(error.what(), kCaptionError, MessageIcon::Error);
    } catch (const std::system_error& error) {
        op.ShowMessage("Ошибка: " + SystemErrorMessage(error), kCaptionError, MessageIcon::Error);
    }
    return false;
}

} // namespace

StopListWindow::StopListWindow(Operator& op, Database& db, QSettings& windowMemory, QWidget* parent)
    : QDialog(parent), m_op(op), m_db(db), m_windowMemory(windowMemory) {
    setObjectName("formStopList");
    setWindowTitle("Стоп-лист");
    setModal(true);

    m_search = Named(new QLineEdit(this), "edSearch", "Поиск");
    m_search->setPlaceholderText("Поиск по номеру или примечанию");
    m_search->setClearButtonEnabled(true);

    m_list = Named(new QTreeWidget(this), "lvStopList", "Номера стоп-листа");
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHeaderLabels({"Номер", "Добавлен", "Как добавлен", "Ключ ответа", "Примечание"});
    // Wide enough for the longest value of each column (a 15-digit number, a date and time, a reply's
    // key) in the desktop's font, and for the caption.
    const char* samples[kColumns] = {"000000000000000", "00.00.0000 00:00:00", "Вручную", "-0000000000",
                                     "Примечание к номеру"};
    for (int column = 0; column < kColumns; ++column) {
        const int caption =
            m_list->header()->fontMetrics().horizontalAdvance(m_list->headerItem()->text(column));
        const int value = m_list->fontMetrics().horizontalAdvance(QString::fromUtf8(samples[column]));
        m_list->setColumnWidth(column, std::max(caption, value) + 16);
    }

    m_number = Named(new QLineEdit(this), "edNumber", "Номер");
    m_number->setPlaceholderText("Номер");
    m_note = Named(new QLineEdit(this), "edNote", "Примечание");
    m_note->setPlaceholderText("Примечание");
    m_add = Named(new QPushButton("Добавить", this), "btnAdd");
    m_delete = Named(new QPushButton("Удалить", this), "btnDelete");
    m_import = Named(new QPushButton("Импорт...", this), "btnImport", "Импорт из файла");
    m_export = Named(new QPushButton("Экспорт...", this), "btnExport", "Экспорт в файл");
    m_close = Named(new QPushButton("Закрыть", this), "btnClose");
    for (QPushButton* button : {m_add, m_delete, m_import, m_export, m_close})
        button->setAutoDefault(false);
    m_count = Named(new QLabel(this), "lblCount");

    auto* addRow = new QHBoxLayout;
    addRow->addWidget(m_number, 1);
    addRow->addWidget(m_note, 2);
    addRow->addWidget(m_add);
    auto* side = new QVBoxLayout;
    side->addWidget(m_delete);
    side->addSpacing(m_delete->sizeHint().height() / 2);
    side->addWidget(m_import);
    side->addWidget(m_export);
    side->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_list, 1);
    middle->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_count, 1);
    bottom->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_search);
    layout->addLayout(middle, 1);
    layout->addLayout(addRow);
    layout->addLayout(bottom);
    int columns = 0;
    for (int column = 0; column < kColumns; ++column)
        columns += m_list->columnWidth(column);
    m_list->setMinimumWidth(columns + 2 * m_list->frameWidth() + 20);
    resize(layout->sizeHint().expandedTo(QSize(640, 380)));

    connect(m_search, &QLineEdit::textChanged, this, [this] { Refresh(); });
    connect(m_add, &QPushButton::clicked, this, &StopListWindow::AddTyped);
    connect(m_number, &QLineEdit::returnPressed, this, &StopListWindow::AddTyped);
    connect(m_note, &QLineEdit::returnPressed, this, &StopListWindow::AddTyped);
    connect(m_delete, &QPushButton::clicked, this, &StopListWindow::DeleteSelected);
    connect(m_import, &QPushButton::clicked, this, &StopListWindow::ImportFile);
    connect(m_export, &QPushButton::clicked, this, &StopListWindow::ExportFile);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this,
            [this] { m_delete->setEnabled(!m_list->selectedItems().isEmpty()); });
}

void StopListWindow::ShowStopList(QWidget* parent, Operator& op, Database& db, QSettings& windowMemory) {
    StopListWindow window(op, db, windowMemory, parent);
    window.Refresh();
    if (parent != nullptr)
        CenterOnParent(window);
    window.exec();
}

void StopListWindow::Refresh() {
    std::vector<StopListEntry> entries;
    int total = 0;
    if (!Guarded(m_op, [&] {
            entries = ReadStopList(m_db, ToUtf8(m_search->text()));
            total = CountStopList(m_db);
        }))
        return;
    m_list->clear();
    for (const StopListEntry& entry : entries) {
        auto* item = new QTreeWidgetItem(
            m_list,
            {ToQt(entry.number), ToQt(FormatDisplayDateTime(entry.added)),
             ToQt(StopListSourceText(entry.source)),
             entry.receivedHash ? QString::number(*entry.receivedHash) : QString(), ToQt(entry.note)});
        item->setToolTip(kColumns - 1, item->text(kColumns - 1));
    }
    m_delete->setEnabled(false);
    m_count->setText(entries.size() == static_cast<std::size_t>(total)
                         ? QString("Всего номеров: %1").arg(total)
                         : QString("Показано: %1 из %2").arg(entries.size()).arg(total));
}

void StopListWindow::AddTyped() {
    const std::string typed = ToUtf8(m_number->text());
    const std::optional<std::string> number = NormalisedStopListNumber(typed);
    if (!number) {
        m_op.ShowMessage("\"" + typed + "\" не является номером телефона.", kCaptionWarning,
                         MessageIcon::Warning);
        m_number->setFocus();
        return;
    }
    bool added = false;
    if (!Guarded(m_op, [&] {
            added = AddToStopList(m_db, {*number, NowLocal(), StopListSource::Manual, std::nullopt,
                                         ToUtf8(m_note->text().trimmed())});
        }))
        return;
    if (!added)
        m_op.ShowMessage("Номер " + *number + " уже в стоп-листе.", kCaptionInformation,
                         MessageIcon::Information);
    m_number->clear();
    m_note->clear();
    Refresh();
    m_number->setFocus();
}

void StopListWindow::DeleteSelected() {
    const auto selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    const std::string number = ToUtf8(selected.first()->text(0));
    if (m_op.Ask({"Удалить из стоп-листа номер " + number + "?", kCaptionQuestion, QuestionButtons::YesNo,
                  Answer::No}) != Answer::Yes)
        return;
    if (Guarded(m_op, [&] { RemoveFromStopList(m_db, number); }))
        Refresh();
}

void StopListWindow::ImportFile() {
    const QString file = ChooseListFile(this, m_windowMemory, false);
    if (file.isEmpty())
        return;
    StopListImportResult result;
    // A list file may be large: it is read and stored off the window, with a connection of its own.
    const std::string path = ToUtf8(file);
    if (!Guarded(m_op, [&] {
            RunOffTheWindow(this, [&](Database& db) { result = ImportStopList(db, path, NowLocal()); });
        }))
        return;
    Refresh();
    std::string text = "Добавлено в стоп-лист: " + std::to_string(result.added) +
                       ".\nУже были в стоп-листе: " + std::to_string(result.alreadyListed) + ".";
    if (!result.rejected.empty())
        text += "\nНе номера (пропущены): " + std::to_string(result.rejected.size()) + ".";
    m_op.ShowMessage(text, kCaptionInformation, MessageIcon::Information);
}

void StopListWindow::ExportFile() {
    const QString file = ChooseListFile(this, m_windowMemory, true);
    if (file.isEmpty())
        return;
    bool written = false;
    const std::string path = ToUtf8(file);
    if (!Guarded(m_op,
                 [&] { RunOffTheWindow(this, [&](Database& db) { written = ExportStopList(db, path); }); }))
        return;
    if (!written)
        m_op.ShowMessage("Стоп-лист пуст: файл не записан.", kCaptionWarning, MessageIcon::Warning);
}

} // namespace vexlor::desktop
