#pragma once

#include "base/Settings.h"
#include "desktop/app/ReadOnlyTextGuard.h"
#include "desktop/app/SoundPlayer.h"
#include "desktop/mailing/MailingWorker.h"
#include "journals/ReceivedStore.h"
#include "mailing/MailingRun.h"

#include <QDialog>
#include <QString>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStyle;

namespace vexlor::desktop {

class MailingScheduleBox;
class ModemRowsGroup;

// What the mailing window works with besides the list: the main window's operator and settings, its
// reception, its arrival notification, the send journal and the sounds.
struct MailingWindowContext {
    Operator* op = nullptr;
    AppSettings* settings = nullptr;       // edited in place by the three settings fields
    ReceptionControl* reception = nullptr; // may be null: no reception to hand the port over with
    ArrivalNotifier* arrivals = nullptr;   // messages that arrive during a run; may be null
    SoundPlayer* sounds = nullptr;         // null: the desktop's sound theme
    // "Журнал": the send journal restricted to the run's start time and IMEI (the IMEIs of all its modems).
    std::function<void(const std::vector<std::string>& imeis, TDateTime startTime)> openJournal;
    // "Итоги": the figures of the run's mailing (the list and its start as the journal stores it).
    std::function<void(const std::string& listName, const std::string& startTime)> openSummary;
    // The run's own database connection, opened on its thread; null: the program's database.
    std::function<Database()> openDatabase;
    MailingEnvironment environment;
    // The further modems that mail the list with the setup's port (the MoreCOMPorts setting); empty: one.
    std::vector<std::string> morePorts;
};

// "Рассылка СМС": the modal mailing window. A run goes on a worker thread; the window shows its progress,
// statistics and signal, and stays usable while the run waits on the modem. With further modems a row per
// modem stands above the statistics, which then count the whole list.
// objectName "formStart", by which the tests and the accessibility check find it.
class MailingWindow : public QDialog {
    Q_OBJECT
public:
    MailingWindow(MailingWindowContext context, QWidget* parent = nullptr);
    ~MailingWindow() override;

    // The main window's Start mailing command: fills the window for the list and shows it modally.
    static void ShowMailing(QWidget* parent, MailingWindowContext context, const MailingSetup& setup);

    // Everything ShowMailing does before the window is shown.
    void Open(const MailingSetup& setup);
    bool IsRunning() const { return m_worker->IsRunning(); }

signals:
    // The run's thread has ended and every end step has run.
    void runFinished();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildWindow();
    QGroupBox* BuildSettingsGroup();
    QGroupBox* BuildProgressGroup();
    QGroupBox* BuildStatisticsGroup();
    void ConnectWorker();

    void OnStart();
    void OnStop();
    void OnReportClicked();
    void OnRunStarted();
    void OnStage(int stage);
    void OnStatistics(int total, int processed, int sent, int reports);
    void OnSignal(int level, const QString& hint);
    void OnRunEnded(bool journalAvailable);
    void OnFinished();
    void SetSettingsReadOnly(bool readOnly);
    void ShowReportControls();
    void SetProgressRed(bool red);
    void ShowTotals(const JointTotals& totals);
    void ScheduleRefresh();
    void Refresh();

    MailingWindowContext m_context;
    MailingSetup m_setup;
    std::unique_ptr<MailingWorker> m_worker;
    bool m_journalAvailable = false;
    // A run got past its questions and sent or waited: its end is then announced on the stage label.
    bool m_runStarted = false;
    bool m_labelsPinned = false;
    // Several modems: the figures of the whole list, and the reports of all its modems.
    std::optional<JointTotals> m_totals;
    int m_reportsCount = 0;
    bool m_sendingStage = false;
    QTimer m_refresh;

    QSpinBox* m_pause = nullptr;
    QSpinBox* m_reportWait = nullptr;
    QLabel* m_reportWaitLabel = nullptr;
    QCheckBox* m_report = nullptr;
    QCheckBox* m_sameModem = nullptr; // with further modems only
    MailingScheduleBox* m_schedule = nullptr;
    QLabel* m_stage = nullptr;
    QProgressBar* m_progress = nullptr;
    std::unique_ptr<QStyle> m_progressStyle;
    std::array<QLabel*, 6> m_levels{};
    QLabel* m_currentNumber = nullptr;
    QPlainTextEdit* m_text = nullptr;
    ReadOnlyTextGuard* m_textGuard = nullptr;
    QString m_shownText; // what m_text shows
    QLabel* m_total = nullptr;
    QLabel* m_processed = nullptr;
    QLabel* m_sent = nullptr;
    QLabel* m_reportsCaption = nullptr;
    QLabel* m_reports = nullptr;
    QLabel* m_stopListed = nullptr;     // "Пропущено (стоп-лист):" numbers the run skipped
    ModemRowsGroup* m_modems = nullptr; // with further modems only
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_journal = nullptr;
    QPushButton* m_summary = nullptr;
};

} // namespace vexlor::desktop
