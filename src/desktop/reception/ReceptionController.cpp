#include "desktop/reception/ReceptionController.h"

#include "desktop/app/QtText.h"
#include "desktop/app/UiThread.h"
#include "store/StoreLocation.h"

#include <QMetaObject>
#include <QTimer>

namespace vexlor::desktop {

ReceptionController::ReceptionController(Operator& windowOperator, ArrivalNotifier& arrivals, Options options,
                                         QObject* parent)
    : QObject(parent), m_operator(windowOperator, this), m_options(std::move(options)) {
    if (!m_options.openDatabase)
        m_options.openDatabase = [] { return OpenStore(); };
    m_db = std::make_unique<Database>(m_options.openDatabase());
    ReceptionSetup setup = m_options.setup;
    setup.observer = this;
    m_reception = std::make_unique<Reception>(setup, m_operator, *m_db, arrivals);

    m_worker = new QObject;
    m_timer = new QTimer(m_worker);
    m_timer->setInterval(static_cast<int>(kPollPeriodMs));
    // A tick that took longer than the period is not followed by a burst of catch-up ticks.
    m_timer->setTimerType(Qt::CoarseTimer);
    connect(m_timer, &QTimer::timeout, m_worker, [this] { DoTick(); });
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.setObjectName("reception");
    m_thread.start();
    m_threadRunning = true;
}

ReceptionController::~ReceptionController() {
    Shutdown();
}

template <typename F> void ReceptionController::OnWorker(F&& work, Qt::ConnectionType type) {
    QMetaObject::invokeMethod(m_worker, std::forward<F>(work), type);
}

void ReceptionController::SetState(State state) {
    if (m_state.exchange(state) != state)
        emit stateChanged();
}

void ReceptionController::SwitchOn() {
    if (!CanSwitchOn())
        return;
    SetState(State::Starting);
    const std::string port = m_options.portName ? m_options.portName() : std::string();
    OnWorker([this, port] { DoStart(port); }, Qt::QueuedConnection);
}

void ReceptionController::SwitchOff() {
    if (!CanSwitchOff())
        return;
    SetState(State::Stopping);
    OnWorker([this] { DoStop(); }, Qt::QueuedConnection);
}

void ReceptionController::Shutdown() {
    if (!m_threadRunning)
        return;
    m_threadRunning = false;
    // The worker may be in a tick or a start that waits for the operator: this thread keeps serving
    // the questions while it waits for the switch-off to end.
    RunBesideEventLoop(nullptr, [this] { OnWorker([this] { DoStop(); }, Qt::BlockingQueuedConnection); });
    m_thread.quit();
    m_thread.wait();
}

bool ReceptionController::IsReceptionActive() const {
    return m_reception->IsReceptionActive();
}

void ReceptionController::StopReception() {
    if (!m_threadRunning)
        return;
    OnWorker([this] { DoStop(); }, Qt::BlockingQueuedConnection);
}

bool ReceptionController::StartReception() {
    if (!m_threadRunning)
        return false;
    bool started = false;
    SetState(State::Starting);
    QMetaObject::invokeMethod(
        m_worker, [this] { return DoStart(m_lastPort); }, Qt::BlockingQueuedConnection, &started);
    return started;
}

bool ReceptionController::DoStart(const std::string& port) {
    m_lastPort = port;
    m_reception->SetPortName(port);
    const bool started = m_reception->StartReception();
    if (started)
        m_timer->start();
    SetState(started ? State::On : State::Off);
    return started;
}

void ReceptionController::DoStop() {
    m_timer->stop();
    m_reception->StopReception();
    SetState(State::Off);
}

void ReceptionController::DoTick() {
    if (!m_reception->PollTick()) {
        m_timer->stop();
        SetState(State::Off);
    }
}

void ReceptionController::ReceptionSwitchedOff() {
    m_timer->stop();
    SetState(State::Off);
    emit switchedOffByDevice();
}

void ReceptionController::ImeiChanged(const std::string& imei) {
    emit imeiChanged(ToQt(imei));
}

} // namespace vexlor::desktop
