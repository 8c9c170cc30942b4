#include "desktop/mailing/MailingWorker.h"

#include "desktop/app/QtText.h"
#include "desktop/app/UiThread.h"

namespace vexlor::desktop {

MailingWorker::MailingWorker(Operator& windowOperator, QObject* askingWindow, ReceptionControl* reception,
                             std::function<Database()> openDatabase, MailingEnvironment environment,
                             QObject* parent)
    : QObject(parent), m_operator(windowOperator, askingWindow), m_reception(reception),
      m_openDatabase(std::move(openDatabase)), m_environment(std::move(environment)) {
    // The thread never pumps window messages: Stop reaches it through RequestStop.
    m_environment.hooks.pump = nullptr;
}

MailingWorker::~MailingWorker() {
    // The window refuses to close during a run, so a run still going here means that the event loops
    // have ended under it: the application quits. This thread now waits for the run without an event
    // loop; the run's questions are no longer waited for.
    if (m_running)
        StopAnswering();
    RequestStop();
    Join();
}

void MailingWorker::WaitChanged(GateReason, const std::string& stageText) {
    emit waitChanged(ToQt(stageText));
}

void MailingWorker::Join() {
    if (m_thread.joinable())
        m_thread.join();
}

bool MailingWorker::Start(const MailingSetup& setup, const MailingOptions& options) {
    if (m_running)
        return false;
    Join();
    m_running = true;
    {
        const std::lock_guard lock(m_runLock);
        m_stopAsked = false;
    }
    m_error = nullptr;
    m_deviceLost = false;
    m_thread = std::thread([this, setup, options] { RunOnThread(setup, options); });
    return true;
}

void MailingWorker::RequestStop() {
    // Under the lock the run cannot end its life between being looked up and being told.
    const std::lock_guard lock(m_runLock);
    m_stopAsked = true;
    if (m_run != nullptr)
        m_run->RequestStop();
}

// Shows the run to RequestStop for exactly as long as it exists.
class MailingWorker::PublishedRun {
public:
    PublishedRun(MailingWorker& worker, MailingRun& run) : m_worker(worker) {
        const std::lock_guard lock(m_worker.m_runLock);
        m_worker.m_run = &run;
        // A Stop pressed before the run existed still counts.
        if (m_worker.m_stopAsked)
            run.RequestStop();
    }
    ~PublishedRun() {
        const std::lock_guard lock(m_worker.m_runLock);
        m_worker.m_run = nullptr;
    }
    PublishedRun(const PublishedRun&) = delete;
    PublishedRun& operator=(const PublishedRun&) = delete;

private:
    MailingWorker& m_worker;
};

void MailingWorker::RunOnThread(MailingSetup setup, MailingOptions options) {
    MailingOutcome outcome = MailingOutcome::Finished;
    std::string imei;
    TDateTime startTime = 0;
    bool deviceLost = false;
    std::exception_ptr error;
    try {
        Database db = m_openDatabase();
        MailingRun run(db, m_operator, *this, m_reception, m_environment);
        const PublishedRun published(*this, run);
        try {
            outcome = run.Start(setup, options);
        } catch (...) {
            error = std::current_exception();
        }
        imei = run.Imei();
        startTime = run.StartTime();
        deviceLost = run.DeviceLost();
    } catch (...) {
        error = std::current_exception();
    }
    // The results are handed over on the window's thread, where they are read.
    QueueOn(this, [this, outcome, imei, startTime, deviceLost, error] {
        Join();
        // A refused Start changes nothing of the window, the last run's journal entry included.
        if (outcome != MailingOutcome::Refused || error) {
            m_imei = imei;
            m_startTime = startTime;
        }
        m_deviceLost = deviceLost;
        m_error = error;
        m_running = false;
        emit finished();
    });
}

template <class Change> void MailingWorker::UpdateFigures(Change change) {
    bool tell = false;
    {
        const std::lock_guard lock(m_figuresLock);
        change(m_figures);
        tell = !std::exchange(m_figuresPosted, true);
    }
    if (tell)
        emit figuresChanged();
}

MailingWorker::Figures MailingWorker::TakeFigures() {
    const std::lock_guard lock(m_figuresLock);
    m_figuresPosted = false;
    return std::exchange(m_figures, {});
}

void MailingWorker::CurrentNumberChanged(const std::string& label) {
    UpdateFigures([&](Figures& figures) { figures.number = label; });
}

void MailingWorker::TextChanged(const std::string& text) {
    UpdateFigures([&](Figures& figures) { figures.text = text; });
}

void MailingWorker::StatisticsChanged(const MailingStatistics& s) {
    UpdateFigures([&](Figures& figures) { figures.statistics = s; });
}

void MailingWorker::ProgressChanged(int position, int maximum) {
    UpdateFigures([&](Figures& figures) { figures.progress = std::pair{position, maximum}; });
}

void MailingWorker::SignalChanged(const SignalIndicator& indicator) {
    emit signalChanged(indicator.level, ToQt(indicator.hint));
}

void MailingWorker::NotifyArrival(const std::string& sender, const std::string& text) {
    emit arrival(ToQt(sender), ToQt(text));
}

} // namespace vexlor::desktop
