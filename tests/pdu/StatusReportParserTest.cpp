/*
 * Builds SMS status reports as hex text, parses them and compares the parsed fields with what went
 * in. ReportFields holds a valid report, With alters a fresh set of those defaults, and ReportPdu
 * turns the result into hex. Two parameterized suites cover reports that can be used and PDUs that
 * cannot, while separate tests take star and hash digits, noisy input and a time stamp with an
 * impossible date.
 */
#include "pdu/StatusReportParser.h"

#include "pdu/PduTestSupport.h"

#include <gtest/gtest.h>

namespace vexlor {
namespace {

using test::kTestYear;
using test::Octet;
using test::SemiOctets;
using test::TimeStampHex;

// Expected times carry no zone shift: DT is sent with zone -16, four hours behind UTC, yet is
// expected as the same 17:59:17 that went in.
TDateTime Date(int year, int month, int day, int hour, int minute, int second) {
    return EncodeDateTime({year, month, day, hour, minute, second, 0});
}

// The defaults form a complete report of 26 octets with no optional fields. First octet 0x06 ends
// in the bits 10, the type of a status report, and has bit 2 set as well.
struct ReportFields {
    std::string smsc = "00";
    unsigned firstOctet = 0x06;
    unsigned reference = 0xD6;
    std::string recipient = "31628870634";
    unsigned recipientType = 0x91;
    std::string scts = TimeStampHex(11, 1, 11, 17, 59, 15, 4);
    std::string dt = TimeStampHex(11, 1, 11, 17, 59, 17, -16);
    unsigned status = 0;
    std::string optional;
};

// Everything after the first octet, kept apart from ReportPdu because the parser must store just
// this piece in ReportPDU. The length octet counts digits, not octets: 11 digits give 0B but fill
// six octets, the last one with a filler.
std::string ReportBody(const ReportFields& f) {
    return Octet(f.reference) + Octet(static_cast<unsigned>(f.recipient.size())) + Octet(f.recipientType) +
           SemiOctets(f.recipient) + f.scts + f.dt + Octet(f.status) + f.optional;
}

std::string ReportPdu(const ReportFields& f) {
    return f.smsc + Octet(f.firstOctet) + ReportBody(f);
}

// Starting from new defaults on each call lets a case be written inside the Values list without
// affecting its neighbours.
template <typename Change> ReportFields With(Change change) {
    ReportFields f;
    change(f);
    return f;
}

struct UsableCase {
    std::string name;
    ReportFields fields;
};

// Test names show the case name, not the bytes of the case.
void PrintTo(const UsableCase& c, std::ostream* os) {
    *os << c.name;
}

class UsableReportTest : public ::testing::TestWithParam<UsableCase> {};

TEST_P(UsableReportTest, FillsEveryField) {
    const ReportFields& f = GetParam().fields;
    TSMSStatus report;
    EXPECT_EQ(ParseStatusReport(ReportPdu(f), kTestYear, report), StatusReportResult::Usable);
    EXPECT_EQ(report.ReportPDU, ReportBody(f));
    EXPECT_EQ(report.MR, f.reference);
    EXPECT_EQ(report.Number, f.recipient);
    EXPECT_EQ(report.Status, f.status);
    // Bit 2 is expected as it stands in the first octet, not inverted: 0x06 gives 1 and 0x02 gives
    // 0.
    EXPECT_EQ(report.MMS, (f.firstOctet >> 2) & 1);
    EXPECT_EQ(report.SCTS, Date(2011, 1, 11, 17, 59, 15));
    EXPECT_EQ(report.SCTSZone, 4);
    EXPECT_EQ(report.DT, Date(2011, 1, 11, 17, 59, 17));
    EXPECT_EQ(report.DTZone, -16);
}

// The recipient's length varies because its digits shift every field behind them: 11 digits take
// six octets, 3 take two, and an empty number takes none. Type 0xA1 must leave the digits as they
// are.
INSTANTIATE_TEST_SUITE_P(
    Reports, UsableReportTest,
    ::testing::Values(
        UsableCase{"Eleven", {}},
        UsableCase{"Twelve", With([](ReportFields& f) { f.recipient = "791612345678"; })},
        UsableCase{"TenWithoutOptionalFields", With([](ReportFields& f) { f.recipient = "9161234567"; })},
        UsableCase{"ThreeDigits", With([](ReportFields& f) { f.recipient = "900"; })},
        UsableCase{"NoDigits", With([](ReportFields& f) { f.recipient = ""; })},
        UsableCase{"WithServiceCentre", With([](ReportFields& f) { f.smsc = "07919761989901F0"; })},
        UsableCase{"MoreMessagesBitClear", With([](ReportFields& f) { f.firstOctet = 0x02; })},
        UsableCase{"PermanentError", With([](ReportFields& f) { f.status = 0x41; })},
        UsableCase{"OptionalFieldsAfterStatus", With([](ReportFields& f) { f.optional = "0300F1"; })},
        UsableCase{"NationalRecipient", With([](ReportFields& f) { f.recipientType = 0xA1; })}),
    [](const ::testing::TestParamInfo<UsableCase>& info) { return info.param.name; });

// Each octet holds its digits swapped, so A1B2 reads 1, A, 2, B, where A stands for the star and B
// for the hash. Length 04 makes all four count.
TEST(ParseStatusReport, ReadsStarAndHashDigits) {
    TSMSStatus report;
    ParseStatusReport("0006010491A1B2" + TimeStampHex(24, 1, 2, 3, 4, 5, 0) +
                          TimeStampHex(24, 1, 2, 3, 4, 6, 0) + "00",
                      kTestYear, report);
    ASSERT_FALSE(report.ReportPDU.empty());
    EXPECT_EQ(report.Number, "1*2#");
}

// TooShort is the default result, so a case names a result only when the PDU is complete but of
// another message type.
struct UnusableCase {
    std::string name;
    std::string pdu;
    StatusReportResult result = StatusReportResult::TooShort;
};

// Test names show the case name, not the bytes of the case.
void PrintTo(const UnusableCase& c, std::ostream* os) {
    *os << c.name;
}

class UnusableReportTest : public ::testing::TestWithParam<UnusableCase> {};

TEST_P(UnusableReportTest, LeavesReportPduEmpty) {
    TSMSStatus report;
    // The old content proves that a failed parse clears the field instead of leaving it untouched.
    report.ReportPDU = "from an earlier report";
    EXPECT_EQ(ParseStatusReport(GetParam().pdu, kTestYear, report), GetParam().result);
    EXPECT_TRUE(report.ReportPDU.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Reports, UnusableReportTest,
    ::testing::Values(UnusableCase{"Empty", ""}, UnusableCase{"OneDigit", "0"},
                      UnusableCase{"ServiceCentreCut", "07919761"},
                      UnusableCase{"StatusMissing", ReportPdu({}).substr(0, ReportPdu({}).size() - 2)},
                      UnusableCase{"ShortRecipientStatusMissing", ReportPdu(With([](ReportFields& f) {
                                                                      // With three digits the whole PDU has 22 octets, or
                                                                      // 44 hex digits. Keeping 38 leaves 19 octets, so the
                                                                      // text ends five octets into the second time stamp.
                                                                      f.recipient = "900";
                                                                  })).substr(0, 38)},
                      UnusableCase{"LastDigitMissing", ReportPdu({}).substr(0, ReportPdu({}).size() - 1)},
                      UnusableCase{"Deliver", ReportPdu(With([](ReportFields& f) { f.firstOctet = 0x04; })),
                                   StatusReportResult::NotStatusReport},
                      UnusableCase{"Submit", ReportPdu(With([](ReportFields& f) { f.firstOctet = 0x01; })),
                                   StatusReportResult::NotStatusReport}),
    [](const ::testing::TestParamInfo<UnusableCase>& info) { return info.param.name; });

TEST(ParseStatusReport, ReadsLowerCaseWithLineBreaksLikeUpperCase) {
    const std::string pdu = ReportPdu({});
    std::string messy;
    for (const char c : pdu)
        messy.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    // The inner break comes after five octets, between the recipient's type and its digits, so
    // line breaks have to be dropped throughout and not just trimmed at the ends.
    messy = "\r\n" + messy.substr(0, 10) + "\r\n" + messy.substr(10) + "\r\n";
    TSMSStatus clean;
    TSMSStatus noisy;
    ParseStatusReport(pdu, kTestYear, clean);
    ParseStatusReport(messy, kTestYear, noisy);
    // Two failed parses would compare equal too, so the clean one must have succeeded before the
    // comparison means anything.
    ASSERT_FALSE(clean.ReportPDU.empty());
    EXPECT_EQ(noisy.ReportPDU, clean.ReportPDU);
    EXPECT_EQ(noisy.Number, clean.Number);
    EXPECT_EQ(noisy.DT, clean.DT);
}

// 30 February does not exist, so SCTS becomes 0 while DT behind it is still read: one bad time
// stamp must not cost the delivery status.
TEST(ParseStatusReport, AnInvalidTimeStampGivesZeroAndTheReportStaysUsable) {
    TSMSStatus report;
    EXPECT_EQ(ParseStatusReport(
                  ReportPdu(With([](ReportFields& f) { f.scts = TimeStampHex(11, 2, 30, 0, 0, 0, 0); })),
                  kTestYear, report),
              StatusReportResult::Usable);
    EXPECT_FALSE(report.ReportPDU.empty());
    EXPECT_EQ(report.SCTS, 0);
    EXPECT_EQ(report.DT, Date(2011, 1, 11, 17, 59, 17));
}

} // namespace
} // namespace vexlor
