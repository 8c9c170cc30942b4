#include "journals/StopListReplies.h"

#include "support/JournalFixture.h"

#include <gtest/gtest.h>

namespace vexlor {
namespace {

using test::At;
using test::DeliverSpec;

class SilentNotifier : public ArrivalNotifier {
public:
    void NotifyArrival(const std::string&, const std::string&) override { ++arrivals; }
    int arrivals = 0;
};

class StopListRepliesTest : public ::testing::Test {
protected:
    StopListRepliesTest()
        : m_replies(
              m_db, [this] { return m_settings; }, [this](const std::string& line) { m_log.push_back(line); },
              [] { return At(2027, 1, 4, 12, 0, 0); }),
          m_store(m_db, m_notifier, {}) {
        m_settings.enabled = true;
        m_settings.keywords = {{"СТОП", "STOP"}, {"СТАРТ"}};
        m_store.SetStoredMessageObserver(&m_replies);
    }

    void Arrive(const DeliverSpec& spec) {
        TSMSDeliver sms;
        ASSERT_EQ(ParseReceivedSMS(test::MakeDeliverPdu(spec), 2027, sms), DeliverResult::Parsed);
        m_store.StoreReceivedSMS(sms, m_context);
    }
    std::int64_t StoredKey(const std::string& text) {
        Statement query = m_db.Prepare("select Hash from receivedsms where TextSMS=:prmStr and FullSMS=1",
                                       {Binding::Text("prmStr", text)});
        return query.Step() ? query.Int("Hash") : 0;
    }

    Database m_db = test::MemoryStore();
    StopListReplySettings m_settings;
    std::vector<std::string> m_log;
    StopListReplies m_replies;
    SilentNotifier m_notifier;
    ReceivedStore m_store;
    ReceptionContext m_context{12, At(2027, 1, 4, 9, 0, 0), "351234567890123"};
};

TEST_F(StopListRepliesTest, OptOutAddsTheSenderWithItsMessageAndOptInRemovesIt) {
    Arrive({"79161234567", "стоп", At(2027, 1, 4, 11, 0, 0), 12});
    const auto entries = ReadStopList(m_db);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].number, "79161234567");
    EXPECT_EQ(entries[0].source, StopListSource::Reply);
    EXPECT_EQ(entries[0].receivedHash, StoredKey("стоп"));
    EXPECT_EQ(entries[0].added, At(2027, 1, 4, 12, 0, 0));
    EXPECT_EQ(m_log, (std::vector<std::string>{"Стоп-лист: номер 79161234567 добавлен по ответу\r"}));

    Arrive({"79161234567", "Стоп, спасибо", At(2027, 1, 4, 11, 1, 0), 12});
    Arrive({"79031112233", "не стоп", At(2027, 1, 4, 11, 2, 0), 12});
    EXPECT_EQ(CountStopList(m_db), 1);

    Arrive({"79161234567", " СТАРТ ", At(2027, 1, 4, 11, 3, 0), 12});
    EXPECT_EQ(CountStopList(m_db), 0);
    EXPECT_EQ(m_notifier.arrivals, 4) << "every message is stored and told as before";
}

TEST_F(StopListRepliesTest, ConcatenatedReplyCountsOnlyWhenWhole) {
    Arrive({"79161234567", "ST", At(2027, 1, 4, 11, 0, 0), 12, 9, 2, 1});
    EXPECT_EQ(CountStopList(m_db), 0) << "a part alone is no reply";
    Arrive({"79161234567", "OP", At(2027, 1, 4, 11, 0, 5), 12, 9, 2, 2});
    ASSERT_EQ(CountStopList(m_db), 1);
    EXPECT_EQ(ReadStopList(m_db)[0].receivedHash, StoredKey("STOP"));
}

TEST_F(StopListRepliesTest, OffByTheSettingChangesNothing) {
    m_settings.enabled = false;
    Arrive({"79161234567", "STOP", At(2027, 1, 4, 11, 0, 0), 12});
    EXPECT_EQ(CountStopList(m_db), 0);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(StopListRepliesTest, RefusedStopListWriteKeepsTheMessage) {
    m_db.Execute("DROP TABLE StopList");
    Arrive({"79161234567", "STOP", At(2027, 1, 4, 11, 0, 0), 12});
    EXPECT_NE(StoredKey("STOP"), 0) << "the message is stored whatever the stop list does";
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].rfind("Стоп-лист не изменен по ответу с номера 79161234567: ", 0), 0u) << m_log[0];
}

} // namespace
} // namespace vexlor
