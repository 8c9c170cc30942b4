/*
 * Checks how a text is planned into one or more SMS-SUBMIT PDUs: the choice between 7-bit and
 * UCS2, where long texts are cut, and the header values that tie the parts together. The
 * parameterised test compares each planned part with a PDU built directly from the same part text,
 * then joins the part texts to show that nothing was lost. References come from a callback passed
 * to the planner, so the tests supply fixed values and can see which upper bound was asked for.
 * The remaining tests pin single PDU fields by their hex offset, which holds for the number
 * "12345" used throughout.
 */
#include "pdu/GsmText.h"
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

const std::string kPe = "\xD0\x9F";           // "П", one UTF-16 unit
const std::string kGrin = "\xF0\x9F\x98\x80"; // two UTF-16 units

// The offset comes to 20 hex digits and holds just for an empty SMSC and a number of five or six
// digits, which fills three octets. Another number length would move TP-UDL.
std::string UdlOf(const std::string& pdu) {
    // "00" SMSC, first octet, TP-MR, TP-DA length, type, digits of "12345" (6), TP-PID, TP-DCS, then TP-UDL.
    return pdu.substr(2 + 2 + 2 + 2 + 2 + 6 + 2 + 2, 2);
}

// One text with its expected plan. partTexts and udls run in parallel and must have the same
// length, as the test indexes both by part number. More than one entry in partTexts means that a
// concatenated message is expected.
struct PlanCase {
    std::string name;
    std::string text;
    bool is7bit;
    std::vector<std::string> partTexts;
    std::vector<std::string> udls;
};

// Test names show the case name, not the bytes of the case.
void PrintTo(const PlanCase& c, std::ostream* os) {
    *os << c.name;
}

class PlanOutgoingMessageTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanOutgoingMessageTest, ChoosesCodingAndSplitAsAMailingDoes) {
    const PlanCase& c = GetParam();
    std::vector<std::uint16_t> asked;
    const OutgoingMessage message = PlanOutgoingMessage("12345", c.text, false, [&](std::uint16_t upper) {
        asked.push_back(upper);
        // Masking 0x0102 with the bound gives 0x0102 for 16 bits and 0x02 for 8 bits, so the
        // reference shows which width was used.
        return static_cast<std::uint16_t>(0x0102 & upper);
    });
    EXPECT_EQ(message.is7bit, c.is7bit);
    const bool concatenated = c.partTexts.size() > 1;
    EXPECT_EQ(message.concatenated, concatenated);
    // These two checks must stop the test on a mismatch, since the loop below uses the part index
    // on the expected vectors.
    ASSERT_EQ(message.partCount, static_cast<int>(c.partTexts.size()));
    ASSERT_EQ(message.parts.size(), c.partTexts.size());
    std::string joined;
    for (std::size_t k = 0; k < message.parts.size(); ++k) {
        const OutgoingPart& part = message.parts[k];
        EXPECT_EQ(part.text, c.partTexts[k]) << "part " << k;
        EXPECT_EQ(UdlOf(part.pdu), c.udls[k]) << "part " << k;
        // The length leaves out the SMSC field, which is the single octet "00" here, hence the
        // minus one.
        EXPECT_EQ(part.cmgsLength, static_cast<int>(part.pdu.size() / 2) - 1);
        const std::string expected = concatenated
                                         ? LongSMSTextToPDU("12345", part.text, static_cast<int>(k), c.is7bit,
                                                            message.reference, message.partCount, false)
                                         : ShortSMSTextToPDU("12345", part.text, c.is7bit, false);
        EXPECT_EQ(part.pdu, expected) << "part " << k;
        joined += part.text;
    }
    EXPECT_EQ(joined, c.text);
    if (concatenated) {
        ASSERT_EQ(asked.size(), 1u);
        // A 7-bit message asks for a 16-bit reference, whose 7-octet header takes exactly 8
        // septets. A UCS2 message asks for an 8-bit one, whose 6-octet header leaves 134 of 140
        // octets, or 67 whole units.
        EXPECT_EQ(asked[0], c.is7bit ? 0xFFFF : 0xFF);
        EXPECT_EQ(message.reference, c.is7bit ? 0x0102 : 0x02);
    } else {
        EXPECT_TRUE(asked.empty()) << "a single SMS draws no reference";
    }
}

