#pragma once

#include "link/LinkFixture.h"
#include "modem-sim/SimPdu.h"
#include "reception/Reception.h"
#include "support/JournalFixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace vexlor::testing {

// Every whole message the store announced.
class RecordingNotifier : public ArrivalNotifier {
public:
    void NotifyArrival(const std::string& sender, const std::string& text) override {
        arrivals.emplace_back(sender, text);
    }
    std::vector<std::pair<std::string, std::string>> arrivals;
};

// The system clock with a tick counter the test can move ahead, as if a minute had passed.
class MovableClock : public Clock {
public:
    std::uint32_t Tick() override { return SystemClock().Tick() + shift; }
    TDateTime Now() override { return SystemClock().Now(); }
    void Sleep(std::uint32_t milliseconds) override { SystemClock().Sleep(milliseconds); }
    std::atomic<std::uint32_t> shift{0};
};

struct StoredSms {
    std::string number;
    std::string text;
    bool full = false;
    std::string imei;
};

// A reception against a simulated modem on a pseudo-terminal, with short time-outs and an in-memory store.
// What the reception told its owner, in order.
class RecordingReceptionObserver : public ReceptionObserver {
public:
    void ReceptionSwitchedOff() override { events.push_back("off"); }
    void ImeiChanged(const std::string& imei) override { events.push_back("imei " + imei); }
    void SignalChanged(const SignalReading& r) override {
        events.push_back("signal " + std::to_string(r.rssi) + "," + std::to_string(r.ber));
    }
    std::vector<std::string> events;
};

class ReceptionFixture : public ::testing::Test {
protected:
    void StartModem(const sim::SimScenario& scenario) {
        modem = std::make_unique<SimulatedModem>(scenario);
        MakeReception();
    }

    // A reception on the modem of StartModem, as one start of the program makes it.
    void MakeReception() {
        reception = nullptr;
        ReceptionSetup setup;
        setup.portName = modem->Path();
        setup.profile = FastReception();
        // Short, but with room for a loaded machine.
        setup.profile.answerTimeout = 1500;
        setup.clock = &clock;
        setup.log = log.Sink();
        setup.localZone = [] { return 12; };
        setup.observer = &observer;
        reception = std::make_unique<Reception>(setup, op, db, notifier);
    }

    // Ticks as the owner's timer would until the condition holds or a few seconds have passed.
    bool TickUntil(const std::function<bool()>& condition) {
        for (int i = 0; i < 100; ++i) {
            if (condition())
                return true;
            reception->PollTick();
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollPeriodMs / 2));
        }
        return condition();
    }

    // Waits, without ticking, until the simulator has sent what the test made it send.
    bool SimulatorLogged(const std::string& key, std::size_t count = 1) {
        for (int i = 0; i < 300; ++i) {
            std::size_t seen = 0;
            for (const auto& entry : modem->Sim().LogEntries())
                seen += entry.contains(key);
            if (seen >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Gives whether the reception has read the text from the modem (it is in the traffic log).
    bool ReadFromModem(const std::string& text) const {
        std::string modemText;
        for (const auto& [entry, kind] : log.entries)
            if (kind == LogKind::GT_R)
                modemText += entry;
        return modemText.find(text) != std::string::npos;
    }

    std::size_t CommandCount(const std::string& command) const {
        const auto commands = modem->Commands();
        return static_cast<std::size_t>(std::count(commands.begin(), commands.end(), command));
    }

    // Deletions from the modem's memory, of any form.
    std::size_t DeletionCount() const {
        const auto commands = modem->Commands();
        return static_cast<std::size_t>(
            std::count_if(commands.begin(), commands.end(),
                          [](const std::string& c) { return c.rfind("AT+CMGD", 0) == 0; }));
    }

    std::vector<StoredSms> Rows() {
        std::vector<StoredSms> rows;
        Statement query =
            db.Prepare("SELECT Number, TextSMS, FullSMS, IMEI FROM ReceivedSMS ORDER BY ReceiveTimeSC");
        while (query.Step())
            rows.push_back(
                {query.Text("Number"), query.Text("TextSMS"), query.Bool("FullSMS"), query.Text("IMEI")});
        return rows;
    }

    std::vector<std::string> Arrived() const {
        std::vector<std::string> texts;
        for (const auto& arrival : notifier.arrivals)
            texts.push_back(arrival.second);
        return texts;
    }

    Database db = test::MemoryStore();
    RecordingOperator op;
    RecordingNotifier notifier;
    RecordingReceptionObserver observer;
    CapturedLog log;
    MovableClock clock;
    std::unique_ptr<SimulatedModem> modem;
    std::unique_ptr<Reception> reception;
};

// A single UCS2 message from the test's usual sender.
inline std::string SinglePdu(const std::string& text, int minute = 0) {
    test::DeliverSpec spec;
    spec.text = text;
    spec.scts = test::At(2024, 3, 1, 10, minute);
    return test::MakeDeliverPdu(spec);
}

inline std::string PartPdu(const std::string& text, int part, int parts, int reference = 7) {
    test::DeliverSpec spec;
    spec.text = text;
    spec.scts = test::At(2024, 3, 1, 11, part);
    spec.reference = reference;
    spec.parts = parts;
    spec.part = part;
    return test::MakeDeliverPdu(spec);
}

// The "+CMT:" lines a modem sends for a PDU.
inline std::string CmtLines(const std::string& pdu) {
    return "\r\n+CMT: ," + std::to_string(sim::PduLengthAfterSca(pdu)) + "\r\n" + pdu + "\r\n";
}

} // namespace vexlor::testing
