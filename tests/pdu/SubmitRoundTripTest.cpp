// Every SMS-SUBMIT the planner builds, read back by the test's own decoder.
#include "pdu/PduTestSupport.h"
#include "pdu/SubmitBuilder.h"

#include <gtest/gtest.h>

namespace vexlor {
namespace {

std::string Repeat(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// An empty ucs2 does double duty: it marks the case as 7-bit and so selects the expected coding,
// reference, length limit and text below.
struct RoundTripCase {
    std::string name;
    std::string number;
    std::string text;
    std::u16string ucs2; // the expected UTF-16 text, empty for a 7-bit message
    bool report;
    std::size_t parts;
};

// Test names show the case name, not the bytes of the case.
void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name;
}

class SubmitRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(SubmitRoundTripTest, DecodesToTheSameNumberTextReportAndConcatenation) {
    const RoundTripCase& c = GetParam();
    // A fixed reference source makes the result repeatable. The mask fits either width: 0xA5C3 &
    // 0xFFFF stays 0xA5C3, and 0xA5C3 & 0xFF gives 0xC3, the two values expected below.
    const OutgoingMessage message = PlanOutgoingMessage(c.number, c.text, c.report, [](std::uint16_t upper) {
        return static_cast<std::uint16_t>(0xA5C3 & upper);
    });
    ASSERT_EQ(message.parts.size(), c.parts);
    std::string gsm;
    std::u16string ucs2;
    for (std::size_t k = 0; k < message.parts.size(); ++k) {
        const test::DecodedSubmit d = test::DecodeSubmit(message.parts[k].pdu);
        // Stops here on failure, since the fields of a PDU that did not decode say nothing.
        ASSERT_TRUE(d.ok) << d.error << " in " << message.parts[k].pdu;
        EXPECT_EQ(d.number, c.number);
        EXPECT_EQ(d.reportRequested, c.report);
        EXPECT_EQ(d.dcs, c.ucs2.empty() ? 0x00u : 0x08u);
        // The length announced to the modem leaves out the SMSC field, so it is compared with the
        // octets after that field.
        EXPECT_EQ(static_cast<int>(d.octetsAfterSmsc), message.parts[k].cmgsLength);
        EXPECT_EQ(d.concatenated, c.parts > 1);
        EXPECT_EQ(d.hasHeader, c.parts > 1);
        if (c.parts > 1) {
            EXPECT_EQ(d.reference, c.ucs2.empty() ? 0xA5C3u : 0xC3u);
            EXPECT_EQ(d.partCount, c.parts);
            EXPECT_EQ(d.partNumber, k + 1);
            EXPECT_EQ(d.messageReference, k);
            // TP-UDL counts septets for 7-bit text and octets for UCS2, header included. Both
            // limits are the same room: 160 * 7 = 140 * 8 = 1120 bits.
            EXPECT_LE(d.udl, c.ucs2.empty() ? 160u : 140u);
        }
        gsm += d.gsmText;
        ucs2 += d.ucs2Text;
    }
    if (c.ucs2.empty())
        EXPECT_EQ(gsm, c.text);
    else
        EXPECT_EQ(ucs2, c.ucs2);
}

// Part counts follow from the header's size. A 7-bit part keeps 160 - 8 = 152 septets: 20 * 21 =
// 420 need three parts, and so do 70 * 5 = 350, as each brace takes two septets. A cut at septet
// 304 would fall inside such a pair. A UCS2 part keeps (140 - 6) / 2 = 67 units, so 12 * 14 = 168
// need three.
INSTANTIATE_TEST_SUITE_P(
    Messages, SubmitRoundTripTest,
    ::testing::Values(
        RoundTripCase{"Short7bit", "79161234567", "Hello from SMS Vexlor", u"", true, 1},
        RoundTripCase{"OddNumber", "12345", "abc", u"", false, 1},
        RoundTripCase{"Symbols", "791612345678", "Price: 5$ @home_now 100% [a]{b}~|^\\", u"", false, 1},
        RoundTripCase{"Long7bit", "79161234567", Repeat("The quick brown fox. ", 20), u"", true, 3},
        RoundTripCase{"Long7bitEscapes", "79161234567", Repeat("{x}", 70), u"", false, 3},
        RoundTripCase{"ShortUcs2", "79161234567", "Привет, мир!", u"Привет, мир!", false, 1},
        RoundTripCase{"LongUcs2", "79161234567", Repeat("Здравствуйте! ", 12),
                      [] {
                          std::u16string s;
                          for (int i = 0; i < 12; ++i)
                              s += u"Здравствуйте! ";
                          return s;
                      }(),
                      true, 3},
        RoundTripCase{"Emoji", "79161234567", Repeat("\xF0\x9F\x98\x80", 40),
                      [] {
                          // Each emoji is a surrogate pair, so 40 make 80 units, more than the 70
                          // of a single message. As 67 is odd, a part filled to the brim would end
                          // in the middle of a pair.
                          std::u16string s;
                          for (int i = 0; i < 40; ++i)
                              s += u"\U0001F600";
                          return s;
                      }(),
                      false, 2}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

} // namespace
} // namespace vexlor
