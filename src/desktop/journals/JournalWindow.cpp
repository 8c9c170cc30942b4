#include "desktop/journals/JournalWindow.h"

#include "base/ExceptionLog.h"
#include "base/Operator.h"
#include "desktop/app/OffTheWindow.h"
#include "desktop/app/QtText.h"
#include "desktop/app/Widgets.h"
#include "desktop/journals/JournalModels.h"
#include "desktop/main/GridDrawing.h"
#include "desktop/main/ListFileDialog.h"
#include "journals/CsvWriter.h"

#include <QAction>
#include <QDate>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

namespace vexlor::desktop {
namespace {

QAction* AddTool(QToolBar* bar, const char* name, const QString& hint, QStyle::StandardPixmap icon) {
    QAction* action = bar->addAction(bar->style()->standardIcon(icon), hint);
    action->setToolTip(hint);
    action->setObjectName(QString(name) + "Action");
    Named(bar->widgetForAction(action), name, hint);
    return action;
}

// The indicator column: the bands of the number list's row header, the current row's in its colours and
// with the marker of the current record, so that the row the commands act on shows at a glance.
class IndicatorHeader : public QHeaderView {
public:
    explicit IndicatorHeader(QTableView* view) : QHeaderView(Qt::Vertical, view), m_view(view) {
        setSectionsClickable(false);
        setHighlightSections(false);
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        const QModelIndex current = m_view->currentIndex();
        const bool isCurrent = current.isValid() && current.row() == logicalIndex;
        painter->save();
        DrawRowHeaderBand(*painter, rect, isCurrent);
        painter->setPen(palette().color(QPalette::Mid));
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        if (isCurrent) {
            const int half = std::max(2, std::min(rect.width(), rect.height()) / 3);
            const QPoint centre = rect.center();
            const QPoint triangle[] = {{centre.x() - half / 2, centre.y() - half},
                                       {centre.x() - half / 2, centre.y() + half},
                                       {centre.x() + half / 2 + 1, centre.y()}};
            painter->setRenderHint(QPainter::Antialiasing, false);
            painter->setPen(Qt::NoPen);
            painter->setBrush(Qt::black);
            painter->drawPolygon(triangle, 3);
        }
        painter->restore();
    }

private:
    QTableView* m_view;
};

// A read-only grid with cell lines, an indicator column, one selected cell that stays visible when the
// grid loses the focus and centred titles.
QTableView* MakeGrid(QWidget* parent) {
    auto* grid = Named(new QTableView(parent), "grid", "Записи журнала");
    grid->setVerticalHeader(new IndicatorHeader(grid));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setShowGrid(true);
    grid->setWordWrap(false);
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QPalette palette = grid->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
        palette.setColor(group, QPalette::HighlightedText,
                         palette.color(QPalette::Active, QPalette::HighlightedText));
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

// Asks "Будет удалено <counted>: <count>. Вы уверены, что хотите удалить?" with No preselected.
bool ConfirmDeletion(Operator& op, const char* counted, long long count) {
    Question question;
    question.text = std::string("Будет удалено ") + counted + ": " + std::to_string(count) +
                    ".\rВы уверены, что хотите удалить?";
    question.caption = kCaptionQuestion;
    question.icon = MessageIcon::Question;
    question.buttons = QuestionButtons::YesNo;
    question.defaultAnswer = Answer::No;
    return op.Ask(question) == Answer::Yes;
}

// "CSV" is UTF-8 with a byte-order mark, what spreadsheets of today read; Windows-1251 for the programs that
// need it; "Все файлы" keeps the encoding chosen last.
constexpr const char* kUtf8Filter = "CSV (*.csv)";
constexpr const char* kWindows1251Filter = "CSV, Windows-1251 (*.csv)";
constexpr const char* kAnyFileFilter = "Все файлы (*)";
// The dialog gives the chosen filter by the name it shows, without the pattern.
constexpr const char* kUtf8Name = "CSV";
constexpr const char* kWindows1251Name = "CSV, Windows-1251";

struct CsvTarget {
    std::filesystem::path file;
    CsvEncoding encoding;
};

// The save dialog for a CSV file: the encoding is chosen by the file type, `encoding` preselected; the
// name suggested is the journal's title with today's date. No value when cancelled.
std::optional<CsvTarget> AskCsvFile(QWidget* parent, QSettings& windowMemory, const char* title,
                                    CsvEncoding encoding) {
    static const QString kFolderKey = QStringLiteral("FileDialogs/JournalFolder");
    QFileDialog dialog(parent, "Сохранить в CSV-файл");
    dialog.setObjectName("SaveDialog");
    PrepareFileDialog(dialog, windowMemory, kFolderKey);
    // The two file types differ in the encoding only: their names say it.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({kUtf8Filter, kWindows1251Filter, kAnyFileFilter});
    dialog.selectNameFilter(encoding == CsvEncoding::Windows1251 ? kWindows1251Filter : kUtf8Filter);
    dialog.setDefaultSuffix("csv");
    dialog.selectFile(QString::fromUtf8(title) + " " + QDate::currentDate().toString("yyyy-MM-dd") + ".csv");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString file = dialog.selectedFiles().front();
    RememberFileFolder(windowMemory, kFolderKey, file);
    const QString type = dialog.selectedNameFilter();
    if (type == kWindows1251Name)
        return CsvTarget{ToUtf8(file), CsvEncoding::Windows1251};
    if (type == kUtf8Name)
        return CsvTarget{ToUtf8(file), CsvEncoding::Utf8};
    return CsvTarget{ToUtf8(file), encoding};
}

} // namespace

JournalWindow::JournalWindow(QWidget* parent, Operator& op, AppSettings& settings, QSettings& windowMemory,
                             const Journal& journal)
    : QDialog(parent), m_operator(op), m_settings(settings), m_windowMemory(windowMemory), m_journal(journal),
      m_toolBar(new QToolBar(this)), m_grid(MakeGrid(this)), m_status(new QStatusBar(this)) {
    Named(this, journal.objectName, journal.title);
    setWindowTitle(journal.title);
    setModal(true);
    setSizeGripEnabled(true);
    resize(journal.size);

    m_status->setObjectName("StatusBar");
    m_status->setSizeGripEnabled(false);

    m_toolBar->setObjectName("ToolBar");
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const struct {
        const char* name;
        const char* hint;
        QStyle::StandardPixmap icon;
        void (JournalWindow::*command)();
    } tools[] = {
        {"btnFilter", "Фильтровать записи", QStyle::SP_FileDialogContentsView, &JournalWindow::FilterRecords},
        {"btnRefresh", "Обновить", QStyle::SP_BrowserReload, &JournalWindow::RefreshLog},
        {"btnDelete", "Удалить записи", QStyle::SP_TrashIcon, &JournalWindow::DeleteRecords},
        {"btnSaveCSV", "Сохранить в CSV-файл", QStyle::SP_DialogSaveButton, &JournalWindow::SaveCsv},
        {"btnResetFilter", "Убрать фильтрование", QStyle::SP_DialogResetButton, &JournalWindow::RemoveFilter},
    };
    for (const auto& tool : tools) {
        QAction* action = AddTool(m_toolBar, tool.name, tool.hint, tool.icon);
        connect(action, &QAction::triggered, this, tool.command);
        // F5 refreshes, as in other programs' lists.
        if (tool.command == &JournalWindow::RefreshLog)
            action->setShortcut(Qt::Key_F5);
    }
}

JournalWindow::~JournalWindow() = default;

void JournalWindow::SetUp(JournalModel& model, QWidget* middle) {
    m_model = &model;
    m_grid->setModel(m_model);
    // The marker follows the current row.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, m_grid,
            [this] { m_grid->verticalHeader()->viewport()->update(); });
    // The reset that brings the count keeps the widths the operator may have given the columns meanwhile.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (!m_model->IsOpened())
            SizeColumns();
    });
    m_model->onOpened = [this](std::int64_t count) {
        m_status->showMessage(QString("Всего записей: %1").arg(count));
        if (count > 0)
            m_grid->setCurrentIndex(m_model->index(0, 1));
    };
    m_model->onFailed = [this](const std::string& shown, const std::string& detail) {
        m_model->Close();
        ProgramExceptionLog().WriteLog(detail);
        m_operator.ShowMessage(shown, kCaptionError, MessageIcon::Error);
    };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(middle, 1);
    layout->addWidget(m_status);
    SizeColumns();
}

