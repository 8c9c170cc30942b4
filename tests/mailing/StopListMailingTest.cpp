// A mailing and the stop list: listed numbers are recorded as skipped and never sent; replies that come in
// during the run feed the list.
#include "journals/DeliveryStatus.h"
#include "lists/StopList.h"
#include "mailing/MailingFixture.h"
#include "support/JournalFixture.h"

#include <gtest/gtest.h>

namespace vexlor::testing {
namespace {

void ListNumber(Database& db, const std::string& number) {
    ASSERT_TRUE(AddToStopList(db, {number, 0, StopListSource::Manual, std::nullopt, ""}));
}

TEST_F(MailingTest, StopListedNumberIsRecordedAsSkippedAndNeverSent) {
    // The list holds the number in its domestic form (saved with the 8-form option off), which the run
    // sends in its 7 form; the stop list holds it as the modem gives it.
    MakeList("clients", "Hello", {{"79160000001"}, {"89160000002"}, {"79160000003"}});
    ListNumber(m_db, "79160000002");
    StartModem({});
    ASSERT_EQ(Run({0, false, 1}), MailingOutcome::Finished);

    std::vector<std::string> sentTo;
    for (const auto& submit : Submits())
        sentTo.push_back(submit["submit"]["number"].get<std::string>());
    EXPECT_EQ(sentTo, (std::vector<std::string>{"79160000001", "79160000003"}));

    const auto journal = Journal();
    ASSERT_EQ(journal.size(), 3u);
    EXPECT_EQ(journal[1].number, "79160000002");
    EXPECT_EQ(journal[1].mr, kStopListedMR);
    EXPECT_FALSE(journal[1].ok);
    EXPECT_EQ(journal[1].text, "Hello");
    EXPECT_EQ(SendResultText(journal[1].ok, journal[1].mr), "В стоп-листе");

    const MailingStatistics& last = m_observer.statistics.back();
    EXPECT_EQ(last.processed, 3);
    EXPECT_EQ(last.sent, 2);
    EXPECT_EQ(last.stopListed, 1);
    EXPECT_EQ(ProcessedCount(), 3) << "a skipped number is not offered again";
    EXPECT_TRUE(WasLogged("В стоп-листе, не отправлено: 79160000002"));
}

TEST_F(MailingTest, ContinuedListCountsTheEarlierSkipAsProcessedNotSent) {
    MakeList("clients", "Hello", Numbers(3));
    ListNumber(m_db, "79160000001");
    StartModem({});
    m_pumpHook = [this] {
        if (m_observer.statistics.back().processed == 2)
            m_run->RequestStop();
    };
    ASSERT_EQ(Run({0, false, 1}), MailingOutcome::Finished);
    ASSERT_EQ(ProcessedCount(), 2);

    m_pumpHook = nullptr;
    m_operator.answers = {Answer::Yes}; // continue
    ASSERT_EQ(Run({0, false, 1}), MailingOutcome::Finished);
    const MailingStatistics& last = m_observer.statistics.back();
    EXPECT_EQ(last.processed, 3);
    EXPECT_EQ(last.sent, 2);
    EXPECT_EQ(last.stopListed, 1);
    EXPECT_EQ(Submits().size(), 2u);
}

TEST_F(MailingTest, ReplyDuringTheRunPutsTheSenderOnTheStopList) {
    MakeList("clients", "Hello", Numbers(3));
    sim::SimScenario scenario;
    // The second number answers "стоп" to the first message; it is mailed before the reply is read, the
    // third one's run goes on as usual, and the sender is on the list for the next mailing.
    scenario.incoming.push_back(
        {test::MakeDeliverPdu({"79160000003", "стоп", test::At(2027, 1, 4, 10, 0), 12}), std::nullopt,
         "AT+CMGS", 0});
    StartModem(scenario);
    StopListReplySettings replies;
    replies.enabled = true;
    replies.keywords = {{"СТОП"}, {"СТАРТ"}};
    m_run = std::make_unique<MailingRun>(m_db, m_operator, m_observer, nullptr, [&] {
        MailingEnvironment environment = Environment();
        environment.stopListReplies = [replies] { return replies; };
        return environment;
    }());
    ASSERT_EQ(Run({1, false, 1}), MailingOutcome::Finished);
    EXPECT_TRUE(IsOnStopList(m_db, "79160000003"));
    std::vector<std::string> sentTo;
    for (const auto& submit : Submits())
        sentTo.push_back(submit["submit"]["number"].get<std::string>());
    EXPECT_EQ(sentTo, (std::vector<std::string>{"79160000001", "79160000002"}))
        << "the reply came before the third number was taken";
}

} // namespace
} // namespace vexlor::testing
