#include "desktop/journals/SendJournalWindow.h"

#include "base/Operator.h"
#include "desktop/app/QtText.h"
#include "desktop/app/Widgets.h"
#include "desktop/journals/MailingSummaryWindow.h"
#include "desktop/journals/SendFilterDialog.h"
#include "journals/SendLogView.h"

#include <QAction>
#include <QTableView>
#include <QToolBar>

namespace vexlor::desktop {
namespace {

const JournalWindow::Journal kSendJournal = {.objectName = "formNumberLog",
                                             .title = "Журнал отправки СМС",
                                             .size = {1100, 520},
                                             .counted = "записей",
                                             .closeViewForDeletion = true};

} // namespace

SendJournalWindow::SendJournalWindow(QWidget* parent, Operator& op, AppSettings& settings,
                                     QSettings& windowMemory, SendLogFilter& filter)
    : JournalWindow(parent, op, settings, windowMemory, kSendJournal), m_filter(filter),
      m_model(new SendLogModel(this)), m_op(op), m_settings(settings), m_windowMemory(windowMemory) {
    SetUp(*m_model, Grid());
    ToolBar()->addSeparator();
    QAction* summary = ToolBar()->addAction(QIcon::fromTheme("x-office-spreadsheet"), "Итоги рассылки");
    summary->setObjectName("btnSummaryAction");
    summary->setToolTip("Итоги рассылки выбранной записи");
    Named(ToolBar()->widgetForAction(summary), "btnSummary", "Итоги рассылки");
    connect(summary, &QAction::triggered, this, &SendJournalWindow::ShowSummary);
}

void SendJournalWindow::ShowSummary() {
    const QModelIndex current = Grid()->currentIndex();
    if (!current.isValid()) {
        m_op.ShowMessage("Выберите запись рассылки, итоги которой нужно показать.", kCaptionInformation,
                         MessageIcon::Information);
        return;
    }
    // The grid shows a stored start "yyyy.mm.dd hh:nn:ss" as "dd.mm.yyyy hh:nn:ss"; any other as stored.
    const std::string name = ToUtf8(m_model->index(current.row(), 8).data().toString());
    std::string start = ToUtf8(m_model->index(current.row(), 9).data().toString());
    if (start.size() == 19 && start[2] == '.' && start[5] == '.')
        start = start.substr(6, 4) + "." + start.substr(3, 2) + "." + start.substr(0, 2) + start.substr(10);
    MailingSummaryWindow::ShowSummary(this, m_op, m_windowMemory, m_settings.JournalCsvEncoding, name, start);
}

SendJournalWindow::~SendJournalWindow() = default;

void SendJournalWindow::ShowLog(QWidget* parent, Operator& op, AppSettings& settings, QSettings& windowMemory,
                                SendLogFilter& filter, const std::string& imei, TDateTime startTime) {
    ShowLog(parent, op, settings, windowMemory, filter, std::vector<std::string>{imei}, startTime);
}

void SendJournalWindow::ShowLog(QWidget* parent, Operator& op, AppSettings& settings, QSettings& windowMemory,
                                SendLogFilter& filter, const std::vector<std::string>& imeis,
                                TDateTime startTime) {
    SelectMailingRun(filter, imeis, startTime);
    SendJournalWindow window(parent, op, settings, windowMemory, filter);
    window.RefreshLog();
    window.exec();
}

void SendJournalWindow::OpenView() {
    m_model->Open(m_filter);
}

bool SendJournalWindow::IsFiltered() const {
    return !BuildSendWhere(m_filter).empty();
}

void SendJournalWindow::ClearFilter() {
    ResetFilter(m_filter);
}

bool SendJournalWindow::EditFilter() {
    return EditFilterWith<SendFilterDialog>(m_filter, &ReadSendFilterValues);
}

JournalWindow::StoreWork SendJournalWindow::DeleteView() const {
    return [filter = m_filter](Database& db) { SendLogView(db, filter).Delete(); };
}

CsvExportJob::Write SendJournalWindow::WriteCsv(CsvEncoding encoding) const {
    return [filter = m_filter, encoding](Database& db, std::ostream& out) {
        return SendLogView(db, filter).WriteCsv(out, encoding);
    };
}

} // namespace vexlor::desktop
