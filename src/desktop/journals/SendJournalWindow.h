#pragma once

#include "base/Operator.h"
#include "desktop/journals/JournalModels.h"
#include "desktop/journals/JournalWindow.h"
#include "journals/SendLogFilter.h"

#include <QDialog>
#include <string>

class QStatusBar;
class QTableView;

namespace vexlor {

// The send journal window ("Журнал отправки СМС"): the records of NumberLog as the filter selects them,
// with filtering, refresh, deletion of exactly the records shown and CSV export.
// objectName "formNumberLog", by which the tests and the accessibility check find it.
class SendJournalWindow : public QDialog {
    Q_OBJECT
public:
    SendJournalWindow(QWidget* parent, Operator& op);
    ~SendJournalWindow() override;

    // Opens the journal modally. The main window passes no run and the previous filter stays; the mailing
    // window passes its modem's IMEI and the start of its run, and the journal shows only that run.
    static void ShowLog(QWidget* parent, Operator& op, const std::string& imei = {}, TDateTime startTime = 0);

    // The filter, kept for the whole run of the program.
    static SendLogFilter& Filter();

    // The commands of the tool bar.
    void RefreshLog();
    void FilterRecords();
    void DeleteRecords();
    void SaveCsv();
    void RemoveFilter();

    SendLogModel* Model() const { return m_model; }
    QTableView* Grid() const { return m_grid; }

protected:
    void done(int result) override;

private:
    Operator& m_operator;
    journal_window::Tools m_tools;
    QTableView* m_grid;
    SendLogModel* m_model;
    QStatusBar* m_status;
};

} // namespace vexlor
