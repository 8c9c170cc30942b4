#include "reception/Reception.h"

#include "base/DeviceLoss.h"
#include "journals/ReceivedStoreIntake.h"
#include "link/ModemAnswers.h"
#include "link/ModemMemory.h"
#include "link/ModemPreparation.h"
#include "link/ResultLines.h"
#include "pdu/DeliverParser.h"

#include <cstdio>

namespace vexlor {

namespace {

// One read takes at most this much; a full read means more may be waiting.
constexpr std::size_t kReadSize = 255;
// A tick keeps reading while full reads come in, for at most this long.
constexpr std::uint32_t kReadBurstMs = 4000;
constexpr std::uint32_t kImeiRefreshMs = 60000;
// The memory is listed again this often, for messages whose indication a busy modem dropped.
constexpr std::uint32_t kMemorySweepMs = 60000;

std::string WithoutTrailingCr(const std::string& line) {
    return !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
}

ChannelHooks HooksOf(const ReceptionSetup& setup) {
    ChannelHooks hooks;
    hooks.clock = setup.clock != nullptr ? setup.clock : &SystemClock();
    hooks.log = setup.log;
    return hooks;
}

} // namespace

Reception::Reception(ReceptionSetup setup, Operator& op, Database& db, ArrivalNotifier& notifier)
    : m_setup(std::move(setup)), m_operator(op),
      m_clock(m_setup.clock != nullptr ? *m_setup.clock : SystemClock()),
      m_channel(m_setup.profile, op, HooksOf(m_setup)),
      m_store(db, notifier, ProgramLine(), [this] { return m_clock.Now(); }),
      m_intake(m_store, ProgramLine()),
      m_replies(db, m_setup.stopListReplies, ProgramLine(), [this] { return m_clock.Now(); }) {
    m_store.SetStoredMessageObserver(&m_replies);
}

ProgramLog Reception::ProgramLine() {
    return [this](const std::string& line) { m_channel.LogLine(WithoutTrailingCr(line)); };
}

Reception::~Reception() {
    // The port is never left open behind the owner's back; what arrived is not read any more.
    std::lock_guard guard(m_lock);
    m_channel.ClosePort();
}

void Reception::SetPortName(std::string portName) {
    std::lock_guard guard(m_lock);
    m_setup.portName = std::move(portName);
}

std::string Reception::IMEI() const {
    std::lock_guard guard(m_lock);
    return m_imei;
}

TDateTime Reception::StartTime() const {
    std::lock_guard guard(m_lock);
    return m_startTime;
}

int Reception::LocalZone() const {
    std::lock_guard guard(m_lock);
    return m_localZone;
}

bool Reception::StartReception() {
    std::lock_guard guard(m_lock);
    if (m_channel.IsOpen())
        return true;
    m_localZone = m_setup.localZone ? m_setup.localZone() : LocalTimeZoneQuarters();
    m_startTime = m_clock.Now();
    m_channel.ReceiveBuffer().clear();
    m_channel.PendingPduKind() = kPendingNone;
    m_channel.LogLine(kReceptionStartLine);
    if (!m_channel.OpenPort(m_setup.portName))
        return false;

    PreparationContext context;
    context.variant = PreparationVariant::Reception;
    context.timeZone = m_localZone;
    context.startTime = m_startTime;
    PreparationResult prepared;
    try {
        prepared = PrepareModem(m_channel, context, m_operator, m_intake);
    } catch (const StoreError& error) {
        SwitchOffRefusedWrite(error);
        return false;
    }
    if (!prepared.ok) {
        // The preparation has told the operator why; the end-of-reception line belongs to a reception
        // that ran.
        m_channel.ClosePort();
        return false;
    }
    m_imei = prepared.imei;
    m_imeiTick = prepared.imeiTick;
    m_sweepTick = m_clock.Tick();
    m_timerOn = true;
    m_active = true;
    if (m_setup.observer != nullptr)
        m_setup.observer->SignalChanged(prepared.signal);
    TellImei();
    return true;
}

void Reception::StopReception() {
    std::lock_guard guard(m_lock);
    if (!m_channel.IsOpen())
        return;
    m_timerOn = false;
    m_active = false;
    // One more tick, so that what arrived since the last one is still stored.
    Tick();
    if (!m_channel.IsOpen())
        return; // the device vanished during that tick, which has ended the reception
    m_channel.ClosePort();
    m_channel.LogLine(kReceptionEndLine);
}

bool Reception::PollTick() {
    std::lock_guard guard(m_lock);
    return Tick();
}

bool Reception::Tick() {
    if (!m_channel.IsOpen()) {
        m_timerOn = false;
        m_active = false;
        return false;
    }
    try {
        ReadIncomingLocked();
        if (m_channel.IsOpen())
            SweepMemoryLocked();
    } catch (const StoreError& error) {
        SwitchOffRefusedWrite(error);
        return false;
    }
    if (m_channel.IsOpen())
        RefreshImeiLocked();
    return m_timerOn && m_channel.IsOpen();
}

void Reception::ReadIncoming() {
    std::lock_guard guard(m_lock);
    if (!m_channel.IsOpen())
        return;
    try {
        ReadIncomingLocked();
    } catch (const StoreError& error) {
        SwitchOffRefusedWrite(error);
    }
}

void Reception::RefreshIMEI() {
    std::lock_guard guard(m_lock);
    if (m_channel.IsOpen())
        RefreshImeiLocked();
}

void Reception::ReadIncomingLocked() {
    const std::uint32_t t0 = m_clock.Tick();
    std::string chunk;
    do {
        m_clock.Sleep(1);
        if (!m_channel.ReadChunk(chunk, kReadSize)) {
            // The channel has logged the failure. A passing error leaves reception on for the next tick;
            // a device that is gone would fail every tick from now on.
            if (IsVanishedDevice(m_channel.LastReadError()))
                SwitchOffLostDevice();
            return;
        }
        // Also when nothing new came: a "+CMT:" that came in with the answer to one of our own commands
        // waits in the buffer, and nothing else may arrive for a long while to push it through.
        TakeIncomingMessages();
        if (chunk.empty())
            return;
    } while (chunk.size() == kReadSize && GetTickInterval(t0, m_clock.Tick()) <= kReadBurstMs);
}

void Reception::TakeIncomingMessages() {
    ResultLineKind kind;
    std::string text;
    // A read's own exchange appends to the buffer, so lines that come with it are taken here too.
    while (NextResultLine(m_channel, kind, text)) {
        if (kind == ResultLineKind::StoredIncoming) {
            ModemMemory(m_channel, m_intake).ImportOne(std::stoi(text), Intake());
        } else if (kind == ResultLineKind::IncomingSms && !text.empty()) {
            // A modem that hands a message to the port keeps no copy of it: it is stored, nothing deleted.
            m_intake.TakeStoredMessage(text, Intake());
        }
    }
}

void Reception::SweepMemoryLocked() {
    if (GetTickInterval(m_sweepTick, m_clock.Tick()) <= kMemorySweepMs)
        return;
    m_sweepTick = m_clock.Tick();
    ModemMemory(m_channel, m_intake).ImportAll(Intake());
}

void Reception::RefreshImeiLocked() {
    if (GetTickInterval(m_imeiTick, m_clock.Tick()) <= kImeiRefreshMs)
        return;
    std::string answer;
    if (!m_channel.SendAndCapture("AT+CGSN\r", "AT+CGSN", "OK", answer))
        return;
    const std::string before = m_imei;
    m_imei = ExtractImei(answer);
    if (m_imei.empty()) {
        if (!m_channel.SendAndCapture("AT+CGSN\r", "AT+CGSN", "OK", answer)) {
            if (before != m_imei)
                TellImei();
            return;
        }
        m_imei = ExtractImei(answer);
    }
    if (before != m_imei)
        TellImei();
    if (!m_imei.empty()) {
        m_imeiTick = m_clock.Tick();
        return;
    }
    m_channel.LogLine("I can't extract IMEI: \"" + answer + "\"");
}

void Reception::SwitchOffLostDevice() {
    m_timerOn = false;
    m_active = false;
    m_channel.ClosePort();
    m_channel.LogLine(kDeviceLostText);
    m_channel.LogLine(kReceptionEndLine);
    if (m_setup.observer != nullptr)
        m_setup.observer->ReceptionSwitchedOff();
    m_operator.ShowMessage(kDeviceLostText, kCaptionError, MessageIcon::Error);
}

void Reception::SwitchOffRefusedWrite(const StoreError& error) {
    m_timerOn = false;
    m_active = false;
    if (m_setup.detailLog)
        m_setup.detailLog(std::string(error.what()) + "\r", m_setup.profile.programKind);
    const std::string message = StoreErrorText(error) + "\r" + kReceptionRefusedWriteText;
    if (m_setup.detailLog)
        m_setup.detailLog(message + "\r", m_setup.profile.programKind);
    m_channel.ClosePort();
    m_channel.LogLine(kReceptionEndLine);
    if (m_setup.observer != nullptr)
        m_setup.observer->ReceptionSwitchedOff();
    m_operator.ShowMessage(message, kCaptionError, MessageIcon::Error);
}

void Reception::TellImei() {
    if (m_setup.observer != nullptr)
        m_setup.observer->ImeiChanged(m_imei);
}

} // namespace vexlor
