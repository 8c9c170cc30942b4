#include "desktop/journals/SendJournalWindow.h"

#include "base/Operator.h"
#include "desktop/app/QtText.h"
#include "desktop/app/Widgets.h"
#include "desktop/journals/MailingSummaryWindow.h"
#include "desktop/journals/SendFilterDialog.h"
#include "journals/SendLogView.h"

#include <QAction>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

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
    : JournalWindow(parent, op, settings, windowMemory, kSendJournal), m_op(op), m_filter(filter),
      m_model(new SendLogModel(this)), m_settings(settings), m_windowMemory(windowMemory) {
    SetUp(*m_model, Grid());
    ToolBar()->addSeparator();
    QAction* summary = ToolBar()->addAction(QIcon::fromTheme("x-office-spreadsheet"), "Итоги рассылки");
    summary->setObjectName("btnSummaryAction");
    summary->setToolTip("Итоги рассылки выбранной записи");
    Named(ToolBar()->widgetForAction(summary), "btnSummary", "Итоги рассылки");
    connect(summary, &QAction::triggered, this, &SendJournalWindow::ShowSummary);
    const QString resendText = "Повторить неудачные";
    m_resendAction = ToolBar()->addAction(style()->standardIcon(QStyle::SP_DialogRetryButton), resendText);
    m_resendAction->setObjectName("btnResendFailedAction");
    m_resendAction->setToolTip("Повторить рассылку по номерам, которым не удалось отправить СМС в рассылке "
                               "текущей записи");
    // Its caption shows beside the icon: no other command of the bar looks like it.
    if (auto* button = qobject_cast<QToolButton*>(ToolBar()->widgetForAction(m_resendAction))) {
        Named(button, "btnResendFailed", resendText);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    m_resendAction->setEnabled(false);
    connect(m_resendAction, &QAction::triggered, this, &SendJournalWindow::ResendFailedCommand);
}

void SendJournalWindow::SetResendFailed(ResendFailed resend) {
    m_resend = std::move(resend);
    m_resendAction->setEnabled(static_cast<bool>(m_resend));
}

void SendJournalWindow::ResendFailedCommand() {
    if (!m_resend)
        return;
    const SendLogRow* row = m_model->RowAt(Grid()->currentIndex().row());
    if (row == nullptr || row->StartTime.empty()) {
        m_op.ShowMessage("Выберите запись рассылки, неудачные отправки которой нужно повторить.",
                         kCaptionWarning, MessageIcon::Warning);
        return;
    }
    // Copies: the refresh after the mailing replaces the row.
    const std::string name = row->Name;
    const std::string startTime = row->StartTime;
    m_resend(this, name, startTime);
    RefreshLog();
}

void SendJournalWindow::ShowSummary() {
    const SendLogRow* row = m_model->RowAt(Grid()->currentIndex().row());
    if (row == nullptr) {
        m_op.ShowMessage("Выберите запись рассылки, итоги которой нужно показать.", kCaptionInformation,
                         MessageIcon::Information);
        return;
    }
    MailingSummaryWindow::ShowSummary(this, m_op, m_windowMemory, m_settings.JournalCsvEncoding, row->Name,
                                      row->StartTime);
}

SendJournalWindow::~SendJournalWindow() = default;

void SendJournalWindow::ShowLog(QWidget* parent, Operator& op, AppSettings& settings, QSettings& windowMemory,
                                SendLogFilter& filter, const std::string& imei, TDateTime startTime) {
    ShowLog(parent, op, settings, windowMemory, filter, std::vector<std::string>{imei}, startTime);
}

void SendJournalWindow::ShowLog(QWidget* parent, Operator& op, AppSettings& settings, QSettings& windowMemory,
                                SendLogFilter& filter, const std::vector<std::string>& imeis,
                                TDateTime startTime, ResendFailed resend) {
    SelectMailingRun(filter, imeis, startTime);
    SendJournalWindow window(parent, op, settings, windowMemory, filter);
    window.SetResendFailed(std::move(resend));
    window.RefreshLog();
    window.exec();
}

void SendJournalWindow::OpenView() {
    m_model->Open(m_filter);
}

bool SendJournalWindow::IsFiltered() const {
    // The filter counts as set when it yields a condition, not when a field merely differs.
    return !BuildSendWhere(m_filter).empty();
}

void SendJournalWindow::ClearFilter() {
    ResetFilter(m_filter);
}

bool SendJournalWindow::EditFilter() {
    return EditFilterWith<SendFilterDialog>(m_filter, &ReadSendFilterValues);
}

JournalWindow::StoreWork SendJournalWindow::DeleteView() const {
    // The capture copies the filter: the work keeps the selection of the moment it was asked for,
    // whatever happens to m_filter later.
    return [filter = m_filter](Database& db) { SendLogView(db, filter).Delete(); };
}

CsvExportJob::Write SendJournalWindow::WriteCsv(CsvEncoding encoding) const {
    return [filter = m_filter, encoding](Database& db, std::ostream& out) {
        return SendLogView(db, filter).WriteCsv(out, encoding);
    };
}

} // namespace vexlor::desktop
