#pragma once

#include "base/Operator.h"
#include "desktop/app/ReadOnlyTextGuard.h"
#include "desktop/journals/JournalModels.h"
#include "desktop/journals/JournalWindow.h"
#include "journals/ReceivedLogFilter.h"

#include <QDialog>

class QPlainTextEdit;
class QRadioButton;
class QSplitter;
class QStatusBar;
class QTableView;

namespace vexlor {

// The received-message journal window ("Журнал принятых СМС"): whole received messages as the filter
// selects them, in a short and a full view, with filtering, refresh, deletion and CSV export.
// objectName "formReadSMSLog", by which the tests and the accessibility check find it.
class ReceivedJournalWindow : public QDialog {
    Q_OBJECT
public:
    ReceivedJournalWindow(QWidget* parent, Operator& op);
    ~ReceivedJournalWindow() override;

    // Opens the journal modally with the filter of the previous opening.
    static void ShowLog(QWidget* parent, Operator& op);

    // The filter, kept for the whole run of the program.
    static ReceivedLogFilter& Filter();

    void RefreshLog();
    void SetViewMode(ReceivedViewMode mode);
    ReceivedViewMode ViewMode() const { return m_mode; }
    void FilterRecords();
    void DeleteRecords();
    void SaveCsv();
    void RemoveFilter();

    ReceivedLogModel* Model() const { return m_model; }
    QTableView* Grid() const { return m_grid; }

protected:
    void done(int result) override;

private:
    void ShowCurrentText();

    Operator& m_operator;
    journal_window::Tools m_tools;
    QRadioButton* m_short;
    QRadioButton* m_full;
    QSplitter* m_splitter;
    QTableView* m_grid;
    QWidget* m_textPanel;
    QPlainTextEdit* m_text;
    desktop::ReadOnlyTextGuard* m_textGuard;
    ReceivedLogModel* m_model;
    QStatusBar* m_status;
    ReceivedViewMode m_mode = ReceivedViewMode::Short;
};

} // namespace vexlor
