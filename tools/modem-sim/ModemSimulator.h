#pragma once

#include "modem-sim/SimScenario.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace vexlor::sim {

// A GSM modem on a pseudo-terminal: answers AT commands as the scenario says, sends the "+CMGS:"
// references and "+CDS:" status reports a real modem sends, and takes incoming messages as the last
// "AT+CNMI" asked: handed to the port as "+CMT:" (mt=2), kept in the SIM memory with a "+CMTI:"
// indication (mt=1) or kept silently; it logs what it got.
class ModemSimulator {
public:
    explicit ModemSimulator(SimScenario scenario);
    ~ModemSimulator();
    ModemSimulator(const ModemSimulator&) = delete;
    ModemSimulator& operator=(const ModemSimulator&) = delete;

    // Creates the terminal and, when linkPath is not empty, a symbolic link to it at linkPath.
    bool Open(const std::string& linkPath, std::string& error);
    const std::string& SlavePath() const { return m_slavePath; }

    // Answers until Stop; Start runs it on a thread of its own.
    void Run();
    void Start();
    void Stop();

    // From any thread: an incoming SMS-DELIVER as "+CMT:" now, or any raw text.
    void InjectIncoming(const std::string& pdu);
    void InjectRaw(const std::string& text);

    // The places of the SIM memory that hold a message, as of the last command or arrival.
    std::vector<int> StoredIndexes() const;

    // The log: one object per command ({"command": ...}) and per SMS-SUBMIT ({"submit": {...}}).
    std::vector<nlohmann::json> LogEntries() const;

private:
    using TimePoint = std::chrono::steady_clock::time_point;
    struct Scheduled {
        TimePoint due;
        std::string text;
    };

    void OnBytes(const char* data, std::size_t size);
    void OnCommand(const std::string& line);
    void OnSubmit(const std::string& pdu);
    bool Answer(const std::string& command);
    void Respond(const std::vector<std::string>& info, const std::string& final);
    void Emit(std::string text);
    void Flush();
    void Schedule(std::uint32_t delayMs, std::string text);
    void RunDue();
    void DeliverIncoming(const std::string& pdu);
    void Log(nlohmann::json entry);
    void PublishStored();
    std::uint32_t ElapsedMs() const;
    bool EchoFor(const std::string& command) const;

    SimScenario m_scenario;
    int m_master = -1;
    int m_slaveKeep = -1; // held open so the terminal survives the program's closing and reopening
    int m_wake[2] = {-1, -1};
    std::string m_slavePath;
    std::string m_linkPath;
    TimePoint m_start;

    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
    std::mutex m_injectMutex;
    std::deque<std::string> m_injected;
    mutable std::mutex m_logMutex;
    std::vector<nlohmann::json> m_log;
    std::vector<int> m_storedIndexes; // under m_logMutex

    // Protocol state, touched only by the thread that runs the simulator.
    bool m_echo = true;
    std::string m_line;
    bool m_inPdu = false;
    int m_pduLength = 0;
    std::string m_pdu;
    int m_sends = 0;
    int m_refused = 0;  // AT commands refused so far as a starting modem
    int m_listings = 0; // "AT+CMGL=4" received so far
    int m_nextReference = 0;
    int m_cnmiMt = 0;
    int m_cnmiDs = 0;
    std::vector<StoredMessage> m_stored;
    std::vector<bool> m_incomingFired;
    std::vector<Scheduled> m_scheduled;
    std::vector<std::string> m_out;
};

} // namespace vexlor::sim
