/*
 * Feeds received messages in hex form to the parser and checks the fields it reads or the code
 * with which it refuses. DeliverFields describes a message with usable defaults; the builders here
 * fill in coding, length and user data so that they agree, With then changes single fields, and
 * DeliverPdu writes the hex. The table pairs each message with an Expected, and one parameterized
 * test compares them. Separate tests cover the hash, the time stamp and its century, the raw
 * header fields and the reuse of a record.
 */
#include "pdu/DeliverParser.h"

#include "pdu/PduTestSupport.h"

#include <gtest/gtest.h>

namespace vexlor {
namespace {

using test::DeliverFields;
using test::GsmSeptets;
using test::Octets;
using test::PackUserData;
using test::Utf16Hex;

// The parser's result code, read against the test's year.
int Parse(const std::string& pdu, TSMSDeliver& sms) {
    // A fixed year keeps the reading of two-digit years independent of the day on which the tests
    // run.
    return DeliverResultCode(ParseReceivedSMS(pdu, test::kTestYear, sms));
}

// The last field stays 0, because the service centre's stamp has no unit below a second.
TDateTime Date(int year, int month, int day, int hour, int minute, int second) {
    return EncodeDateTime({year, month, day, hour, minute, second, 0});
}

DeliverFields Gsm7(const std::string& text) {
    DeliverFields f;
    // In the 7-bit alphabet the length counts septets, not octets: Hello World is 11 septets,
    // packed into 10 octets. Characters of the extension table take two septets each, so the
    // length comes from GsmSeptets and not from text.size().
    f.udl = static_cast<unsigned>(GsmSeptets(text).size());
    f.userData = PackUserData({}, GsmSeptets(text));
    return f;
}

DeliverFields Ucs2(std::u16string_view text) {
    DeliverFields f;
    f.dcs = 0x08;
    // For UCS-2 the length counts octets, two for each UTF-16 unit. A character outside the basic
    // plane is a surrogate pair and takes four.
    f.udl = static_cast<unsigned>(2 * text.size());
    f.userData = Utf16Hex(text);
    return f;
}

// A part of a concatenated message: the header octets (length first) and the text.
DeliverFields Gsm7Part(const std::vector<std::uint8_t>& header, const std::string& text) {
    DeliverFields f;
    // Bit 0x40 announces a header at the start of the user data. Without it the header octets
    // would be read as text.
    f.firstOctet = 0x44;
    // The text starts on a septet boundary, so the header is rounded up to whole septets. Six
    // octets are 48 bits: (48 + 6) / 7 = 7 septets with one fill bit. Seven octets are 56 bits and
    // fill 8 septets exactly. With kConcat8 and the text Hi the length becomes 7 + 2 = 9.
    const std::size_t headerSeptets = (8 * header.size() + 6) / 7;
    f.udl = static_cast<unsigned>(headerSeptets + GsmSeptets(text).size());
    f.userData = PackUserData(header, GsmSeptets(text));
    return f;
}

DeliverFields Ucs2Part(const std::vector<std::uint8_t>& header, std::u16string_view text) {
    DeliverFields f;
    f.firstOctet = 0x44;
    f.dcs = 0x08;
    // Octets are the unit for both header and text here, so no fill bits are needed: a six-octet
    // header and two letters make 6 + 4 = 10.
    f.udl = static_cast<unsigned>(header.size() + 2 * text.size());
    f.userData = Octets(header) + Utf16Hex(text);
    return f;
}

// Takes the fields by value, so a message can be built and changed inside one table entry without
// touching another. Nothing is recomputed after the change; a length that no longer fits the data
// stays that way, which the refusal cases rely on.
template <typename Change> DeliverFields With(DeliverFields f, Change change) {
    change(f);
    return f;
}

// What the parser should deliver. The defaults match the default sender of DeliverFields and a
// message without a concatenation header, so a case states just what differs.
struct Expected {
    int result = 0;
    std::string number = "79161234567";
    std::string text;
    std::uint8_t ton = 1;
    std::uint8_t ied2 = 0;
    std::uint8_t ied3 = 0;
    // 16 bits wide because a concatenation reference may take two octets, as 0x1234 in kConcat16.
    std::uint16_t ied1 = 0;
    // 0 is the identifier of the 8-bit concatenation header and also the value when there is none.
    // The part count in ied2 tells them apart: it is 0 without such a header.
    std::uint8_t iei = 0;
};

struct DeliverCase {
    std::string name;
    std::string pdu;
    Expected expected;
};

// Test names show the case name, not the bytes of the case.
void PrintTo(const DeliverCase& c, std::ostream* os) {
    *os << c.name;
}

Expected Text(std::string text) {
    Expected e;
    e.text = std::move(text);
    return e;
}

// For a refusal just the code matters; the test returns before it compares the other fields.
Expected Code(int result) {
    Expected e;
    e.result = result;
    return e;
}

// The arguments follow the order of the octets in the element: reference, number of parts, number
// of this part.
Expected Concat(std::string text, std::uint8_t iei, std::uint16_t ref, std::uint8_t count,
                std::uint8_t number) {
    Expected e = Text(std::move(text));
    e.iei = iei;
    e.ied1 = ref;
    e.ied2 = count;
    e.ied3 = number;
    return e;
}

// The default text is the one most originator cases use, so they can leave it out.
Expected Sender(std::uint8_t ton, std::string number, std::string text = "Hi") {
    Expected e = Text(std::move(text));
    e.ton = ton;
    e.number = std::move(number);
    return e;
}

class ParseReceivedSMSTest : public ::testing::TestWithParam<DeliverCase> {};

// The PDU text has to be kept for refused messages too, so it is compared before the early return.
// Service centre, time stamp and zone are constants because the table leaves these fields at their
// defaults; the zone counts quarter hours, so 12 means three hours ahead.
TEST_P(ParseReceivedSMSTest, ReadsFieldsOrRefuses) {
    const DeliverCase& c = GetParam();
    TSMSDeliver sms;
    ASSERT_EQ(Parse(c.pdu, sms), c.expected.result) << c.pdu;
    EXPECT_EQ(sms.PDU, c.pdu);
    if (c.expected.result != 0)
        return;
    EXPECT_EQ(sms.SCA, "79168999100");
    EXPECT_EQ(sms.Number, c.expected.number);
    EXPECT_EQ(sms.TON, c.expected.ton);
    EXPECT_EQ(sms.Text, c.expected.text);
    EXPECT_EQ(sms.IEI, c.expected.iei);
    EXPECT_EQ(sms.IED1, c.expected.ied1);
    EXPECT_EQ(sms.IED2, c.expected.ied2);
    EXPECT_EQ(sms.IED3, c.expected.ied3);
    EXPECT_EQ(sms.SCTS, Date(2024, 3, 5, 14, 30, 15));
    EXPECT_EQ(sms.TimeZone, 12);
}

// Header length 5, then identifier 0 with length 3: reference 0x2A, two parts, this is part 1. The
// header length does not count its own octet, so the vector has six entries.
const std::vector<std::uint8_t> kConcat8{0x05, 0x00, 0x03, 0x2A, 0x02, 0x01};
// The same with a two-octet reference, high octet first: identifier 8 with length 4, reference
// 0x1234, part 1 of 2.
const std::vector<std::uint8_t> kConcat16{0x06, 0x08, 0x04, 0x12, 0x34, 0x02, 0x01};

// The first 16 hex digits of a built message are the service centre: a length octet, a type octet
// and six octets for 11 digits. NoServiceCentre replaces them with a length of zero, and
// ShorterThanMinimum keeps 25 digits after them. PortsBeforeConcat and ConcatBeforeSpecialMessage
// put a second element into the header, so the parser has to walk through the elements and cannot
// count on a fixed position.
INSTANTIATE_TEST_SUITE_P(
    Messages, ParseReceivedSMSTest,
    ::testing::Values(
        DeliverCase{"Plain7bit", DeliverPdu(Gsm7("Hello World")), Text("Hello World")},
        DeliverCase{"Ucs2", DeliverPdu(Ucs2(u"Привет")), Text("Привет")},
        DeliverCase{"Ucs2SurrogatePair", DeliverPdu(Ucs2(u"ok \U0001F600")), Text("ok \xF0\x9F\x98\x80")},
        DeliverCase{"ExtensionCharacters", DeliverPdu(Gsm7("a[1]{2}~|^\\")), Text("a[1]{2}~|^\\")},
        DeliverCase{"AtDollarUnderscorePercent", DeliverPdu(Gsm7("@$_%")), Text("@$_%")},
        DeliverCase{"NationalAlphabetLetters",
                    DeliverPdu(With(DeliverFields{},
                                    [](DeliverFields& f) {
                                        f.udl = 4;
                                        // The septets are given as numbers and bypass GsmSeptets,
                                        // so an error shared by the encoder and the parser could
                                        // not hide here. The expected text is their UTF-8 form.
                                        f.userData = PackUserData({}, {0x5B, 0x05, 0x1F, 0x10});
                                    })),
                    Text("\xC3\x84\xC3\xA9\xC3\x89\xCE\x94")},
        // originators
        DeliverCase{"Alphanumeric",
                    DeliverPdu(With(Gsm7("Hi"),
                                    [](DeliverFields& f) {
                                        f.originatorType = 0xD0;
                                        // The length counts half octets in use: 42 bits need 10.5,
                                        // rounded up to 11. The parser has to go back the other
                                        // way, 11 * 4 = 44 bits, which hold 6 whole septets.
                                        f.originatorLength = 11; // 6 septets in 42 bits
                                        f.originator = PackUserData({}, GsmSeptets("Vexlor"));
                                    })),
                    Sender(5, "Vexlor")},
        DeliverCase{"International11",
                    DeliverPdu(With(Gsm7("Hi"), [](DeliverFields& f) { f.originatorType = 0x11; })),
                    Sender(1, "79161234567")},
        DeliverCase{"Unknown81",
                    DeliverPdu(With(Gsm7("Hi"),
                                    [](DeliverFields& f) {
                                        f.originatorType = 0x81;
                                        f.originatorLength = 4;
                                        // The leading zero has to survive, so the number must be
                                        // handled as text and not as a value.
                                        f.originator = test::SemiOctets("0911");
                                    })),
                    Sender(0, "0911")},
        DeliverCase{"NationalA1",
                    DeliverPdu(With(Gsm7("Hi"),
                                    [](DeliverFields& f) {
                                        // The type of number is in bits 4 to 6 of this octet: 0xA1
                                        // gives 2 and 0xC1 below gives 4. The low four bits are
                                        // the numbering plan.
                                        f.originatorType = 0xA1;
                                        f.originatorLength = 10;
                                        f.originator = test::SemiOctets("9161234567");
                                    })),
                    Sender(2, "9161234567")},
        DeliverCase{"NetworkSpecificB1",
                    DeliverPdu(With(Gsm7("Hi"),
                                    [](DeliverFields& f) {
                                        f.originatorType = 0xB9;
                                        // With an odd count the last octet is half used; its spare
                                        // half must not show up in the number.
                                        f.originatorLength = 3;
                                        f.originator = test::SemiOctets("900");
                                    })),
                    Sender(3, "900")},
        DeliverCase{"SubscriberC1",
                    DeliverPdu(With(Gsm7("Hi"),
                                    [](DeliverFields& f) {
                                        f.originatorType = 0xC1;
                                        f.originatorLength = 7;
                                        f.originator = test::SemiOctets("1234567");
                                    })),
                    Sender(4, "1234567")},
        DeliverCase{"AbbreviatedE1WithStarAndHash",
                    DeliverPdu(With(Gsm7("Hi"),
                                    [](DeliverFields& f) {
                                        f.originatorType = 0xE1;
                                        f.originatorLength = 4;
                                        // Half octets are stored swapped, so A1 B2 reads as 1, A,
                                        // 2, B. A stands for the star and B for the hash sign.
                                        f.originator = "A1B2";
                                    })),
                    Sender(6, "1*2#")},
        DeliverCase{"EmptyOriginator",
                    DeliverPdu(With(Gsm7("Hi"),
                                    [](DeliverFields& f) {
                                        // An originator without digits is accepted: the type octet
                                        // is still there and the number comes out empty.
                                        f.originatorLength = 0;
                                        f.originator = "";
                                    })),
                    Sender(1, "")},
        // coding groups that carry a message class
        DeliverCase{"Dcs11Class1Gsm", DeliverPdu(With(Gsm7("Hi"), [](DeliverFields& f) { f.dcs = 0x11; })),
                    Text("Hi")},
        DeliverCase{"DcsF1ClassGsm", DeliverPdu(With(Gsm7("Hi"), [](DeliverFields& f) { f.dcs = 0xF1; })),
                    Text("Hi")},
        DeliverCase{"DcsF0", DeliverPdu(With(Gsm7("Hi"), [](DeliverFields& f) { f.dcs = 0xF0; })),
                    Text("Hi")},
        DeliverCase{"DcsC8Waiting", DeliverPdu(With(Gsm7("Hi"), [](DeliverFields& f) { f.dcs = 0xC8; })),
                    Text("Hi")},
        DeliverCase{"DcsD0Waiting", DeliverPdu(With(Gsm7("Hi"), [](DeliverFields& f) { f.dcs = 0xD0; })),
                    Text("Hi")},
        DeliverCase{"Dcs40AutoDelete", DeliverPdu(With(Gsm7("Hi"), [](DeliverFields& f) { f.dcs = 0x40; })),
                    Text("Hi")},
        DeliverCase{"Dcs18Ucs2", DeliverPdu(With(Ucs2(u"Да"), [](DeliverFields& f) { f.dcs = 0x18; })),
                    Text("Да")},
        DeliverCase{"Dcs19Ucs2Class1", DeliverPdu(With(Ucs2(u"Да"), [](DeliverFields& f) { f.dcs = 0x19; })),
                    Text("Да")},
        DeliverCase{"DcsE0Ucs2Waiting", DeliverPdu(With(Ucs2(u"Да"), [](DeliverFields& f) { f.dcs = 0xE0; })),
                    Text("Да")},
        // concatenation headers
        DeliverCase{"Concat8bitGsm", DeliverPdu(Gsm7Part(kConcat8, "Hi")), Concat("Hi", 0, 0x2A, 2, 1)},
        DeliverCase{"Concat16bitGsm", DeliverPdu(Gsm7Part(kConcat16, "Hi")), Concat("Hi", 8, 0x1234, 2, 1)},
        DeliverCase{"Concat8bitUcs2", DeliverPdu(Ucs2Part({0x05, 0x00, 0x03, 0x5A, 0x03, 0x02}, u"Да")),
                    Concat("Да", 0, 0x5A, 3, 2)},
        DeliverCase{"Concat16bitUcs2",
                    DeliverPdu(Ucs2Part({0x06, 0x08, 0x04, 0xAB, 0xCD, 0x03, 0x03}, u"Да")),
                    Concat("Да", 8, 0xABCD, 3, 3)},
        DeliverCase{
            "PortsBeforeConcat",
            DeliverPdu(Gsm7Part({0x0B, 0x05, 0x04, 0x0B, 0x84, 0x23, 0xF0, 0x00, 0x03, 0x07, 0x02, 0x02},
                                "Tail text")),
            Concat("Tail text", 0, 7, 2, 2)},
        DeliverCase{"ConcatBeforeSpecialMessage",
                    DeliverPdu(Gsm7Part({0x0A, 0x08, 0x04, 0x01, 0x02, 0x03, 0x01, 0x01, 0x02, 0x00, 0x01},
                                        "Voice mail")),
                    Concat("Voice mail", 8, 0x0102, 3, 1)},
        DeliverCase{"PortsOnlyUcs2", DeliverPdu(Ucs2Part({0x04, 0x04, 0x02, 0x23, 0xF0}, u"Да")), Text("Да")},
        DeliverCase{"EmptyHeader", DeliverPdu(Gsm7Part({0x00}, "Hi")), Text("Hi")},
        DeliverCase{"HeaderWithoutText", DeliverPdu(Gsm7Part(kConcat16, "")), Concat("", 8, 0x1234, 2, 1)},
        // refusals
        DeliverCase{"Empty", "", Code(1)}, DeliverCase{"OneDigit", "0", Code(1)},
        DeliverCase{"ShorterThanMinimum", DeliverPdu(Gsm7("Hi")).substr(0, 16 + 25), Code(2)},
        DeliverCase{"NoServiceCentre", "00" + DeliverPdu(Gsm7("Hi")).substr(16), Code(3)},
        DeliverCase{"Submit", DeliverPdu(With(Gsm7("Hi"), [](DeliverFields& f) { f.firstOctet = 0x01; })),
                    Code(4)},
        DeliverCase{"StatusReportType",
                    DeliverPdu(With(Gsm7("Hi"), [](DeliverFields& f) { f.firstOctet = 0x06; })), Code(4)},
        DeliverCase{"ReservedTypeOfNumber",
                    DeliverPdu(With(Gsm7("Hi"), [](DeliverFields& f) { f.originatorType = 0xF1; })), Code(5)},
        DeliverCase{"AlphanumericWithPlan",
                    DeliverPdu(With(Gsm7("Hi"), [](DeliverFields& f) { f.originatorType = 0xD1; })), Code(6)},
        DeliverCase{"Originator21Digits",
                    DeliverPdu(With(Gsm7("Hi"),
                                    [](DeliverFields& f) {
                                        f.originatorType =
                                            0xF1; // the length is refused before the type is looked at
                                        // One more than the 20 digits an address may have.
                                        f.originatorLength = 21;
                                        f.originator = test::SemiOctets("123456789012345678901");
                                    })),
                    Code(7)},
        DeliverCase{"Dcs04EightBit", DeliverPdu(With(Gsm7("Hi"), [](DeliverFields& f) { f.dcs = 0x04; })),
                    Code(9)},
        DeliverCase{"DcsF4EightBit", DeliverPdu(With(Gsm7("Hi"), [](DeliverFields& f) { f.dcs = 0xF4; })),
                    Code(9)},
        DeliverCase{"Dcs20Compressed", DeliverPdu(With(Gsm7("Hi"), [](DeliverFields& f) { f.dcs = 0x20; })),
                    Code(9)},
        DeliverCase{"Dcs0CReserved", DeliverPdu(With(Gsm7("Hi"), [](DeliverFields& f) { f.dcs = 0x0C; })),
                    Code(9)},
        DeliverCase{"Dcs80ReservedGroup",
                    DeliverPdu(With(Gsm7("Hi"), [](DeliverFields& f) { f.dcs = 0x80; })), Code(9)},
        DeliverCase{"UdlZero", DeliverPdu(With(Gsm7("Hi"), [](DeliverFields& f) { f.udl = 0; })), Code(10)},
        DeliverCase{"NoUserData", DeliverPdu(With(Gsm7("Hi"), [](DeliverFields& f) { f.userData = ""; })),
                    Code(10)},
        DeliverCase{"TextCut", DeliverPdu(With(Gsm7("Hello"), [](DeliverFields& f) { f.udl = 9; })),
                    Code(11)},
        DeliverCase{"HeaderLongerThanUserData",
                    DeliverPdu(With(Gsm7Part(kConcat8, "Hi"),
                                    [](DeliverFields& f) {
                                        // The length is also less than the header's own 7 septets,
                                        // so the position where the text would start lies past the
                                        // end.
                                        f.udl = 6; // the six-octet header alone takes 7 septets
                                    })),
                    Code(12)},
        DeliverCase{"HeaderPastTheEnd",
                    DeliverPdu(With(Ucs2Part(kConcat8, u"Да"),
                                    [](DeliverFields& f) {
                                        // The header claims 15 octets after its length octet, and
                                        // 40 leaves room for that, but just two follow. The
                                        // refusal therefore has to come from the data that is
                                        // present, and before the missing text is noticed, which
                                        // would give code 11.
                                        f.udl = 40;
                                        f.userData = "0F0003";
                                    })),
                    Code(12)},
        DeliverCase{"ElementOverrunsHeader",
                    DeliverPdu(Ucs2Part({0x05, 0x00, 0x04, 0x01, 0x02, 0x01}, u"Да")), Code(13)},
        DeliverCase{"ElementWithoutLength",
                    DeliverPdu(Ucs2Part({0x06, 0x00, 0x03, 0x01, 0x02, 0x01, 0x05}, u"Да")), Code(13)},
        DeliverCase{"Concat16WithWrongLength",
                    DeliverPdu(Ucs2Part({0x05, 0x08, 0x03, 0x01, 0x02, 0x01}, u"Да")), Code(13)},
        DeliverCase{"PartNumberZero", DeliverPdu(Gsm7Part({0x05, 0x00, 0x03, 0x2A, 0x02, 0x00}, "Hi")),
                    Code(14)},
        DeliverCase{"PartFourOfThree", DeliverPdu(Gsm7Part({0x05, 0x00, 0x03, 0x2A, 0x03, 0x04}, "Hi")),
                    Code(14)}),
    [](const ::testing::TestParamInfo<DeliverCase>& info) { return info.param.name; });

// The same message in lower case, with blanks and line breaks, must end up as the same stored text
// and the same hash, so that a copy in another layout is recognised as equal.
TEST(ParseReceivedSMS, HashIgnoresCaseAndLineBreaks) {
    const std::string pdu = DeliverPdu(Gsm7("Hello"));
    std::string messy = "  \r\n";
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (const char c : pdu)
        messy.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    // Four characters are already in front, so position 20 puts the break after the first 16
    // digits, in the middle of the message.
    messy.insert(20, "\r\n");
    messy += "\r\n";
    TSMSDeliver clean;
    TSMSDeliver noisy;
    ASSERT_EQ(Parse(pdu, clean), 0);
    ASSERT_EQ(Parse(messy, noisy), 0);
    EXPECT_EQ(noisy.PDU, pdu);
    EXPECT_EQ(noisy.Hash, clean.Hash);
    EXPECT_EQ(noisy.Text, "Hello");
}

TEST(ParseReceivedSMS, HashIsTheStandardCrc32EvenForRefusedInput) {
    TSMSDeliver sms;
    // Nine digits are refused with code 2, yet the hash is expected: it has to be computed before
    // the checks, and over the characters of the text rather than over decoded octets.
    EXPECT_EQ(Parse("123456789", sms), 2);
    EXPECT_EQ(sms.Hash, 0xCBF43926u); // the CRC-32 check value
    EXPECT_EQ(Parse("", sms), 1);
    // The CRC-32 of no input is 0. The record is used a second time, so this also shows that the
    // earlier hash does not stay behind.
    EXPECT_EQ(sms.Hash, 0u);
}

// One time stamp in hex with the date and zone it should give. A date of 0 stands for one that
// cannot be read; the zone is expected even then.
struct StampCase {
    std::string stamp;
    TDateTime scts;
    std::int32_t zone;
};

TEST(ParseReceivedSMS, ReadsTheServiceCentreTimeStamp) {
    // Month 13 and a hex letter among the date digits both give date 0 without refusing the
    // message. In the last stamp the zone octet 2A reads as A2 after swapping: the high bit is the
    // minus sign, and 22 remains.
    const std::vector<StampCase> cases = {
        {test::TimeStampHex(24, 3, 5, 14, 30, 15, 8), Date(2024, 3, 5, 14, 30, 15), 8},
        {test::TimeStampHex(99, 12, 31, 23, 59, 59, -24), Date(1999, 12, 31, 23, 59, 59), -24},
        {test::TimeStampHex(24, 13, 5, 14, 30, 15, 4), 0, 4},
        {"423A50410351"
         "2A",
         0, -22}, // a hex letter in the date
    };
    for (const auto& c : cases) {
        TSMSDeliver sms;
        // The result must be 0 for unreadable dates as well, since a bad stamp is no reason to
        // lose the text.
        ASSERT_EQ(Parse(DeliverPdu(With(Gsm7("Hi"), [&](DeliverFields& f) { f.timeStamp = c.stamp; })), sms),
                  0);
        EXPECT_EQ(sms.SCTS, c.scts) << c.stamp;
        EXPECT_EQ(sms.TimeZone, c.zone) << c.stamp;
    }
}

TEST(ParseReceivedSMS, ReadsATwoDigitYearInTheHundredYearsAroundTheGivenOne) {
    const std::string pdu = DeliverPdu(With(
        Gsm7("Hi"), [](DeliverFields& f) { f.timeStamp = test::TimeStampHex(99, 12, 31, 23, 59, 59, 0); }));
    // The year 99 is read within the range from 50 years before to 49 years after the given year.
    // For 2049 that still reaches back to 1999; for 2050 it starts at 2000, so 99 becomes 2099.
    const std::vector<std::pair<int, int>> yearsAndReadings = {
        {2026, 1999}, {2049, 1999}, {2050, 2099}, {2080, 2099}};
    for (const auto& [year, reading] : yearsAndReadings) {
        TSMSDeliver sms;
        ASSERT_EQ(ParseReceivedSMS(pdu, year, sms), DeliverResult::Parsed);
        EXPECT_EQ(sms.SCTS, Date(reading, 12, 31, 23, 59, 59)) << year;
    }
}

TEST(ParseReceivedSMS, KeepsFirstOctetBitsAndProtocolIdentifier) {
    TSMSDeliver sms;
    ASSERT_EQ(Parse(DeliverPdu(With(Gsm7Part(kConcat8, "Hi"),
                                    [](DeliverFields& f) {
                                        // Leaves the header flag and clears bit 0x04, which the
                                        // builder had set, so MMS is expected as 0.
                                        f.firstOctet = 0x40;
                                        f.pid = 0x41;
                                    })),
                    sms),
              0);
    EXPECT_EQ(sms.MTI, 0);
    EXPECT_EQ(sms.MMS, 0);
    EXPECT_EQ(sms.UDHI, 1);
    EXPECT_EQ(sms.PID, 0x41);
    // The header length excludes its own octet, hence 5 for the six octets of kConcat8. UDL below
    // is in septets: 7 for the header with its fill bit and 2 for Hi.
    EXPECT_EQ(sms.UDHL, 5);
    EXPECT_EQ(sms.IEDL, 3);
    EXPECT_EQ(sms.UDL, 9);
    EXPECT_EQ(sms.OALen, 11);
    EXPECT_EQ(sms.NPI, 1);
}

// Parses a message part and then a plain message into the same record. The reference and part
// count of the first must not survive, or the plain message would look like part of a series.
TEST(ParseReceivedSMS, StartsFromAnEmptyRecord) {
    TSMSDeliver sms;
    ASSERT_EQ(Parse(DeliverPdu(Gsm7Part(kConcat16, "Hi")), sms), 0);
    ASSERT_EQ(Parse(DeliverPdu(Gsm7("Plain")), sms), 0);
    EXPECT_EQ(sms.IED1, 0);
    EXPECT_EQ(sms.IED2, 0);
    EXPECT_EQ(sms.UDHL, 0);
    EXPECT_EQ(sms.Text, "Plain");
}

} // namespace
} // namespace vexlor
