/*
 * Tests the splitter that cuts the modem's output into complete lines and sorts them by what they
 * mean. NextResultLine takes one line at a time from the front of a buffer and leaves an
 * unfinished tail there. A pending value, kept between calls, tells it that the last header
 * announced a PDU on the next line. Table cases run the text whole and in pieces, and a last test
 * reads output through a channel to the simulated modem.
 */
#include "link/ResultLines.h"

#include "link/LinkFixture.h"
#include "link/ModemChannel.h"

#include <gtest/gtest.h>

namespace vexlor {
namespace {

struct Taken {
    // The kind as a number: 0 is an ordinary line, 1 a status report PDU, 2 an incoming message
    // PDU, 3 a message reference and 4 the index of a stored message.
    int kind;
    std::string text;
    bool operator==(const Taken&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Taken& t) {
    return out << "{" << t.kind << ", \"" << t.text << "\"}";
}

struct SplitterCase {
    const char* name;
    std::string buffer;
    std::vector<Taken> lines;
    std::string left; // what stays in the buffer
    std::uint8_t pendingAfter = 0;
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const SplitterCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<Taken> TakeAll(std::string& buffer, std::uint8_t& pending) {
    std::vector<Taken> lines;
    ResultLineKind kind{};
    std::string text;
    while (NextResultLine(buffer, pending, kind, text))
        lines.push_back({static_cast<int>(kind), text});
    return lines;
}

class ResultSplitter : public ::testing::TestWithParam<SplitterCase> {};

TEST_P(ResultSplitter, TakesCompleteLinesFromTheFront) {
    std::string buffer = GetParam().buffer;
    std::uint8_t pending = 0;
    EXPECT_EQ(TakeAll(buffer, pending), GetParam().lines);
    EXPECT_EQ(buffer, GetParam().left);
    EXPECT_EQ(pending, GetParam().pendingAfter);
}

// The same lines whatever pieces the modem output arrives in, also when CR and LF come apart.
TEST_P(ResultSplitter, GivesTheSameLinesWhenFedInOddPieces) {
    // Buffer and pending live across the pieces, so a header taken in one round still marks the
    // line completed in a later one.
    for (const std::size_t piece : {1u, 2u, 3u, 7u}) {
        std::string buffer;
        std::uint8_t pending = 0;
        std::vector<Taken> lines;
        const std::string& all = GetParam().buffer;
        for (std::size_t pos = 0; pos < all.size(); pos += piece) {
            buffer += all.substr(pos, piece);
            for (auto& line : TakeAll(buffer, pending))
                lines.push_back(line);
        }
        EXPECT_EQ(lines, GetParam().lines) << "pieces of " << piece;
        EXPECT_EQ(pending, GetParam().pendingAfter) << "pieces of " << piece;
    }
}

// CR ends a line and an LF right after it is dropped: in SendPrompt the first CR ends the echo,
// the second makes an empty line, and the prompt stays because no CR follows. References run from
// 0 to 255, so 256 stands for one that is out of range or unreadable. The line after +CMT is taken
// as the PDU even if it is empty, which leaves the next line an ordinary one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResultSplitter,
    ::testing::Values(
        SplitterCase{"SendPrompt", "AT+CMGS=25\r\r\n> ", {{0, ""}, {0, ""}}, "> "},
        SplitterCase{
            "StatusReport", "\r\n+CDS: 25\r\n0006A10B91\r\n", {{0, ""}, {0, ""}, {1, "0006A10B91"}}, ""},
        SplitterCase{"StatusReportPduIncomplete", "\r\n+CDS: 25\r\n0006A1", {{0, ""}, {0, ""}}, "0006A1", 1},
        SplitterCase{"ReferenceOutOfRange", "+CMGS: 300\r\n", {{3, "256"}}, ""},
        SplitterCase{"Reference", "+CMGS: 17\r\n", {{3, "17"}}, ""},
        SplitterCase{"ReferenceWithLeadingBlanks", "+CMGS:   5\r", {{3, "5"}}, ""},
        SplitterCase{"ReferenceUnreadable",
                     "+CMGS: 1A\r\n+CMGS:\r\n+CMGS: -1\r\n",
                     {{3, "256"}, {3, "256"}, {3, "256"}},
                     ""},
        SplitterCase{
            "IncomingThenEmptyLine", "+CMT: ,20\r\n\r\n0791PDU\r\n", {{0, ""}, {2, ""}, {0, ""}}, ""},
        SplitterCase{
            "IncomingSms", "+CMT: ,20\r\n07911326\r\nOK\r\n", {{0, ""}, {2, "07911326"}, {0, ""}}, ""},
        SplitterCase{"StoredIncoming", "\r\n+CMTI: \"SM\",12\r\n", {{0, ""}, {4, "12"}}, ""},
        SplitterCase{"StoredIncomingInAnotherMemoryIsLeftAlone", "+CMTI: \"ME\",3\r\n", {{0, ""}}, ""},
        SplitterCase{"StoredIncomingUnreadable", "+CMTI: \"SM\",X\r\n", {{0, ""}}, ""},
        SplitterCase{"NoCompleteLine", "+CMGS: 1", {}, "+CMGS: 1"},
        SplitterCase{"LineFeedWithoutCarriageReturnIsPartOfTheLine", "A\nB\r", {{0, ""}}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResultSplitter, HeaderTakenAtTheEndOfOneLoopMakesTheNextLineThePdu) {
    std::string buffer = "+CDS: 25\r\n";
    std::uint8_t pending = 0;
    EXPECT_EQ(TakeAll(buffer, pending), (std::vector<Taken>{{0, ""}}));
    EXPECT_EQ(pending, 1);
    // The header is gone from the buffer by now; only pending says what this line is.
    buffer += "0006A10B91\r\n";
    EXPECT_EQ(TakeAll(buffer, pending), (std::vector<Taken>{{1, "0006A10B91"}}));
}

// Lines from the modem over a real terminal, one byte per read: the splitter sees them only complete.
TEST(ResultLinesOverTheLine, ReferenceAndReportArriveInPieces) {
    sim::SimScenario scenario;
    scenario.chunkSize = 1;
    scenario.chunkGapMs = 1;
    scenario.reportDelayMs = 50;
    // One message gets two reports, a temporary status and then the final one.
    scenario.reportStatuses = {32, 0};
    scenario.firstReference = 255;
    testing::SimulatedModem modem(scenario);
    testing::RecordingOperator op;
    ChannelHooks hooks;
    hooks.log = nullptr;
    ModemChannel channel(testing::FastMailing(), op, hooks);
    ASSERT_TRUE(channel.OpenPort(modem.Path()));
    ASSERT_TRUE(channel.SendAndWait("AT+CNMI=2,2,0,1,0\r", "OK"));
    // "Hi" to 79001234567 with a status report request.
    const std::string pdu = "0021000B919700214365F7000002C834";
    // The length leaves out the leading service centre octet: the PDU has 32 hex digits, 16
    // octets, so 15 are announced.
    ASSERT_TRUE(channel.SendAndWait("AT+CMGS=15\r", ">"));
    ASSERT_TRUE(channel.SendAndWait(pdu + "\x1A", "OK"));
    testing::DrainUntilQuiet(channel);

    std::vector<Taken> interesting;
    ResultLineKind kind{};
    std::string text;
    // SendAndWait leaves what it read in the channel, so the reference that came before the OK is
    // still found here.
    while (NextResultLine(channel, kind, text))
        if (kind != ResultLineKind::Other)
            interesting.push_back({static_cast<int>(kind), text});
    ASSERT_EQ(interesting.size(), 3u);
    EXPECT_EQ(interesting[0], (Taken{3, "255"}));
    EXPECT_EQ(interesting[1].kind, 1);
    EXPECT_EQ(interesting[1].text.substr(0, 6), "0006FF"); // the report for reference 255
    // A report ends in its status octet: 20 in hexadecimal is the 32 set above, and the next
    // report ends in 00.
    EXPECT_EQ(interesting[1].text.substr(interesting[1].text.size() - 2), "20");
    EXPECT_EQ(interesting[2].text.substr(interesting[2].text.size() - 2), "00");
}

} // namespace
} // namespace vexlor
