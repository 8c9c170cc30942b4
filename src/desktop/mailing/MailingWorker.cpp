#include "desktop/mailing/MailingWorker.h"

#include <QMetaObject>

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
    RequestStop();
    Join();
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
    m_stopAsked = false;
    m_error = nullptr;
    m_deviceLost = false;
    m_thread = std::thread([this, setup, options] { RunOnThread(setup, options); });
    return true;
}

void MailingWorker::RequestStop() {
    m_stopAsked = true;
    if (MailingRun* run = m_run.load())
        run->RequestStop();
}

void MailingWorker::RunOnThread(MailingSetup setup, MailingOptions options) {
    MailingOutcome outcome = MailingOutcome::Finished;
    std::string imei;
    TDateTime startTime = 0;
    bool deviceLost = false;
    std::exception_ptr error;
    try {
        Database db = m_openDatabase();
        MailingRun run(db, m_operator, *this, m_reception, m_environment);
        m_run = &run;
        // A Stop pressed before the run existed still counts.
        if (m_stopAsked)
            run.RequestStop();
        try {
            outcome = run.Start(setup, options);
        } catch (...) {
            error = std::current_exception();
        }
        m_run = nullptr;
        imei = run.Imei();
        startTime = run.StartTime();
        deviceLost = run.DeviceLost();
    } catch (...) {
        m_run = nullptr;
        error = std::current_exception();
    }
    // The results are handed over on the window's thread, where they are read.
    QMetaObject::invokeMethod(
        this,
        [this, outcome, imei, startTime, deviceLost, error] {
            Join();
            m_outcome = outcome;
            // A refused Start changes nothing of the window, the last run's journal entry included.
            if (outcome != MailingOutcome::Refused || error) {
                m_imei = imei;
                m_startTime = startTime;
            }
            m_deviceLost = deviceLost;
            m_error = error;
            m_running = false;
            emit finished();
        },
        Qt::QueuedConnection);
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
    emit signalChanged(indicator.level, QString::fromStdString(indicator.hint));
}

void MailingWorker::NotifyArrival(const std::string& sender, const std::string& text) {
    emit arrival(QString::fromStdString(sender), QString::fromStdString(text));
}

} // namespace vexlor::desktop
