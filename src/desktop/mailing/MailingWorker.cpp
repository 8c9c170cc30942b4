#include "desktop/mailing/MailingWorker.h"

#include "base/TextTrim.h"
#include "desktop/app/QtText.h"
#include "desktop/app/UiThread.h"
#include "journals/JournalText.h"

#include <algorithm>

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
    m_joint.reset(); // waits for every modem's run
}

void MailingWorker::WaitChanged(GateReason, const std::string& stageText) {
    emit waitChanged(ToQt(stageText));
}

void MailingWorker::Join() {
    if (m_thread.joinable())
        m_thread.join();
}

bool MailingWorker::Start(const MailingSetup& setup, const MailingOptions& options,
                          const std::vector<std::string>& morePorts) {
    if (m_running)
        return false;
    Join();
    {
        const std::lock_guard lock(m_runLock);
        m_stopAsked = false;
        m_joint.reset();
    }
    m_running = true;
    m_error = nullptr;
    m_deviceLost = false;
    m_jointRun = !morePorts.empty();
    if (m_jointRun) {
        StartJoint(setup, options, morePorts);
        return true;
    }
    m_thread = std::thread([this, setup, options] { RunOnThread(setup, options); });
    return true;
}

void MailingWorker::StartJoint(const MailingSetup& setup, const MailingOptions& options,
                               const std::vector<std::string>& morePorts) {
    JointMailing::Hooks hooks;
    hooks.openDatabase = m_openDatabase;
    hooks.environment = [this](std::size_t, const std::string&) { return m_environment; };
    // The rows are read from the mailing when the window takes the figures, not copied at every change.
    hooks.figuresChanged = [this] { UpdateFigures([this](Figures&) { m_modemsChanged = true; }); };
    // On the last run's thread, which then only returns: joining it on the window's thread cannot wait
    // for the window.
    hooks.finished = [this] { QueueOn(this, [this] { FinishJoint(); }); };
    hooks.reception = m_reception;
    hooks.firstObserver = this;
    JointMailingSetup joint{setup.listId, setup.listName, setup.messageTemplate, {setup.portName}};
    joint.ports.insert(joint.ports.end(), morePorts.begin(), morePorts.end());
    joint.resendFailedOf = setup.resendFailedOf;
    {
        const std::lock_guard lock(m_runLock);
        m_joint = std::make_unique<JointMailing>(m_operator, std::move(hooks));
    }
    m_joint->Start(joint, options);
}

void MailingWorker::FinishJoint() {
    m_joint->Wait();
    const std::vector<JointRunResult>& results = m_joint->Results();
    const JointRunResult& first = results.front();
    // As with one modem: a refused Start keeps the last run's journal entry.
    if (first.outcome != MailingOutcome::Refused || first.error) {
        m_imei = first.imei;
        m_startTime = first.startTime;
        m_imeis.clear();
        for (const JointRunResult& result : results)
            if (!result.imei.empty() && std::ranges::find(m_imeis, result.imei) == m_imeis.end())
                m_imeis.push_back(result.imei);
    }
    m_deviceLost = std::ranges::any_of(results, [](const JointRunResult& r) { return r.deviceLost; });
    m_error = m_joint->FirstError();
    UpdateFigures([this](Figures&) { m_modemsChanged = true; });
    // The journal once any modem has sent under the mailing's start time with a whole IMEI; the beep once
    // any modem has gone to its end, as a single run beeps.
    const bool journal = m_startTime != 0 && std::ranges::any_of(m_imeis, [](const std::string& imei) {
                             return CharacterCount(TrimBlanks(imei)) >= 15;
                         });
    emit runEnded(journal);
    if (std::ranges::any_of(results, [](const JointRunResult& r) {
            return r.started && r.outcome == MailingOutcome::Finished && !r.error;
        }))
        emit informationBeep();
    m_running = false;
    emit finished();
}

void MailingWorker::RequestStop() {
    // Under the lock the run cannot end its life between being looked up and being told.
    const std::lock_guard lock(m_runLock);
    m_stopAsked = true;
    if (m_run != nullptr)
        m_run->RequestStop();
    if (m_joint)
        m_joint->RequestStop(); // every modem, each after its send in flight
}

// With several modems the mailing's end is told once, when every modem has ended (FinishJoint).
void MailingWorker::RunEnded(bool journalAvailable) {
    if (!m_jointRun)
        emit runEnded(journalAvailable);
}

void MailingWorker::InformationBeep() {
    if (!m_jointRun)
        emit informationBeep();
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
            m_imeis = {imei};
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
    Figures figures;
    bool modems = false;
    {
        const std::lock_guard lock(m_figuresLock);
        m_figuresPosted = false;
        modems = std::exchange(m_modemsChanged, false);
        figures = std::exchange(m_figures, {});
    }
    // The mailing's own lock, not this one, guards its figures: a run's thread holds this one only to
    // note that they changed.
    if (modems && m_joint) {
        figures.modems = m_joint->Figures();
        figures.totals = m_joint->Totals();
    }
    return figures;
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
