// The simulator's way of being told to receive a message: the SMS-DELIVER it builds reads back through
// the program's own parser, and a line written to its control FIFO arrives as "+CMT:".
#include "modem-sim/SimControl.h"

#include "modem-sim/SimDeliver.h"
#include "pdu/DeliverParser.h"
#include "support/TempDir.h"

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace vexlor {
namespace {

constexpr std::time_t kWhen = 1700000000; // 2023-11-14 22:13:20 UTC

// With `built` false an empty PDU is expected, and the two read fields are not looked at.
struct DeliverCase {
    const char* name;
    const char* number;
    const char* text;
    bool built;
    const char* readNumber;
    const char* readText;
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const DeliverCase& c, std::ostream* out) {
    *out << c.name;
}

class BuildDeliverTest : public ::testing::TestWithParam<DeliverCase> {};

TEST_P(BuildDeliverTest, ReadsBackThroughTheParser) {
    const DeliverCase& c = GetParam();
    const std::string pdu = sim::BuildDeliver(c.number, c.text, kWhen);
    ASSERT_EQ(!pdu.empty(), c.built) << pdu;
    if (!c.built)
        return;
    TSMSDeliver sms;
    // The year is fixed, so the result does not depend on the date of the run.
    ASSERT_EQ(ParseReceivedSMS(pdu, 2026, sms), DeliverResult::Parsed) << pdu;
    EXPECT_EQ(sms.Number, c.readNumber);
    EXPECT_EQ(sms.Text, c.readText);
    // 8 is UCS2, expected for plain "abc" as well as for Cyrillic.
    EXPECT_EQ(sms.DCS, 8);
}

// Holds 71 letters, one more than the 70 UCS2 units that fit, so that the cut has something to
// remove.
const std::string k70Cyrillic = [] {
    std::string text;
    for (int i = 0; i < 71; ++i)
        text += "Ж";
    return text;
}();

// The "+" is not part of the number read back. The emoji takes two UTF-16 units and must survive
// as a pair. TooLong has 21 digits, one more than the 20 an address can hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildDeliverTest,
    ::testing::Values(DeliverCase{"International", "+79161234567", "Здравствуйте!", true, "79161234567",
                                  "Здравствуйте!"},
                      DeliverCase{"NationalOddDigits", "12345", "abc", true, "12345", "abc"},
                      DeliverCase{"Emoji", "+7916", "ok 😀", true, "7916", "ok 😀"},
                      DeliverCase{"EmptyText", "+7916", "", false, "", ""},
                      DeliverCase{"NotANumber", "+79x61", "abc", false, "", ""},
                      DeliverCase{"NoDigits", "+", "abc", false, "", ""},
                      DeliverCase{"TooLong", "+123456789012345678901", "abc", false, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BuildDeliver, CutsTextAtSeventyUnits) {
    TSMSDeliver sms;
    ASSERT_EQ(ParseReceivedSMS(sim::BuildDeliver("+7916", k70Cyrillic, kWhen), 2026, sms),
              DeliverResult::Parsed);
    // 140 is in bytes: 70 letters of two UTF-8 bytes each.
    EXPECT_EQ(sms.Text, k70Cyrillic.substr(0, 140));
}

TEST(ControlLine, HexIsSentAsItIsAndWordsBecomeAMessage) {
    // The line end is dropped and the hex passed on without being checked as a message.
    EXPECT_EQ(sim::IncomingFromControlLine("0004AB\r\n", kWhen), "0004AB");
    EXPECT_EQ(sim::IncomingFromControlLine("+79161234567 Привет", kWhen),
              sim::BuildDeliver("+79161234567", "Привет", kWhen));
    EXPECT_EQ(sim::IncomingFromControlLine("hello", kWhen), std::nullopt);
    // Two words are not enough: the first has to be a number.
    EXPECT_EQ(sim::IncomingFromControlLine("abc def", kWhen), std::nullopt);
    EXPECT_EQ(sim::IncomingFromControlLine("ABC", kWhen), std::nullopt) << "odd hex is not a PDU";
}

TEST(SimControl, LinesWrittenToTheFifoAreDelivered) {
    test::TempDir dir;
    // Guards both vectors, since the callbacks may run on another thread than the test.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> delivered;
    std::vector<std::string> refused;
    {
        sim::SimControl control(
            [&](const std::string& pdu) {
                std::lock_guard lock(mutex);
                delivered.push_back(pdu);
                changed.notify_all();
            },
            [&](const std::string& line) {
                std::lock_guard lock(mutex);
                refused.push_back(line);
                changed.notify_all();
            });
        std::string error;
        // Must succeed before the writers start, as it provides the FIFO they open.
        ASSERT_TRUE(control.Open((dir / "control").string(), error)) << error;
        // Two writers one after the other, as two `echo` commands would be.
        for (const std::string text : {"+7916 first\nnonsense\n", "+7916 second\n"}) {
            // Opening for writing blocks until the FIFO has a reader. The first writer has closed
            // its end before the second opens, and the simulator must go on reading after that.
            const int fd = ::open((dir / "control").c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
            ::close(fd);
        }
        // Declared after `control`, so it is released before the simulator is torn down and a
        // callback still running can finish.
        std::unique_lock lock(mutex);
        // The predicate is checked before waiting, so lines delivered earlier are not missed; ten
        // seconds is only the upper limit.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10),
                                     [&] { return delivered.size() == 2 && refused.size() == 1; }));
    }
    // `control` is gone by now, so the vectors are read without the lock.
    EXPECT_EQ(refused, std::vector<std::string>{"nonsense"});
    TSMSDeliver sms;
    ASSERT_EQ(ParseReceivedSMS(delivered[1], 2026, sms), DeliverResult::Parsed);
    EXPECT_EQ(sms.Text, "second");
    EXPECT_FALSE(std::filesystem::exists(dir / "control")) << "the FIFO goes with the simulator";
}

} // namespace
} // namespace vexlor
