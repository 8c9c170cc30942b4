#pragma once

#include "desktop/journals/JournalModels.h"
#include "desktop/journals/JournalWindow.h"
#include "journals/ReceivedLogFilter.h"

class QPlainTextEdit;
class QRadioButton;
class QSplitter;

namespace vexlor::desktop {

class ReadOnlyTextGuard;

// The received-message journal window ("Журнал принятых СМС"): whole received messages as the filter
// selects them, in a short and a full view, with filtering, refresh, deletion and CSV export.
// objectName "formReadSMSLog", by which the tests and the accessibility check find it.
class ReceivedJournalWindow : public JournalWindow {
    Q_OBJECT
public:
    // The filter is the caller's: it outlives the window, so that the next opening starts from it.
    ReceivedJournalWindow(QWidget* parent, Operator& op, AppSettings& settings, QSettings& windowMemory,
                          ReceivedLogFilter& filter);
    ~ReceivedJournalWindow() override;

    // Opens the journal modally with the filter of the previous opening.
    static void ShowLog(QWidget* parent, Operator& op, AppSettings& settings, QSettings& windowMemory,
                        ReceivedLogFilter& filter);

    void SetViewMode(ReceivedViewMode mode);
    ReceivedViewMode ViewMode() const { return m_mode; }

    ReceivedLogModel* Model() const { return m_model; }

protected:
    // What the view mode decides: every opening starts in the short view, the columns are those of the
    // mode, and so are those of the CSV file.
    void OpenView() override;
    void ShowColumns() override;
    CsvExportJob::Write WriteCsv(CsvEncoding encoding) const override;
    // The filter's parts.
    bool EditFilter() override;
    bool IsFiltered() const override;
    void ClearFilter() override;
    StoreWork DeleteView() const override;

private:
    void ShowCurrentText();

    ReceivedLogFilter& m_filter;
    ReceivedLogModel* m_model;
    QRadioButton* m_short;
    QRadioButton* m_full;
    QSplitter* m_splitter;
    QWidget* m_textPanel;
    QPlainTextEdit* m_text;
    ReadOnlyTextGuard* m_textGuard;
    ReceivedViewMode m_mode = ReceivedViewMode::Short;
};

} // namespace vexlor::desktop
