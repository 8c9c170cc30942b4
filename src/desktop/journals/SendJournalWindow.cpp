#include "desktop/journals/SendJournalWindow.h"

#include "desktop/journals/SendFilterDialog.h"
#include "journals/SendLogView.h"

#include <QTableView>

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
      m_model(new SendLogModel(this)) {
    SetUp(*m_model, Grid());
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
