#pragma once

#include "desktop/journals/JournalModels.h"
#include "desktop/journals/JournalWindow.h"
#include "journals/SendLogFilter.h"

#include <functional>
#include <string>
#include <vector>

namespace vexlor::desktop {

// The send journal window ("Журнал отправки СМС"): the records of NumberLog as the filter selects them,
// with filtering, refresh, deletion of exactly the records shown and CSV export.
// objectName "formNumberLog", by which the tests and the accessibility check find it.
class SendJournalWindow : public JournalWindow {
    Q_OBJECT
public:
    // The filter is the caller's: it outlives the window, so that the next opening starts from it.
    SendJournalWindow(QWidget* parent, Operator& op, AppSettings& settings, QSettings& windowMemory,
                      SendLogFilter& filter);
    ~SendJournalWindow() override;

    // "Повторить неудачные": a new mailing of the list to the numbers that its mailing of the current row
    // did not reach, from the list's name and the mailing's start time as kept; the journal window is the
    // parent of the mailing window.
    using ResendFailed =
        std::function<void(QWidget* parent, const std::string& listName, const std::string& startTime)>;
    // Without it the command is greyed out.
    void SetResendFailed(ResendFailed resend);
    void ResendFailedCommand();

    // Opens the journal modally. The main window passes no run and the previous filter stays; the mailing
    // window passes its modem's IMEI and the start of its run, and the journal shows only that run.
    static void ShowLog(QWidget* parent, Operator& op, AppSettings& settings, QSettings& windowMemory,
                        SendLogFilter& filter, const std::string& imei = {}, TDateTime startTime = 0);
    // A mailing through several modems: its records under any of their IMEIs. The main window's journal
    // gets the program's resend of a mailing's failed numbers.
    static void ShowLog(QWidget* parent, Operator& op, AppSettings& settings, QSettings& windowMemory,
                        SendLogFilter& filter, const std::vector<std::string>& imeis, TDateTime startTime,
                        ResendFailed resend = {});

    SendLogModel* Model() const { return m_model; }

    // "Итоги рассылки": the figures of the current record's mailing.
    void ShowSummary();

protected:
    void OpenView() override;
    bool IsFiltered() const override;
    void ClearFilter() override;
    bool EditFilter() override;
    StoreWork DeleteView() const override;
    CsvExportJob::Write WriteCsv(CsvEncoding encoding) const override;

private:
    Operator& m_op;
    SendLogFilter& m_filter;
    SendLogModel* m_model;
    ResendFailed m_resend;
    QAction* m_resendAction = nullptr;
    AppSettings& m_settings;
    QSettings& m_windowMemory;
};

} // namespace vexlor::desktop
