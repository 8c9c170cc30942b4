#pragma once

#include "base/Settings.h"
#include "desktop/app/OffTheWindow.h"
#include "desktop/journals/CsvExport.h"
#include "store/Database.h"

#include <QDialog>
#include <QSize>
#include <functional>

class QFontMetrics;
class QSettings;
class QStatusBar;
class QTableView;
class QToolBar;

namespace vexlor {
class Operator;
}

namespace vexlor::desktop {

class JournalModel;

// What the journal windows share: the tool bar and its commands, the grid over the journal's model and
// the status bar with the record count. A journal gives its model, its filter and what its filter
// dialog, its deletion and its export do; refreshing, closing, deleting the view, the CSV export and
// removing the filter run here.
class JournalWindow : public QDialog {
    Q_OBJECT
public:
    // What a journal says of itself.
    struct Journal {
        const char* objectName; // by which the tests and the accessibility check find the window
        const char* title;
        QSize size;
        // The counted word of "Будет удалено <counted>: <count>.\rВы уверены, что хотите удалить?".
        const char* counted;
        // The view's query is closed for the deletion: after a failure the grid stays empty until the
        // next refresh.
        bool closeViewForDeletion = false;
    };

    ~JournalWindow() override;

    // The commands of the tool bar.
    void RefreshLog();
    void FilterRecords();
    void DeleteRecords();
    void SaveCsv();
    void RemoveFilter();

    QTableView* Grid() const { return m_grid; }

    // The column widths are given for an 8-point type whose ten digits take 60 pixels; a larger type
    // widens them in proportion so that a date and the titles stay readable (never narrower than given).
    static double ColumnScale(const QFontMetrics& metrics);

protected:
    using StoreWork = std::function<void(Database&)>;

    // The settings give and keep the CSV files' encoding, the window memory the folder of the last one.
    JournalWindow(QWidget* parent, Operator& op, AppSettings& settings, QSettings& windowMemory,
                  const Journal& journal);

    // Shows the journal's model in the grid, and places the tool bar, `middle` (the grid or what holds it)
    // and the status bar; the journal's constructor calls it once its own parts are made.
    void SetUp(JournalModel& model, QWidget* middle);
    QToolBar* ToolBar() const { return m_toolBar; }

    // The journal's own parts, over its filter.
    virtual void OpenView() = 0;
    virtual bool IsFiltered() const = 0;
    virtual void ClearFilter() = 0;
    // Runs the journal's filter dialog; true when the filter was changed with OK.
    virtual bool EditFilter() = 0;
    // The statements over a copy of the filter, so that they may run off the window.
    virtual StoreWork DeleteView() const = 0;
    virtual CsvExportJob::Write WriteCsv(CsvEncoding encoding) const = 0;
    // Shows or hides the columns after SizeColumns; the first stays hidden.
    virtual void ShowColumns() {}

    void done(int result) override;

    // Reads the values the filter dialog offers off the window, then runs the dialog over the filter.
    template <class Dialog, class Filter, class Values>
    bool EditFilterWith(Filter& filter, Values (*readValues)(Database&)) {
        Values values;
        RunOffTheWindow(this, [&values, readValues](Database& db) { values = readValues(db); });
        return Dialog::Execute(this, filter, values);
    }

private:
    // Gives the columns their widths and hides the first, the record's key, then lets the journal show or
    // hide the others; after every reset of a new view again, not after the one that brings its count.
    void SizeColumns();

    Operator& m_operator;
    AppSettings& m_settings;
    QSettings& m_windowMemory;
    const Journal m_journal;
    QToolBar* m_toolBar;
    QTableView* m_grid;
    JournalModel* m_model = nullptr;
    QStatusBar* m_status;
};

} // namespace vexlor::desktop
