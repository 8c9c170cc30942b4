#pragma once

// The channel fixture of the link, reception and mailing tests: an operator and a traffic log that record,
// short profiles, a simulated modem on a pseudo-terminal, and a channel opened on it.

#include "link/ModemChannel.h"
#include "link/ResultLines.h"
#include "modem-sim/ModemSimulator.h"
#include "pdu/SubmitBuilder.h"

#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vexlor::testing {

// An operator that records what it was shown and answers questions from a script (No when it runs out).
class RecordingOperator : public Operator {
public:
    struct Shown {
        std::string text;
        std::string caption;
        bool question = false;
    };

    void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override {
        shown.push_back({text, caption, false});
        icons.push_back(icon);
    }
    Answer Ask(const Question& question) override {
        shown.push_back({question.text, question.caption, true});
        icons.push_back(question.icon);
        defaults.push_back(question.defaultAnswer);
        buttonCaptions.push_back(question.buttonCaptions);
        if (answers.empty())
            return Answer::No;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& s : shown)
            texts.push_back(s.text);
        return texts;
    }

    std::deque<Answer> answers;
    std::vector<Shown> shown;
    std::vector<MessageIcon> icons;
    std::vector<Answer> defaults;               // the preselected button of each question
    std::vector<ButtonCaptions> buttonCaptions; // the words on the buttons of each question
};

// The traffic log as the channel hands it over.
struct CapturedLog {
    std::vector<std::pair<std::string, LogKind>> entries;

    std::function<void(std::string_view, LogKind)> Sink() {
        return [this](std::string_view text, LogKind kind) { entries.emplace_back(std::string(text), kind); };
    }
    bool HasProgramLine(const std::string& line) const {
        for (const auto& [text, kind] : entries)
            if ((kind == LogKind::PR_S || kind == LogKind::PR_R) && text == line + "\r")
                return true;
        return false;
    }
    std::string ProgramLines() const {
        std::string all;
        for (const auto& [text, kind] : entries)
            if (kind == LogKind::PR_S || kind == LogKind::PR_R)
                all += text;
        return all;
    }
};

// Short waits, so that time-outs take a fraction of a second.
inline ChannelProfile FastMailing() {
    ChannelProfile p = MailingProfile();
    p.pauseAfterWrite = 10;
    p.betweenReads = 15;
    p.answerTimeout = 400;
    return p;
}

// FastMailing for a modem that answers "+CMGS" after up to a second or so (the simulators of the mailing
// tests).
inline ChannelProfile QuickMailing() {
    ChannelProfile p = FastMailing();
    p.answerTimeout = 1500;
    return p;
}

inline ChannelProfile FastReception() {
    ChannelProfile p = ReceptionProfile();
    p.pauseAfterWrite = 5;
    p.betweenReads = 5;
    p.answerTimeout = 300;
    return p;
}

inline ChannelProfile FastTestWindow() {
    ChannelProfile p = TestWindowProfile();
    p.answerTimeout = 300;
    return p;
}

// Reads what the modem still sends until it has been quiet for a while (or a few seconds passed), so that
// slow pieces on a loaded machine are not cut off.
inline void DrainUntilQuiet(ModemChannel& channel) {
    for (int round = 0; round < 30; ++round) {
        const std::size_t before = channel.ReceiveBuffer().size();
        channel.DrainWait(150);
        if (channel.ReceiveBuffer().size() == before && round > 0)
            return;
    }
}

// A simulated modem on a real pseudo-terminal, running on its own thread.
class SimulatedModem {
public:
    explicit SimulatedModem(const sim::SimScenario& scenario) : m_sim(scenario) {
        std::string error;
        const bool opened = m_sim.Open("", error);
        EXPECT_TRUE(opened) << error;
        m_sim.Start();
    }
    ~SimulatedModem() { m_sim.Stop(); }
    const std::string& Path() const { return m_sim.SlavePath(); }
    sim::ModemSimulator& Sim() { return m_sim; }
    // The commands the modem received, in order.
    std::vector<std::string> Commands() const {
        std::vector<std::string> commands;
        for (const auto& entry : m_sim.LogEntries())
            if (entry.contains("command"))
                commands.push_back(entry["command"].get<std::string>());
        return commands;
    }

private:
    sim::ModemSimulator m_sim;
};

// A channel opened on a simulated modem, with a recording operator and traffic log.
struct ChannelHarness {
    explicit ChannelHarness(const sim::SimScenario& scenario, ChannelProfile profile = FastMailing())
        : modem(scenario), channel(profile, op, Hooks()) {
        EXPECT_TRUE(channel.OpenPort(modem.Path()));
    }
    ChannelHooks Hooks() {
        ChannelHooks hooks;
        hooks.log = log.Sink();
        return hooks;
    }
    // Sends one SMS-SUBMIT PDU as the mailing does: "AT+CMGS=<length>", the prompt, the PDU and Ctrl-Z.
    ExchangeResult Send(const std::string& pdu) {
        const std::string command = "AT+CMGS=" + std::to_string(CmgsLength(pdu)) + "\r";
        if (!channel.SendAndWait(command, ">"))
            return ExchangeResult::Error;
        return channel.Exchange(pdu + "\x1A", "OK");
    }
    // The result lines of the given kind, in order.
    std::vector<std::string> Lines(ResultLineKind wanted) {
        std::vector<std::string> texts;
        ResultLineKind kind{};
        std::string text;
        while (NextResultLine(channel, kind, text)) {
            if (kind == wanted)
                texts.push_back(text);
        }
        return texts;
    }
    // The SMS-SUBMITs the modem took, as its log shows them.
    std::vector<nlohmann::json> Submits() {
        std::vector<nlohmann::json> submits;
        for (const auto& entry : modem.Sim().LogEntries())
            if (entry.contains("submit"))
                submits.push_back(entry);
        return submits;
    }

    RecordingOperator op;
    CapturedLog log;
    SimulatedModem modem;
    ModemChannel channel;
};

} // namespace vexlor::testing