double JournalWindow::ColumnScale(const QFontMetrics& metrics) {
    constexpr double kDesignDigitsWidth = 60.0;
    return std::max(1.0, metrics.horizontalAdvance(QStringLiteral("0123456789")) / kDesignDigitsWidth);
}

void JournalWindow::SizeColumns() {
    QHeaderView* titles = m_grid->horizontalHeader();
    const double scale = ColumnScale(m_grid->fontMetrics());
    // A title never clipped: a large font widens the letters of a title more than the digits.
    const int margins = 2 * titles->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, titles);
    int section = 0;
    for (const JournalColumn& column : m_model->Columns()) {
        const QString title = m_model->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
        const int width = column.width > 0 ? qRound(column.width * scale) : titles->defaultSectionSize();
        titles->resizeSection(section,
                              std::max(width, titles->fontMetrics().horizontalAdvance(title) + margins));
        ++section;
    }
    m_grid->setColumnHidden(0, true);
    ShowColumns();
}

void JournalWindow::RefreshLog() {
    m_status->clearMessage();
    OpenView();
}

void JournalWindow::done(int result) {
    m_model->Close();
    QDialog::done(result);
}

void JournalWindow::FilterRecords() {
    if (EditFilter())
        RefreshLog();
}

void JournalWindow::DeleteRecords() {
    if (!ConfirmDeletion(m_operator, m_journal.counted, m_model->Count()))
        return;
    if (m_journal.closeViewForDeletion) {
        m_model->Close();
        m_status->clearMessage();
    }
    // The deletion runs in a transaction of its own connection: when it fails, the filter stays.
    RunOffTheWindow(this, DeleteView());
    ClearFilter();
    RefreshLog();
}

void JournalWindow::SaveCsv() {
    const std::optional<CsvTarget> target =
        AskCsvFile(this, m_windowMemory, m_journal.title, m_settings.JournalCsvEncoding);
    if (!target)
        return;
    m_settings.JournalCsvEncoding = target->encoding;
    const std::optional<std::size_t> replaced =
        ExportCsvWithProgress(this, target->file, m_model->Count(), WriteCsv(target->encoding));
    // The file is readable as it is, but not the same as the journal: the operator is told.
    if (replaced && *replaced != 0)
        m_operator.ShowMessage(ReplacedCharactersMessage(*replaced), kCaptionWarning, MessageIcon::Warning);
}

void JournalWindow::RemoveFilter() {
    if (!IsFiltered())
        return;
    ClearFilter();
    RefreshLog();
}

} // namespace vexlor::desktop
