#include "desktop/journals/ReceivedJournalWindow.h"

#include "base/ExceptionLog.h"
#include "base/OutsideText.h"
#include "desktop/app/OffTheWindow.h"
#include "desktop/journals/CsvExport.h"
#include "desktop/journals/ReceivedFilterDialog.h"
#include "journals/ReceivedLogView.h"
#include "store/StoreLocation.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace vexlor {

using namespace journal_window;

ReceivedJournalWindow::ReceivedJournalWindow(QWidget* parent, Operator& op)
    : QDialog(parent), m_operator(op), m_tools(MakeTools(this)),
      m_short(new QRadioButton(QString::fromUtf8("сокращенный"), this)),
      m_full(new QRadioButton(QString::fromUtf8("полный"), this)),
      m_splitter(new QSplitter(Qt::Vertical, this)), m_grid(MakeGrid(m_splitter)),
      m_textPanel(new QWidget(m_splitter)), m_text(new QPlainTextEdit(m_textPanel)),
      m_model(new ReceivedLogModel(this)), m_status(new QStatusBar(this)) {
    setObjectName("formReadSMSLog");
    setWindowTitle(QString::fromUtf8("Журнал принятых СМС"));
    setAccessibleName(windowTitle());
    setModal(true);
    setSizeGripEnabled(true);
    resize(900, 520);

    auto* viewLabel = new QLabel(QString::fromUtf8("Вид:"), this);
    m_tools.bar->addSeparator();
    m_tools.bar->addWidget(viewLabel);
    m_short->setObjectName("rbShort");
    m_short->setAccessibleName(m_short->text());
    m_full->setObjectName("rbFull");
    m_full->setAccessibleName(m_full->text());
    m_tools.bar->addWidget(m_short);
    m_tools.bar->addWidget(m_full);
    m_short->setChecked(true);

    m_grid->setModel(m_model);
    m_text->setObjectName("memoTextSMS");
    m_text->setReadOnly(true);
    m_textGuard = new desktop::ReadOnlyTextGuard(m_text);
    auto* textLabel = new QLabel(QString::fromUtf8("Текст СМС:"), m_textPanel);
    textLabel->setBuddy(m_text);
    m_text->setAccessibleName(QString::fromUtf8("Текст СМС:"));
    m_textPanel->setObjectName("pnlText");
    auto* panelLayout = new QVBoxLayout(m_textPanel);
    panelLayout->setContentsMargins(4, 2, 4, 2);
    panelLayout->addWidget(textLabel);
    panelLayout->addWidget(m_text, 1);
    m_splitter->setObjectName("Splitter");
    m_splitter->addWidget(m_grid);
    m_splitter->addWidget(m_textPanel);
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setChildrenCollapsible(false);

    m_status->setObjectName("StatusBar");
    m_status->setSizeGripEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tools.bar);
    layout->addWidget(m_splitter, 1);
    layout->addWidget(m_status);

    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        ApplyColumns(m_grid, ReceivedLogModel::kColumns, 8);
        SetViewMode(m_mode);
    });
    ApplyColumns(m_grid, ReceivedLogModel::kColumns, 8);
    SetViewMode(ReceivedViewMode::Short);

    m_model->onOpened = [this](std::int64_t count) {
        m_status->showMessage(RecordCountText(count));
        if (count > 0)
            m_grid->setCurrentIndex(m_model->index(0, 1));
    };
    m_model->onFailed = [this](const std::string& shown, const std::string& detail) {
        m_model->Close();
        ProgramExceptionLog().WriteLog(detail);
        m_operator.ShowMessage(shown, kCaptionError, MessageIcon::Error);
    };
    // Only the current row's own page matters: asking for it on every arrival would fetch it again each
    // time scrolling pushes it out of the cache.
    m_model->onRowsArrived = [this](int first, int last) {
        const int current = m_grid->currentIndex().row();
        if (current >= first && current <= last)
            ShowCurrentText();
    };
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { ShowCurrentText(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { ShowCurrentText(); });

    // Toggled rather than clicked: a screen reader's toggle action checks a button without a click.
    for (const auto& [button, mode] :
         {std::pair{m_short, ReceivedViewMode::Short}, std::pair{m_full, ReceivedViewMode::Full}})
        connect(button, &QRadioButton::toggled, this, [this, mode](bool on) {
            if (on && m_mode != mode)
                SetViewMode(mode);
        });
    connect(m_tools.filter, &QAction::triggered, this, &ReceivedJournalWindow::FilterRecords);
    connect(m_tools.refresh, &QAction::triggered, this, &ReceivedJournalWindow::RefreshLog);
    connect(m_tools.remove, &QAction::triggered, this, &ReceivedJournalWindow::DeleteRecords);
    connect(m_tools.saveCsv, &QAction::triggered, this, &ReceivedJournalWindow::SaveCsv);
    connect(m_tools.resetFilter, &QAction::triggered, this, &ReceivedJournalWindow::RemoveFilter);
}

