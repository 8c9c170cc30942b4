#pragma once

#include "desktop/app/QueuedOperator.h"
#include "mailing/JointMailing.h"
#include "mailing/MailingRun.h"
#include "store/Database.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace vexlor::desktop {

// Runs one mailing at a time on a thread of its own, with a database connection of its own. What the run
// shows arrives as queued signals on the thread that owns the worker (the window's); its questions and
// messages go to the window's operator through blocking queued calls. The figures of the numbers (current
// number, text, statistics, progress) are not sent one by one: the run keeps their latest values, and
// the window takes them when it shows them (TakeFigures); `figuresChanged` tells it, once, that there is
// something new to take.
//
// With further ports the list goes out through all of them at once (a JointMailing: one run and one
// thread per modem); the first port's run shows in the window as a single run does, and the rows of the
// modems and the figures of the whole mailing come with the figures. The run's end (runEnded, the beep,
// finished) is told once, when every modem has ended.
class MailingWorker : public QObject, private MailingObserver {
    Q_OBJECT
public:
    // `openDatabase` opens the run's own connection on the worker thread.
    MailingWorker(Operator& windowOperator, QObject* askingWindow, ReceptionControl* reception,
                  std::function<Database()> openDatabase, MailingEnvironment environment = {},
                  QObject* parent = nullptr);
    ~MailingWorker() override;
    MailingWorker(const MailingWorker&) = delete;
    MailingWorker& operator=(const MailingWorker&) = delete;

    // Starts a run, through `setup.port` and every port of `morePorts`; false while one is still going.
    bool Start(const MailingSetup& setup, const MailingOptions& options,
               const std::vector<std::string>& morePorts = {});
    // The Stop button; the run ends at its next check. Any thread.
    void RequestStop();
    bool IsRunning() const { return m_running; }

    // What the last run ended with; valid after `finished`.
    const std::string& Imei() const { return m_imei; }
    // Its modems' IMEIs, the first modem's first.
    const std::vector<std::string>& Imeis() const { return m_imeis; }
    TDateTime StartTime() const { return m_startTime; }
    bool DeviceLost() const { return m_deviceLost; }
    // The error the last run ended with, to be raised again on the window's thread; null when none.
    std::exception_ptr Error() const { return m_error; }

    // The latest figures of the run, each present when it changed since the last call.
    struct Figures {
        std::optional<std::string> number; // the current number label
        std::optional<std::string> text;
        std::optional<MailingStatistics> statistics;
        std::optional<std::pair<int, int>> progress; // position, maximum
        // Several modems: their rows and the figures of the whole list.
        std::optional<std::vector<ModemFigures>> modems;
        std::optional<JointTotals> totals;
    };
    // Takes what changed; the next change raises `figuresChanged` again. On the worker's own thread (the
    // window's).
    Figures TakeFigures();

signals:
    void runStarted();
    void stageChanged(int stage); // a MailingStage
    // The first change of the figures since the window last took them.
    void figuresChanged();
    void signalChanged(int level, const QString& hint);
    void runEnded(bool journalAvailable);
    void informationBeep();
    void arrival(const QString& sender, const QString& text);
    // The thread has ended: the end steps have run (the list's lock is clear, reception restored).
    void finished();

private:
    void RunOnThread(MailingSetup setup, MailingOptions options);
    void StartJoint(const MailingSetup& setup, const MailingOptions& options,
                    const std::vector<std::string>& morePorts);
    void FinishJoint();
    void Join();

    // MailingObserver, called on the worker thread.
    void RunStarted() override { emit runStarted(); }
    void StageChanged(MailingStage stage) override { emit stageChanged(static_cast<int>(stage)); }
    void CurrentNumberChanged(const std::string& label) override;
    void TextChanged(const std::string& text) override;
    void StatisticsChanged(const MailingStatistics& s) override;
    void ProgressChanged(int position, int maximum) override;
    void SignalChanged(const SignalIndicator& indicator) override;
    void RunEnded(bool journalAvailable) override;
    void InformationBeep() override;
    void NotifyArrival(const std::string& sender, const std::string& text) override;

    // On the run's thread: notes a change, telling the window unless it was already told.
    template <class Change> void UpdateFigures(Change change);

    QueuedOperator m_operator;
    ReceptionControl* m_reception;
    std::function<Database()> m_openDatabase;
    MailingEnvironment m_environment;

    std::thread m_thread;
    std::atomic<bool> m_running{false};
    // The run on the worker's stack, shown to RequestStop (any thread) while it exists.
    class PublishedRun;
    std::mutex m_runLock;
    MailingRun* m_run = nullptr; // under m_runLock
    bool m_stopAsked = false;    // under m_runLock

    std::string m_imei;
    std::vector<std::string> m_imeis;
    TDateTime m_startTime = 0;
    bool m_deviceLost = false;
    std::exception_ptr m_error;

    // Several modems: set on this thread before the runs' threads start, kept after the end for its
    // last figures until the next start.
    std::unique_ptr<JointMailing> m_joint;
    bool m_jointRun = false;

    std::mutex m_figuresLock;
    Figures m_figures;            // under m_figuresLock
    bool m_modemsChanged = false; // under m_figuresLock
    bool m_figuresPosted = false; // under m_figuresLock
};

} // namespace vexlor::desktop
