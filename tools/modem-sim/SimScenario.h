#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace vexlor::sim {

// A message kept in the simulated SIM memory, listed by "AT+CMGL=4".
struct StoredMessage {
    int index = 1;
    int stat = 0; // 0 received unread, 1 received read, 2 stored unsent, 3 stored sent
    std::string pdu;
};

// How the k-th "AT+CMGS" (counted from 1) fails.
enum class SendFailureMode { Error, CmsError, Silence };

struct SendFailure {
    int send = 1;
    SendFailureMode mode = SendFailureMode::Error;
};

// An incoming SMS-DELIVER sent as "+CMT:", either at a time after the start or after a command.
struct IncomingMessage {
    std::string pdu;
    std::optional<std::uint32_t> atMs;
    std::string afterCommand; // prefix of the command that triggers it
    std::uint32_t delayMs = 0;
};

// Everything a scenario file can set; the defaults are a healthy modem.
struct SimScenario {
    bool echo = true;
    std::vector<std::string> noEchoFor; // commands answered without their echo
    int rssi = 20;
    int ber = 0;
    std::string imei = "356938035643809";
    bool refuseFirstCnmi = false;  // "AT+CNMI=2,..." answered ERROR
    bool cmglError = false;        // "AT+CMGL=4" answered ERROR
    std::vector<int> failListings; // these "AT+CMGL=4" (counted from 1) answered ERROR
    bool dropIndications = false;  // messages kept in the SIM without their "+CMTI:", as a busy modem may
    std::vector<StoredMessage> stored;
    int firstReference = 0; // the first "+CMGS:" reference
    std::vector<SendFailure> failSends;
    std::uint32_t reportDelayMs = 1000;
    std::vector<int> reportStatuses{0}; // one "+CDS:" per entry, reportDelayMs apart
    // Held-back answers of the send exchange, to catch a program between the steps: the "> " prompt comes
    // this long after "AT+CMGS=" (the modem takes the message body at once), and "+CMGS:" with "OK" this
    // long after an accepted message body.
    std::uint32_t promptDelayMs = 0;
    std::uint32_t answerDelayMs = 0;
    std::vector<IncomingMessage> incoming;
    std::size_t chunkSize = 0; // 0: each answer in one write
    std::uint32_t chunkGapMs = 0;
    std::vector<std::string> noise; // unsolicited status lines
    bool noiseAfterEcho = false;
    bool noiseBeforeFinal = false;
    std::vector<std::string> silent;            // commands that get no answer at all
    std::map<std::string, std::string> answers; // command -> exact answer after the echo
    std::string logPath;                        // JSON lines log of commands and SMS-SUBMITs
    // A modem that has just started: its first refuseFirst AT commands are answered with refuseWith (a
    // final result line such as "ERROR", "+CME ERROR: 515" or "+CMS ERROR: 314") instead of their answers.
    int refuseFirst = 0;
    std::string refuseWith = "ERROR";
    // A modem left at the message-body prompt of "AT+CMGS" by a program that stopped or crashed: every
    // byte is body text until Ctrl-Z (sends it) or ESC (abandons it).
    bool atPrompt = false;
    int atPromptLength = 20; // the length the abandoned "AT+CMGS=" announced
};

// Reads a scenario; unknown keys are refused so that a typing error does not pass unnoticed.
SimScenario ScenarioFromJson(const nlohmann::json& json);
SimScenario LoadScenarioFile(const std::string& path);

} // namespace vexlor::sim