ReceivedJournalWindow::~ReceivedJournalWindow() = default;

ReceivedLogFilter& ReceivedJournalWindow::Filter() {
    static ReceivedLogFilter filter;
    return filter;
}

void ReceivedJournalWindow::ShowLog(QWidget* parent, Operator& op) {
    ReceivedJournalWindow window(parent, op);
    window.RefreshLog();
    window.exec();
}

void ReceivedJournalWindow::RefreshLog() {
    m_status->clearMessage();
    SetViewMode(ReceivedViewMode::Short);
    m_model->Open(Filter());
}

void ReceivedJournalWindow::SetViewMode(ReceivedViewMode mode) {
    m_mode = mode;
    (mode == ReceivedViewMode::Short ? m_short : m_full)->setChecked(true);
    for (int column = 0; column < 8; ++column)
        m_grid->setColumnHidden(column, !ReceivedLogModel::IsShown(column, mode));
    m_textPanel->setVisible(mode == ReceivedViewMode::Full);
    if (mode == ReceivedViewMode::Full) {
        // A panel hidden while the splitter was laid out comes back with no height of its own.
        const QList<int> sizes = m_splitter->sizes();
        const int height = sizes.value(0) + sizes.value(1);
        if (sizes.value(1) < 60 && height > 120)
            m_splitter->setSizes({height - height / 4, height / 4});
    }
    ShowCurrentText();
}

void ReceivedJournalWindow::ShowCurrentText() {
    const ReceivedLogRow* row = m_model->RowAt(m_grid->currentIndex().row());
    const QString text = row ? QString::fromStdString(OutsideTextForDisplay(row->TextSMS)) : QString();
    if (m_text->toPlainText() != text)
        m_textGuard->Change([this, &text] { m_text->setPlainText(text); });
}

void ReceivedJournalWindow::done(int result) {
    m_model->Close();
    QDialog::done(result);
}

void ReceivedJournalWindow::FilterRecords() {
    ReceivedFilterValues values;
    desktop::RunOffTheWindow(this, [&values](Database& db) { values = ReadReceivedFilterValues(db); });
    if (ReceivedFilterDialog::Execute(this, Filter(), values))
        RefreshLog();
}

void ReceivedJournalWindow::DeleteRecords() {
    if (!ConfirmDeletion(m_operator, "СМС", m_model->Count()))
        return;
    // The deletion runs in a transaction of its own connection: when it fails, filter and view stay.
    const auto filter = Filter();
    desktop::RunOffTheWindow(this, [&filter](Database& db) { ReceivedLogView(db, filter).Delete(); });
    ResetFilter(Filter());
    RefreshLog();
}

void ReceivedJournalWindow::SaveCsv() {
    const std::optional<std::filesystem::path> file = AskCsvFile(this);
    if (!file)
        return;
    const ReceivedLogFilter filter = Filter();
    const ReceivedViewMode mode = m_mode;
    ExportCsvWithProgress(this, *file, m_model->Count(), [filter, mode](Database& db, std::ostream& out) {
        ReceivedLogView(db, filter).WriteCsv(out, mode);
    });
}

void ReceivedJournalWindow::RemoveFilter() {
    if (BuildReceivedWhere(Filter()).empty())
        return;
    ResetFilter(Filter());
    RefreshLog();
}

} // namespace vexlor
