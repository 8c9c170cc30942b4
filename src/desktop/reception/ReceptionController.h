#pragma once

#include "desktop/app/QueuedOperator.h"
#include "reception/Reception.h"
#include "reception/ReceptionObserver.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

class QTimer;

namespace vexlor::desktop {

// The main window's reception on a worker thread of its own: the switches start and stop it there, the
// 100 ms timer ticks there, and its questions and messages reach the window's operator through blocking
// queued calls. A mailing (on its own thread) hands the port over through ReceptionControl, whose calls
// wait for the worker. Lives on the user-interface thread; its signals arrive there.
class ReceptionController : public QObject, public ReceptionControl, private ReceptionObserver {
    Q_OBJECT
public:
    enum class State { Off, Starting, On, Stopping };

    struct Options {
        // The configured COM port, read on the user-interface thread at every switch-on.
        std::function<std::string()> portName;
        // The reception's own database connection; null: the program's database.
        std::function<Database()> openDatabase;
        // Profile, clock, traffic log and time zone of the reception (the port name is taken above).
        ReceptionSetup setup;
    };

    ReceptionController(Operator& windowOperator, ArrivalNotifier& arrivals, Options options,
                        QObject* parent = nullptr);
    ~ReceptionController() override;
    ReceptionController(const ReceptionController&) = delete;
    ReceptionController& operator=(const ReceptionController&) = delete;

    // "Включить прием СМС": returns at once; the start runs on the worker (State::Starting meanwhile).
    void SwitchOn();
    // "Выключить прием СМС": returns at once; the last tick and the closing run on the worker.
    void SwitchOff();
    // Closing the main window: switches reception off and waits, with the interface alive, until the tick
    // or start in progress and the switch-off have ended; then ends the worker thread.
    void Shutdown();

    State CurrentState() const { return m_state; }
    // The switch-on controls are usable only when reception is off, the switch-off ones only when it is
    // on; while it starts or stops, neither.
    bool CanSwitchOn() const { return m_state == State::Off && m_threadRunning; }
    bool CanSwitchOff() const { return m_state == State::On; }

    // ReceptionControl, for a mailing's thread: each call waits until the worker has done it. Never
    // called on the user-interface thread.
    bool IsReceptionActive() const override;
    void StopReception() override;
    bool StartReception() override;

signals:
    // The state changed: the owner updates the two switches and their menu items.
    void stateChanged();
    void imeiChanged(const QString& imei);
    // The modem's device went away and reception is off (the operator has been told).
    void switchedOffByDevice();

private:
    bool DoStart(const std::string& port);
    void DoStop();
    void DoTick();
    void SetState(State state);
    template <typename F> void OnWorker(F&& work, Qt::ConnectionType type);

    // ReceptionObserver, called on the worker thread.
    void ReceptionSwitchedOff() override;
    void ImeiChanged(const std::string& imei) override;

    QueuedOperator m_operator;
    Options m_options;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<Reception> m_reception;
    QThread m_thread;
    QObject* m_worker = nullptr; // lives on m_thread
    QTimer* m_timer = nullptr;   // a child of m_worker
    std::atomic<State> m_state{State::Off};
    std::atomic<bool> m_threadRunning{false};
    std::string m_lastPort; // touched on the worker only
};

} // namespace vexlor::desktop
