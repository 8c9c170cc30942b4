/*
 * Runs the pdu commands of the command line program and compares exit status, standard output and
 * standard error with fixed expectations. The submit tests check the encoded PDUs, the splitting
 * of long texts and the way numbers are normalized under a settings file. The deliver and status
 * tests parse the printed JSON. Throughout, a refused value ends with status 1 and wrong usage
 * with 2, while a message that was read but is unusable still ends with 0 and says so in its JSON.
 */
#include "support/CliRunner.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace vexlor {
namespace {

using test::RunCli;

std::string Repeat(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

struct OutputCase {
    std::vector<std::string> arguments;
    std::string out;
};

TEST(PduSubmit, PrintsLengthAndPduOfEachPart) {
    // Each line holds a length in octets and the PDU in hex. The length leaves out the leading 00,
    // the empty service centre field: the first PDU has 14 octets and is announced as 13. In the
    // octet after it, 01 marks a submit, --report adds 20 hex and a concatenation header adds 40
    // hex, so a part with both starts with 61. The next octet counts the parts from 00. The digits
    // of a number are swapped in pairs and filled up with F, so 12345 becomes 2143F5.
    const std::vector<OutputCase> cases = {
        {{"pdu", "submit", "--number", "12345", "--text", "abc"}, "13 00010005912143F500000361F118\n"},
        {{"pdu", "submit", "--number", "12345", "--text", "abc", "--report"},
         "13 00210005912143F500000361F118\n"},
        {{"pdu", "submit", "--number", "12345", "--text", "\xD0\x9F"}, "12 00010005912143F5000802041F\n"},
        {{"pdu", "submit", "--number", "12345", "--text", Repeat("a", 152) + "abcdefghi", "--ref", "4660"},
         "150 00410005912143F50000A006080412340201" + Repeat("E170381C0E87C3", 19) + "\n" +
             "25 00410105912143F50000110608041234020261F1985C369FD169\n"},
        {{"pdu", "submit", "--number", "12345", "--text", Repeat("\xD0\x9F", 71), "--ref", "90", "--report"},
         "150 00610005912143F500088C0500035A0201" + Repeat("041F", 67) + "\n" +
             "24 00610105912143F500080E0500035A0202" + Repeat("041F", 4) + "\n"},
        // a UCS2 message carries the low octet of a fixed reference
        {{"pdu", "submit", "--number", "12345", "--text", Repeat("\xD0\x9F", 71), "--ref", "4660"},
         "150 00410005912143F500088C050003340201" + Repeat("041F", 67) + "\n" +
             "24 00410105912143F500080E050003340202" + Repeat("041F", 4) + "\n"},
    };
    // The 161 characters of the fourth case exceed the 160 of a single message. The header takes 7
    // octets, the room of 8 characters, which leaves 152 for part one and 9 for part two; its
    // length field is 11 hex, 8 + 9. With UCS2 the limit is 70 characters, or 67 beside a 6-octet
    // header, so 71 split into 67 and 4.
    for (const auto& c : cases) {
        const test::CliResult result = RunCli(c.arguments);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
    }
}

TEST(PduSubmit, RandomReferenceIsSharedByAllParts) {
    const test::CliResult result = RunCli({"pdu", "submit", "--number", "12345", "--text", Repeat("x", 400)});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    std::istringstream lines(result.out);
    std::string line;
    std::vector<std::string> references;
    // The 28 skipped hex digits are the 11 octets up to and including the length field, then the
    // three octets 060804. The next four digits are the 16-bit reference.
    while (std::getline(lines, line))
        references.push_back(line.substr(line.find(' ') + 1 + 28, 4)); // after "060804"
    // 400 characters at 152 to a part make 152 + 152 + 96. The reference itself is random, so the
    // parts are compared with each other and not with a fixed value.
    ASSERT_EQ(references.size(), 3u);
    EXPECT_EQ(references[1], references[0]);
    EXPECT_EQ(references[2], references[0]);
}

// The settings file the command line reads, in a folder of the test's own.
class PduSubmitSettings : public ::testing::Test {
protected:
    // Writes the settings anew and returns the environment that leads the program to them. The
    // stream is a temporary, so the file is closed and complete before the caller starts the
    // program.
    std::map<std::string, std::string> Env(const std::string& ini) const {
        std::ofstream(config / "SMS Vexlor.ini") << ini;
        return {{"XDG_CONFIG_HOME", config.Path().string()}};
    }
    test::TempDir config;
};

struct NumberCase {
    const char* number;
    const char* ini; // the settings file
    const char* out;
};

// The number as a list holds it reaches the PDU as the digits of the international number; the trunk 8
// as the settings say (on when the file does not say).
TEST_F(PduSubmitSettings, TakesNumbersAsListsHoldThem) {
    // 0B is the count of 11 digits and 91 marks an international number; 79161234567 becomes
    // 9761214365F7. The two results differ in one hex digit, the leading 7 or 8.
    const char* const kRussian = "16 0001000B919761214365F700000361F118\n";
    const char* const kEight = "16 0001000B919861214365F700000361F118\n";
    // Switching the setting off must leave numbers that start with +7 alone, and the short 123-45
    // loses its hyphen but gains no country code.
    const std::vector<NumberCase> cases = {
        {"79161234567", "", kRussian},
        {"+7 (916) 123-45-67", "", kRussian},
        {"8 916 123 45 67", "", kRussian},
        {"89161234567", "[General]\nTrunkEightIsRussian=1\n", kRussian},
        {" +8(916)123.45.67 ", "", kRussian},
        {"89161234567", "[General]\nTrunkEightIsRussian=0\n", kEight},
        {"8 916 123-45-67", "[General]\nTrunkEightIsRussian=0\n", kEight},
        {"+7 916 123 45 67", "[General]\nTrunkEightIsRussian=0\n", kRussian},
        {"123-45", "", "13 00010005912143F500000361F118\n"},
    };
    for (const auto& c : cases) {
        const test::CliResult result =
            RunCli({"pdu", "submit", "--number", c.number, "--text", "abc"}, Env(c.ini));
        EXPECT_EQ(result.exitStatus, 0) << c.number << ": " << result.err;
        EXPECT_EQ(result.out, c.out) << c.number << " with \"" << c.ini << "\"";
    }
}

TEST_F(PduSubmitSettings, ARefusedNumberIsNamedInRussian) {
    const test::CliResult result =
        RunCli({"pdu", "submit", "--number", "7916--123", "--text", "abc"}, Env(""));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "Неправильный номер получателя: \"7916--123\" (нужны от 1 до 20 цифр, перед ними может "
              "стоять \"+\").\n");
}

// Status 1 stands for a value that was understood as an argument but refused, 2 for a command line
// that does not fit the usage.
struct FailureCase {
    std::vector<std::string> arguments;
    int exitStatus;
};

TEST(PduCommands, RefuseBadInputWithOneLineAndWrongUsageWithTwo) {
    // An empty PDU is a refused value, a missing one wrong usage. The long text has 152 * 255 + 1
    // characters and would need 256 parts, more than the one-octet part count can hold. A
    // reference outside 0 to 65535 counts as wrong usage.
    const std::vector<FailureCase> cases = {
        {{"pdu", "submit", "--number", "", "--text", "x"}, 1},
        {{"pdu", "submit", "--number", "7916--123", "--text", "x"}, 1},
        {{"pdu", "submit", "--number", "+ 7916", "--text", "x"}, 1},
        {{"pdu", "submit", "--number", "8 (916 123", "--text", "x"}, 1},
        {{"pdu", "submit", "--number", "0x1F", "--text", "x"}, 1},
        {{"pdu", "submit", "--number", "123456789012345678901", "--text", "x"}, 1},
        {{"pdu", "submit", "--number", "12345", "--text", Repeat("a", 152 * 255 + 1)}, 1},
        {{"pdu", "deliver", "079"}, 1},
        {{"pdu", "deliver", "07G1"}, 1},
        {{"pdu", "deliver", ""}, 1},
        {{"pdu", "status", "00060"}, 1},
        {{"pdu", "status", "zz"}, 1},
        {{}, 2},
        {{"pdu"}, 2},
        {{"pdu", "submit", "--text", "x"}, 2},
        {{"pdu", "submit", "--number", "12345"}, 2},
        {{"pdu", "submit", "--number", "12345", "--text", "x", "--ref", "65536"}, 2},
        {{"pdu", "submit", "--number", "12345", "--text", "x", "--ref", "-1"}, 2},
        {{"pdu", "deliver"}, 2},
        {{"pdu", "status", "0006", "extra"}, 2},
        {{"pdu", "transmit"}, 2},
    };
    for (const auto& c : cases) {
        const test::CliResult result = RunCli(c.arguments);
        std::string shown;
        // Cuts the text of 38761 characters down to 40 so that a failure message stays readable.
        for (const auto& a : c.arguments)
            shown += (a.size() > 40 ? a.substr(0, 40) + "..." : a) + " ";
        EXPECT_EQ(result.exitStatus, c.exitStatus) << shown;
        EXPECT_EQ(result.out, "") << shown;
        EXPECT_FALSE(result.err.empty()) << shown;
        if (c.exitStatus == 1) {
            // The first line break must be the last character. Empty output would pass this
            // comparison too, since npos equals 0 - 1, so it is ruled out separately above.
            EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
        }
    }
}

TEST(PduDeliver, PrintsTheParsedMessageAsJson) {
    // A part of a concatenated message from an international sender: 16-bit reference 0x1234, part 2 of 3,
    // text "Hi" after the seven-octet header, 2024-03-05 14:30:15 GMT+2.
    const std::string pdu = "07919761989901f0440b919761214365f70000423050410351800a06080412340302c834";
    const test::CliResult result = RunCli({"pdu", "deliver", pdu});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const nlohmann::json json = nlohmann::json::parse(result.out);
    // The input has lower-case hex digits and comes back in upper case. The octet 44 gives mms 1
    // and udhi 1; the time zone is in quarters of an hour, so 8 is two hours. udl counts 7-bit
    // units: the 7 header octets fill 8 of them and "Hi" takes 2, which makes 10.
    const nlohmann::json expected = {
        {"result", 0},
        {"pdu", "07919761989901F0440B919761214365F70000423050410351800A06080412340302C834"},
        {"sca", "79168999100"},
        {"mti", 0},
        {"mms", 1},
        {"udhi", 1},
        {"oalen", 11},
        {"npi", 1},
        {"ton", 1},
        {"number", "79161234567"},
        {"pid", 0},
        {"dcs", 0},
        {"scts", "2024-03-05 14:30:15"},
        {"timezone", 8},
        {"udl", 10},
        {"udhl", 6},
        {"iei", 8},
        {"iedl", 4},
        {"ied1", 0x1234},
        {"ied2", 3},
        {"ied3", 2},
        {"text", "Hi"}};
    for (const auto& [key, value] : expected.items())
        EXPECT_EQ(json.at(key), value) << key;
    // The value of the hash is left open, but the size check makes sure that it is the one key
    // beyond the expected ones.
    EXPECT_TRUE(json.at("hash").is_number_unsigned());
    EXPECT_EQ(json.size(), expected.size() + 1);
}

TEST(PduDeliver, ARefusedMessageStillPrintsItsResultCode) {
    const test::CliResult result =
        RunCli({"pdu", "deliver", "0006D60B911326880736F4111011719551401110117195714000"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const nlohmann::json json = nlohmann::json::parse(result.out);
    EXPECT_EQ(json.at("result"), 3);
    EXPECT_EQ(json.at("scts"), "");
}

TEST(PduStatus, PrintsTheParsedReportAsJson) {
    const test::CliResult result =
        RunCli({"pdu", "status", "0006D60B911326880736F4111011719551401110117195714000"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const nlohmann::json json = nlohmann::json::parse(result.out);
    // The report's time stamps are swapped digit pairs: 11101171955140 reads as 11-01-11 17:59:15,
    // zone 4. D6 is the message reference 214. report_pdu is the input without its first two
    // octets, 0006.
    const nlohmann::json expected = {{"ok", true},
                                     {"mr", 214},
                                     {"number", "31628870634"},
                                     {"scts", "2011-01-11 17:59:15"},
                                     {"scts_zone", 4},
                                     {"dt", "2011-01-11 17:59:17"},
                                     {"dt_zone", 4},
                                     {"status", 0},
                                     {"mms", 1},
                                     {"report_pdu", "D60B911326880736F4111011719551401110117195714000"}};
    EXPECT_EQ(json, expected);
}

TEST(PduStatus, AnSmsDeliverIsNotAUsableReport) {
    // The octet after the service centre number is 04, an incoming message. The exit status is
    // still 0, so a caller has to look at "ok" to tell the two apart.
    const test::CliResult result = RunCli(
        {"pdu", "status", "07919761989901F0040B919761214365F70000423050410351800AC8329BFD065DDF72363904"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const nlohmann::json json = nlohmann::json::parse(result.out);
    EXPECT_EQ(json.at("ok"), false);
    EXPECT_EQ(json.at("report_pdu"), "");
}

} // namespace
} // namespace vexlor