// TP-UDL counts the header too, in septets for 7-bit and in octets for UCS2. "Over7bit" gives 8 +
// 152 = 160 = A0 and 8 + 9 = 17 = 11 hex. "OverUcs2" gives 6 + 67 * 2 = 140 = 8C and 6 + 4 * 2 =
// 14 = 0E. Moving a pair whole leaves the earlier part short: 6 + 66 * 2 = 138 = 8A.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlanOutgoingMessageTest,
    ::testing::Values(
        PlanCase{"Empty", "", true, {""}, {"00"}},
        PlanCase{"Full7bit", Repeat("a", 160), true, {Repeat("a", 160)}, {"A0"}},
        PlanCase{"Over7bit", Repeat("a", 161), true, {Repeat("a", 152), Repeat("a", 9)}, {"A0", "11"}},
        // 159 letters and an escaped character are 161 septets
        PlanCase{
            "EscapeOverflows", Repeat("a", 159) + "[", true, {Repeat("a", 152), "aaaaaaa["}, {"A0", "11"}},
        PlanCase{"EscapeFillsExactly", Repeat("a", 158) + "]", true, {Repeat("a", 158) + "]"}, {"A0"}},
        // the escaped character would be septets 152 and 153: it moves whole to the next part
        PlanCase{"EscapeNeverSplit",
                 Repeat("a", 151) + "{" + Repeat("b", 9),
                 true,
                 {Repeat("a", 151), "{" + Repeat("b", 9)},
                 {"9F", "13"}},
        PlanCase{"BacktickGoesUcs2", "a`b", false, {"a`b"}, {"06"}},
        PlanCase{"FullUcs2", Repeat(kPe, 70), false, {Repeat(kPe, 70)}, {"8C"}},
        PlanCase{"OverUcs2", Repeat(kPe, 71), false, {Repeat(kPe, 67), Repeat(kPe, 4)}, {"8C", "0E"}},
        PlanCase{"SurrogatesCountTwo", Repeat(kGrin, 35), false, {Repeat(kGrin, 35)}, {"8C"}},
        // the pair would be units 67 and 68: it moves whole to the next part
        PlanCase{"SurrogatePairNeverSplit",
                 Repeat(kPe, 66) + kGrin + "xyzuv",
                 false,
                 {Repeat(kPe, 66), kGrin + "xyzuv"},
                 {"8A", "14"}},
        PlanCase{"ThreeParts7bit",
                 Repeat("z", 305),
                 true,
                 {Repeat("z", 152), Repeat("z", 152), "z"},
                 {"A0", "A0", "09"}}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return info.param.name; });

TEST(PlanOutgoingMessage, PartsCountTheirTpMrAndPartNumbersUpFromTheFirst) {
    const OutgoingMessage message = PlanOutgoingMessage("12345", Repeat("q", 400), true,
                                                        [](std::uint16_t) { return std::uint16_t{0xBEEF}; });
    ASSERT_EQ(message.parts.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        const std::string& pdu = message.parts[k].pdu;
        EXPECT_EQ(pdu.substr(4, 2), "0" + std::to_string(k)) << "TP-MR";
        // The header starts right after TP-UDL, at 20 + 2 = 22. Its 14 digits are length 06,
        // element 08 of length 04, reference BEEF, part count 03 and the part number, which starts
        // at 1 while TP-MR starts at 0.
        EXPECT_EQ(pdu.substr(22, 14), "060804BEEF030" + std::to_string(k + 1)) << "header";
    }
}

struct PartLimitCase {
    std::string text;
    int partCount;
    bool built;
};

// The part count and part number are single octets in the header, so 255 parts is the limit. One
// character more than 152 * 255 or 67 * 255 still reports the 256 parts it would need, but the
// list of parts stays empty.
TEST(PlanOutgoingMessage, ATextOverTheLastPartGetsNoParts) {
    const std::vector<PartLimitCase> cases = {
        {Repeat("a", 152 * 255), 255, true},
        {Repeat("a", 152 * 255 + 1), 256, false},
        {Repeat(kPe, 67 * 255), 255, true},
        {Repeat(kPe, 67 * 255 + 1), 256, false},
    };
    for (const auto& c : cases) {
        const OutgoingMessage message =
            PlanOutgoingMessage("12345", c.text, true, [](std::uint16_t) { return std::uint16_t{7}; });
        EXPECT_EQ(message.partCount, c.partCount);
        EXPECT_EQ(message.parts.size(), c.built ? static_cast<std::size_t>(c.partCount) : 0u);
        if (c.built) {
            // TP-MR counts from 0, so part 255 carries 254 = FE.
            EXPECT_EQ(message.parts.back().pdu.substr(4, 2), "FE") << "TP-MR of the last part";
        }
    }
}

TEST(PlanOutgoingMessage, ReportFlagReachesEveryPart) {
    const OutgoingMessage message =
        PlanOutgoingMessage("12345", Repeat(kPe, 100), true, [](std::uint16_t) { return std::uint16_t{1}; });
    ASSERT_EQ(message.parts.size(), 2u);
    for (const auto& part : message.parts)
        EXPECT_EQ(part.pdu.substr(2, 2), "61");
}

TEST(RandomReference, StaysWithinTheBound) {
    bool sawHighValue = false;
    // The second check rests on chance: with evenly spread values, one 16-bit draw stays at or
    // below 0xFF once in 256 times, so 2000 such draws in a row are practically impossible.
    for (int i = 0; i < 2000; ++i) {
        EXPECT_LE(RandomReference(0xFF), 0xFF);
        sawHighValue = sawHighValue || RandomReference(0xFFFF) > 0xFF;
    }
    EXPECT_TRUE(sawHighValue) << "a 16-bit reference never left the 8-bit range";
}

} // namespace
} // namespace vexlor
