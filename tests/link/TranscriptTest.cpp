// Modem answers reconstructed from the vendors' documented behaviour (each file says its source), one file
// each under transcripts/: the answer is played back by the simulator
// over a pseudo-terminal in small pieces, and what the link reads from it is checked.
#include "link/ModemAnswers.h"
#include "link/ResultLines.h"
#include "support/ChannelFixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace vexlor {
namespace {

namespace fs = std::filesystem;

struct Transcript {
    std::string name;
    std::string send;
    std::string echo;
    std::string modem;
    std::string result;
    std::string imei;
    int rssi = -1;
    int ber = -1;
    std::vector<std::string> lines; // "<kind> <text>" of the result lines that are not "other"
    std::string source;             // "reconstructed from ..." or "captured from ..."
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const Transcript& c, std::ostream* out) {
    *out << c.name;
}

std::string Unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        if (c == 'r')
            out += '\r';
        else if (c == 'n')
            out += '\n';
        else if (c == 'x' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else
            out += c;
    }
    return out;
}

fs::path TranscriptDir() {
    return VEXLOR_TRANSCRIPT_DIR;
}

std::vector<Transcript> LoadTranscripts() {
    std::vector<Transcript> all;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(TranscriptDir(), error)) {
        if (entry.path().extension() != ".txt")
            continue;
        Transcript t;
        t.name = entry.path().stem().string();
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            const auto colon = line.find(':');
            const std::string key = line.substr(0, colon);
            const std::string value = colon + 1 < line.size() ? Unescape(line.substr(colon + 2)) : "";
            if (key == "send")
                t.send = value;
            else if (key == "echo")
                t.echo = value;
            else if (key == "modem")
                t.modem = value;
            else if (key == "expect-result")
                t.result = value;
            else if (key == "expect-imei")
                t.imei = value;
            else if (key == "expect-rssi")
                t.rssi = std::stoi(value);
            else if (key == "expect-ber")
                t.ber = std::stoi(value);
            else if (key == "expect-line")
                t.lines.push_back(value);
            else if (key == "source")
                t.source = value;
            else
                ADD_FAILURE() << entry.path() << ": unknown key " << key;
        }
        all.push_back(t);
    }
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return all;
}

const char* ResultName(ExchangeResult result) {
    switch (result) {
    case ExchangeResult::Answered:
        return "answered";
    case ExchangeResult::Error:
        return "error";
    case ExchangeResult::TimedOut:
        return "timed-out";
    default:
        return "other";
    }
}

class ModemTranscript : public ::testing::TestWithParam<Transcript> {};

TEST_P(ModemTranscript, SaysWhereItComesFrom) {
    const std::string& source = GetParam().source;
    EXPECT_TRUE(source.starts_with("reconstructed from ") || source.starts_with("captured from "))
        << GetParam().name << ": \"" << source << "\"";
}

TEST_P(ModemTranscript, ReadsAsTranscribed) {
    const Transcript& t = GetParam();
    sim::SimScenario scenario;
    scenario.echo = false; // the transcribed answer carries its echo
    scenario.chunkSize = 3;
    scenario.chunkGapMs = 1;
    // The simulator answers a line ended by CR; a PDU ends with Ctrl-Z, so play it as a custom command.
    std::string command = t.send.substr(0, t.send.size() - 1);
    if (t.send.back() == '\x1A') {
        command = "AT+PLAY";
        scenario.answers["AT+PLAY"] = t.modem;
    } else {
        scenario.answers[command] = t.modem;
    }
    testing::SimulatedModem modem(scenario);
    testing::RecordingOperator op;
    ChannelHooks hooks;
    hooks.log = nullptr;
    ModemChannel channel(testing::FastMailing(), op, hooks);
    ASSERT_TRUE(channel.OpenPort(modem.Path()));
    std::string response;
    const ExchangeResult result = channel.Exchange(command + "\r", "OK", t.echo, &response);
    EXPECT_STREQ(ResultName(result), t.result.c_str());
    if (!t.imei.empty()) {
        EXPECT_EQ(ExtractImei(response), t.imei);
    }
    if (t.rssi >= 0) {
        const SignalReading reading = PowerLevel(response);
        EXPECT_EQ(reading.rssi, t.rssi);
        EXPECT_EQ(reading.ber, t.ber);
    }
    testing::DrainUntilQuiet(channel); // whatever still follows the final result
    std::vector<std::string> lines;
    ResultLineKind kind{};
    std::string text;
    while (NextResultLine(channel, kind, text)) {
        if (kind != ResultLineKind::Other)
            lines.push_back(std::to_string(static_cast<int>(kind)) + " " + text);
    }
    EXPECT_EQ(lines, t.lines);
}

INSTANTIATE_TEST_SUITE_P(Files, ModemTranscript, ::testing::ValuesIn(LoadTranscripts()),
                         [](const auto& info) { return info.param.name; });

TEST(ModemTranscripts, FolderIsNotEmpty) {
    EXPECT_GE(LoadTranscripts().size(), 5u);
}

} // namespace
} // namespace vexlor
