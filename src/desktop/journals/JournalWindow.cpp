#include "desktop/journals/JournalWindow.h"

#include "base/DataDirectory.h"
#include "base/Operator.h"
#include "desktop/journals/JournalModels.h"

#include <QAction>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <string>

namespace vexlor::journal_window {
namespace {

QAction* AddTool(QToolBar* bar, const char* name, const char* hint, QStyle::StandardPixmap icon) {
    QAction* action = bar->addAction(bar->style()->standardIcon(icon), QString::fromUtf8(hint));
    action->setToolTip(QString::fromUtf8(hint));
    action->setObjectName(QString(name) + "Action");
    QWidget* button = bar->widgetForAction(action);
    button->setObjectName(name);
    button->setAccessibleName(QString::fromUtf8(hint));
    return action;
}

} // namespace

Tools MakeTools(QWidget* parent) {
    Tools tools;
    tools.bar = new QToolBar(parent);
    tools.bar->setObjectName("ToolBar");
    tools.bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tools.filter = AddTool(tools.bar, "btnFilter", "Фильтровать записи", QStyle::SP_FileDialogContentsView);
    tools.refresh = AddTool(tools.bar, "btnRefresh", "Обновить", QStyle::SP_BrowserReload);
    tools.remove = AddTool(tools.bar, "btnDelete", "Удалить записи", QStyle::SP_TrashIcon);
    tools.saveCsv = AddTool(tools.bar, "btnSaveCSV", "Сохранить в CSV-файл", QStyle::SP_DialogSaveButton);
    tools.resetFilter =
        AddTool(tools.bar, "btnResetFilter", "Убрать фильтрование", QStyle::SP_DialogResetButton);
    return tools;
}

QTableView* MakeGrid(QWidget* parent) {
    auto* grid = new QTableView(parent);
    grid->setObjectName("grid");
    grid->setAccessibleName(QString::fromUtf8("Записи журнала"));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setShowGrid(true);
    grid->setWordWrap(false);
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QPalette palette = grid->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::Text, Qt::black);
        palette.setColor(group, QPalette::Base, Qt::white);
    }
    grid->setPalette(palette);
    // Rows of one height let the grid place a million rows without measuring them.
    QHeaderView* rows = grid->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    rows->setMinimumWidth(12);
    rows->setFixedWidth(12);
    QHeaderView* titles = grid->horizontalHeader();
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setDefaultAlignment(Qt::AlignCenter);
    titles->setHighlightSections(false);
    titles->setStretchLastSection(false);
    return grid;
}

double ColumnScale(const QFontMetrics& metrics) {
    constexpr double kDesignDigitsWidth = 60.0;
    return std::max(1.0, metrics.horizontalAdvance(QStringLiteral("0123456789")) / kDesignDigitsWidth);
}

void ApplyColumns(QTableView* grid, const JournalColumn* columns, int count) {
    QHeaderView* titles = grid->horizontalHeader();
    const double scale = ColumnScale(grid->fontMetrics());
    for (int i = 0; i < count; ++i)
        titles->resizeSection(i, columns[i].width > 0 ? qRound(columns[i].width * scale)
                                                      : titles->defaultSectionSize());
}

bool ConfirmDeletion(Operator& op, const char* what, long long count) {
    Question question;
    question.text = std::string("Будет удалено ") + what + ": " + std::to_string(count) +
                    ".\rВы уверены, что хотите удалить?";
    question.caption = kCaptionQuestion;
    question.icon = MessageIcon::Question;
    question.buttons = QuestionButtons::YesNo;
    question.defaultAnswer = Answer::No;
    return op.Ask(question) == Answer::Yes;
}

std::optional<std::filesystem::path> AskCsvFile(QWidget* parent) {
    QFileDialog dialog(parent, QString::fromUtf8("Сохранить в CSV-файл"),
                       QString::fromStdString(DataDirectory().string()));
    dialog.setObjectName("SaveDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({"CSV (*.csv)", QString::fromUtf8("Все файлы (*)")});
    dialog.setDefaultSuffix("csv");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

QString RecordCountText(long long count) {
    return QString::fromUtf8("Всего записей: %1").arg(count);
}

} // namespace vexlor::journal_window
