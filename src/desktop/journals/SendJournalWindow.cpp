#include "desktop/journals/SendJournalWindow.h"

#include "base/ExceptionLog.h"
#include "desktop/app/OffTheWindow.h"
#include "desktop/journals/CsvExport.h"
#include "desktop/journals/SendFilterDialog.h"
#include "journals/SendLogView.h"
#include "store/StoreLocation.h"

#include <QAction>
#include <QHeaderView>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace vexlor {

using namespace journal_window;

SendJournalWindow::SendJournalWindow(QWidget* parent, Operator& op)
    : QDialog(parent), m_operator(op), m_tools(MakeTools(this)), m_grid(MakeGrid(this)),
      m_model(new SendLogModel(this)), m_status(new QStatusBar(this)) {
    setObjectName("formNumberLog");
    setWindowTitle(QString::fromUtf8("Журнал отправки СМС"));
    setAccessibleName(windowTitle());
    setModal(true);
    setSizeGripEnabled(true);
    resize(1100, 520);

    m_grid->setModel(m_model);
    m_status->setObjectName("StatusBar");
    m_status->setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tools.bar);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_status);

    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        ApplyColumns(m_grid, SendLogModel::kColumns, 11);
        m_grid->setColumnHidden(0, true);
    });
    ApplyColumns(m_grid, SendLogModel::kColumns, 11);
    m_grid->setColumnHidden(0, true);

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

    connect(m_tools.filter, &QAction::triggered, this, &SendJournalWindow::FilterRecords);
    connect(m_tools.refresh, &QAction::triggered, this, &SendJournalWindow::RefreshLog);
    connect(m_tools.remove, &QAction::triggered, this, &SendJournalWindow::DeleteRecords);
    connect(m_tools.saveCsv, &QAction::triggered, this, &SendJournalWindow::SaveCsv);
    connect(m_tools.resetFilter, &QAction::triggered, this, &SendJournalWindow::RemoveFilter);
}

SendJournalWindow::~SendJournalWindow() = default;

SendLogFilter& SendJournalWindow::Filter() {
    static SendLogFilter filter;
    return filter;
}

void SendJournalWindow::ShowLog(QWidget* parent, Operator& op, const std::string& imei, TDateTime startTime) {
    SelectMailingRun(Filter(), imei, startTime);
    SendJournalWindow window(parent, op);
    window.RefreshLog();
    window.exec();
}

void SendJournalWindow::RefreshLog() {
    m_status->clearMessage();
    m_model->Open(Filter());
}

void SendJournalWindow::done(int result) {
    m_model->Close();
    QDialog::done(result);
}

void SendJournalWindow::FilterRecords() {
    SendFilterValues values;
    desktop::RunOffTheWindow(this, [&values](Database& db) { values = ReadSendFilterValues(db); });
    if (SendFilterDialog::Execute(this, Filter(), values))
        RefreshLog();
}

void SendJournalWindow::DeleteRecords() {
    if (!ConfirmDeletion(m_operator, "записей", m_model->Count()))
        return;
    // The view's query is closed for the statement; after a failure the grid stays empty until the
    // next refresh and the filter stays.
    m_model->Close();
    m_status->clearMessage();
    const auto filter = Filter();
    desktop::RunOffTheWindow(this, [&filter](Database& db) { SendLogView(db, filter).Delete(); });
    ResetFilter(Filter());
    RefreshLog();
}

void SendJournalWindow::SaveCsv() {
    const std::optional<std::filesystem::path> file = AskCsvFile(this);
    if (!file)
        return;
    const SendLogFilter filter = Filter();
    ExportCsvWithProgress(this, *file, m_model->Count(), [filter](Database& db, std::ostream& out) {
        SendLogView(db, filter).WriteCsv(out);
    });
}

void SendJournalWindow::RemoveFilter() {
    if (BuildSendWhere(Filter()).empty())
        return;
    ResetFilter(Filter());
    RefreshLog();
}

} // namespace vexlor
