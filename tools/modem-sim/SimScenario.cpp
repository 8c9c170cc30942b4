/*
 * Turns a JSON scenario into the SimScenario that the simulator is built from. LoadScenarioFile
 * opens and parses the file and passes the result to ScenarioFromJson, which refuses unknown keys
 * first and then lays the given values over the struct's defaults. Nothing is returned half read:
 * bad input leaves as an exception, which main prints before it exits with 2.
 */
#include "modem-sim/SimScenario.h"

#include "modem-sim/SimDeliver.h"

#include <ctime>
#include <fstream>
#include <set>
#include <stdexcept>

namespace vexlor::sim {

namespace {

// The match is exact and case-sensitive. Other text throws, so a misspelt mode cannot quietly
// become Error.
SendFailureMode ModeFromText(const std::string& text) {
    if (text == "error")
        return SendFailureMode::Error;
    if (text == "cms")
        return SendFailureMode::CmsError;
    if (text == "silence")
        return SendFailureMode::Silence;
    throw std::runtime_error("unknown send failure mode: " + text);
}

// Looks at one level only, so each nested object needs its own call with its own key set. `where`
// serves only to place the error message.
void CheckKeys(const nlohmann::json& json, const std::set<std::string>& known, const char* where) {
    for (const auto& [key, value] : json.items())
        if (!known.contains(key))
            throw std::runtime_error(std::string("unknown key in ") + where + ": " + key);
}

} // namespace

SimScenario ScenarioFromJson(const nlohmann::json& json) {
    // A new setting needs its key here as well as a read below, otherwise scenarios that use it
    // are refused.
    CheckKeys(json,
              {"echo",
               "no_echo_for",
               "rssi",
               "ber",
               "imei",
               "refuse_first_cnmi",
               "cmgl_error",
               "fail_listings",
               "drop_indications",
               "stored",
               "first_reference",
               "fail_sends",
               "report_delay_ms",
               "report_statuses",
               "prompt_delay_ms",
               "answer_delay_ms",
               "incoming",
               "chunk_size",
               "chunk_gap_ms",
               "noise",
               "noise_after_echo",
               "noise_before_final",
               "silent",
               "answers",
               "log",
               "refuse_first",
               "refuse_with",
               "at_prompt"},
              "scenario");
    SimScenario s;
    // value() returns the member's present default when the key is absent. A key that is there
    // with an unsuitable type, null included, throws instead of falling back.
    s.echo = json.value("echo", s.echo);
    s.noEchoFor = json.value("no_echo_for", s.noEchoFor);
    s.rssi = json.value("rssi", s.rssi);
    s.ber = json.value("ber", s.ber);
    s.imei = json.value("imei", s.imei);
    s.refuseFirstCnmi = json.value("refuse_first_cnmi", s.refuseFirstCnmi);
    s.cmglError = json.value("cmgl_error", s.cmglError);
    s.failListings = json.value("fail_listings", s.failListings);
    s.dropIndications = json.value("drop_indications", s.dropIndications);
    for (const auto& m : json.value("stored", nlohmann::json::array())) {
        CheckKeys(m, {"index", "stat", "pdu"}, "stored");
        // Without "index" an entry gets its place in the list, counted from 1, whatever the
        // entries before it chose: after a first entry with index 7, the second gets 2.
        s.stored.push_back({m.value("index", static_cast<int>(s.stored.size()) + 1), m.value("stat", 0),
                            m.at("pdu").get<std::string>()});
    }
    // Keeps the reference within one octet: 255 stays, 256 becomes 0 and 300 becomes 44.
    s.firstReference = json.value("first_reference", s.firstReference) & 0xFF;
    for (const auto& f : json.value("fail_sends", nlohmann::json::array())) {
        CheckKeys(f, {"send", "mode"}, "fail_sends");
        s.failSends.push_back({f.at("send").get<int>(), ModeFromText(f.value("mode", "error"))});
    }
    s.reportDelayMs = json.value("report_delay_ms", s.reportDelayMs);
    // A given list replaces the default {0} and is not added to it, so [] leaves no statuses at
    // all.
    s.reportStatuses = json.value("report_statuses", s.reportStatuses);
    s.promptDelayMs = json.value("prompt_delay_ms", s.promptDelayMs);
    s.answerDelayMs = json.value("answer_delay_ms", s.answerDelayMs);
    for (const auto& m : json.value("incoming", nlohmann::json::array())) {
        CheckKeys(m, {"pdu", "from", "text", "at_ms", "after_command", "delay_ms"}, "incoming");
        IncomingMessage in;
        if (m.contains("pdu")) {
            // A ready PDU wins: "from" and "text" beside it pass the key check but are not read.
            in.pdu = m.at("pdu").get<std::string>();
        } else {
            // A message written as sender and text is built when the scenario is read.
            in.pdu = BuildDeliver(m.at("from").get<std::string>(), m.at("text").get<std::string>(),
                                  std::time(nullptr));
            if (in.pdu.empty())
                throw std::runtime_error(
                    "incoming: \"from\" must be + and 1 to 20 digits, \"text\" not empty");
        }
        if (m.contains("at_ms"))
            in.atMs = m.at("at_ms").get<std::uint32_t>();
        in.afterCommand = m.value("after_command", "");
        in.delayMs = m.value("delay_ms", 0u);
        // Tests whether at_ms was given, not its value, so 0 is a valid time. An empty
        // after_command counts as none.
        if (!in.atMs && in.afterCommand.empty())
            throw std::runtime_error("an incoming message needs at_ms or after_command");
        s.incoming.push_back(in);
    }
    s.chunkSize = json.value("chunk_size", s.chunkSize);
    s.chunkGapMs = json.value("chunk_gap_ms", s.chunkGapMs);
    s.noise = json.value("noise", s.noise);
    // Must follow the read of `noise`: listing noise lines turns both positions on unless the
    // scenario sets them to false.
    s.noiseAfterEcho = json.value("noise_after_echo", !s.noise.empty());
    s.noiseBeforeFinal = json.value("noise_before_final", !s.noise.empty());
    s.silent = json.value("silent", s.silent);
    s.answers = json.value("answers", s.answers);
    s.logPath = json.value("log", s.logPath);
    s.refuseFirst = json.value("refuse_first", s.refuseFirst);
    s.refuseWith = json.value("refuse_with", s.refuseWith);
    s.atPrompt = json.value("at_prompt", s.atPrompt);
    if (s.refuseFirst < 0)
        throw std::runtime_error("refuse_first must not be negative");
    return s;
}

// Malformed JSON, an empty file included, throws from parse and reaches the caller just as an
// unreadable path does.
SimScenario LoadScenarioFile(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read scenario " + path);
    return ScenarioFromJson(nlohmann::json::parse(in));
}

} // namespace vexlor::sim
