#pragma once

#include "base/Operator.h"
#include "base/TickClock.h"
#include "journals/ReceivedStore.h"
#include "journals/ReceivedStoreIntake.h"
#include "journals/StopListReplies.h"
#include "link/ModemChannel.h"
#include "mailing/ReceptionControl.h"
#include "reception/ReceptionObserver.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace vexlor {

inline constexpr const char* kReceptionStartLine = "====== Начало приема СМС ======";
inline constexpr const char* kReceptionEndLine = "====== Конец приема СМС ======";
// Shown and logged when the modem's device disappears while reception is on.
inline constexpr const char* kDeviceLostText = "Модем отключен от компьютера. Прием СМС выключен.";
// Shown and logged, after the store's reason, when the database refuses to store a received message.
inline constexpr const char* kReceptionRefusedWriteText =
    "Прием СМС выключен; принятые СМС хранятся в памяти модема, пока база данных не сможет их принять.";

// The owner's timer period: one PollTick every 100 ms while reception is on.
inline constexpr std::uint32_t kPollPeriodMs = 100;

// What a reception is set up with; the defaults are those of the program.
struct ReceptionSetup {
    std::string portName; // the configured COM port
    ChannelProfile profile = ReceptionProfile();
    Clock* clock = &SystemClock();
    std::function<void(std::string_view text, LogKind kind)> log = &AddLog;
    // Lines for the traffic log alone, never shown: the statement and SQLite's message of a refused write.
    std::function<void(std::string_view text, LogKind kind)> detailLog = &AddLog;
    // The computer's zone in quarter hours east of UTC, taken when reception starts.
    std::function<int()> localZone = &LocalTimeZoneQuarters;
    // Told of a switch-off the owner did not ask for, of the IMEI and of the signal; may be null.
    ReceptionObserver* observer = nullptr;
    // The stop list's reply settings at the moment a message arrives; none keeps the stop list out of it.
    StopListReplies::Settings stopListReplies;
};

// The reception of incoming SMS: while on, it holds the modem's port, reads what the modem sends on every
// tick of its owner's 100 ms timer, reads every message the modem announces from its memory, stores it and
// only then deletes it there, and keeps the IMEI current. A refused database write switches it off with the
// messages left in the modem's memory. Plain synchronous code: the owner (a timer, a command-line loop or a
// worker thread) drives the ticks; every operation holds one lock, so a tick never overlaps another tick or a
// switch-off asked for from another thread.
class Reception : public ReceptionControl {
public:
    Reception(ReceptionSetup setup, Operator& op, Database& db, ArrivalNotifier& notifier);
    ~Reception() override;
    Reception(const Reception&) = delete;
    Reception& operator=(const Reception&) = delete;

    // Opens the port and prepares the modem, importing and deleting what the SIM holds; true when
    // reception is on afterwards (also when it already was). A failure has been shown to the operator.
    bool StartReception() override;
    // Reads and stores what arrived since the last tick, then closes the port; nothing when off.
    void StopReception() override;
    bool IsReceptionActive() const override { return m_active; }

    // One tick of the timer: ReadIncoming, then RefreshIMEI. Gives whether the timer keeps running.
    bool PollTick();
    // Reads what the modem sent and stores every complete incoming message.
    void ReadIncoming();
    // Reads the IMEI again when the last successful read is more than a minute old.
    void RefreshIMEI();

    // The port the next start opens.
    void SetPortName(std::string portName);

    std::string IMEI() const;
    TDateTime StartTime() const;
    int LocalZone() const;

private:
    bool Tick();
    void ReadIncomingLocked();
    void RefreshImeiLocked();
    void TakeIncomingMessages();
    void SweepMemoryLocked();
    void SwitchOffLostDevice();
    void SwitchOffRefusedWrite(const StoreError& error);
    void TellImei();
    ProgramLog ProgramLine();
    IntakeContext Intake() const { return {m_localZone, m_startTime, m_imei}; }

    ReceptionSetup m_setup;
    Operator& m_operator;
    Clock& m_clock;
    ModemChannel m_channel;
    ReceivedStore m_store;
    ReceivedStoreIntake m_intake;
    StopListReplies m_replies;

    mutable std::mutex m_lock;
    std::atomic<bool> m_active{false}; // the port is open and the timer runs
    bool m_timerOn = false;
    int m_localZone = 12;
    TDateTime m_startTime = 0;
    std::string m_imei;
    std::uint32_t m_imeiTick = 0;
    std::uint32_t m_sweepTick = 0;
};

} // namespace vexlor
