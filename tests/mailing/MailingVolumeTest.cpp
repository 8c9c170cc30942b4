// A long mailing with no pause loses nothing: every number sent once, one record per part, every report
// matched.
#include "mailing/MailingFixture.h"

#include <map>
#include <set>

namespace vexlor::testing {
namespace {

TEST_F(MailingTest, ThousandNumbersWithoutPauseLoseNothing) {
    constexpr int kNumbers = 1000;
    // Every seventh number gets a two-part text.
    std::vector<std::vector<std::string>> rows = Numbers(kNumbers);
    // 143 of the indexes 0 to 999 are multiples of 7, so the loop arrives at 857 + 2 * 143 = 1143
    // parts.
    int expectedParts = 0;
    for (int i = 0; i < kNumbers; ++i) {
        const bool longText = i % 7 == 0;
        // 170 letters exceed the 160 that fit one message in the 7-bit alphabet, which forces a
        // second part.
        rows[static_cast<std::size_t>(i)].push_back(longText ? std::string(170, 'L')
                                                             : "short " + std::to_string(i));
        expectedParts += longText ? 2 : 1;
    }
    MakeList("volume", "[№1]", rows);
    sim::SimScenario scenario;
    scenario.reportDelayMs = 5;
    // A reference returns after 256 parts, so over 1143 parts it does not identify a message by
    // itself.
    scenario.firstReference = 200; // the references wrap past 255 several times
    StartModem(scenario);
    m_profile.pauseAfterWrite = 0;
    m_profile.betweenReads = 1;
    m_profile.answerTimeout = 5000;

    ASSERT_EQ(Run({0, true, 1}), MailingOutcome::Finished);

    std::map<std::string, int> sentParts;
    std::map<std::pair<std::string, int>, int> references;
    for (const auto& entry : Submits()) {
        ASSERT_FALSE(entry.contains("failed")) << entry.dump();
        const auto& submit = entry["submit"];
        ++sentParts[submit["number"].get<std::string>()];
    }
    EXPECT_EQ(sentParts.size(), static_cast<std::size_t>(kNumbers));
    // operator[] inserts 0 for a number that was never submitted, which then fails the comparison.
    // The size was checked before, since these lookups could change it.
    for (int i = 0; i < kNumbers; ++i)
        EXPECT_EQ(sentParts[rows[static_cast<std::size_t>(i)][0]], i % 7 == 0 ? 2 : 1) << "number " << i + 1;

    const auto journal = Journal();
    ASSERT_EQ(journal.size(), static_cast<std::size_t>(expectedParts));
    // Both parts of a long text carry the same numId, so the set shrinks 1143 records to 1000
    // numbers.
    std::set<std::int64_t> numbers;
    for (const auto& row : journal) {
        EXPECT_TRUE(row.ok);
        EXPECT_TRUE(row.hasStatus) << "report not matched for " << row.number << " MR " << row.mr;
        numbers.insert(row.numId);
    }
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kNumbers));
    EXPECT_EQ(ProcessedCount(), kNumbers);
    // Statistics count numbers and not parts, hence 1000 beside 1143 journal records.
    EXPECT_EQ(m_run->Statistics(), (MailingStatistics{kNumbers, kNumbers, kNumbers, kNumbers}));
}

} // namespace
} // namespace vexlor::testing
