// Every message the modem accepted ends up in the journal exactly once, whatever ends a reception and
// whenever messages arrive: while it runs or while nobody reads.
#include "link/ModemMemory.h"
#include "reception/ReceptionFixture.h"

#include <gtest/gtest.h>
#include <map>

namespace vexlor {
namespace {

using testing::SinglePdu;

enum class Event {
    NormalEnd,        // the owner switches the reception off
    Abandoned,        // the program goes away without a last tick, as a killed one does
    RefusedWrite,     // the database refuses to store a message
    FailedListing,    // the next start's listing of the memory fails once
    DroppedIndication // the modem keeps messages without announcing them
};

enum class Moment {
    WhileArriving, // the event comes while messages are still coming in
    BetweenRuns    // the event comes after all was read; more messages come while the reception is off
};

struct SafetyCase {
    const char* name;
    Event event;
    Moment moment;
};

// The test list and a failure name the case instead of dumping its bytes.
void PrintTo(const SafetyCase& c, std::ostream* out) {
    *out << c.name;
}

class ReceptionSafety : public testing::ReceptionFixture, public ::testing::WithParamInterface<SafetyCase> {
protected:
    void Arrive(const std::string& text) {
        modem->Sim().InjectIncoming(SinglePdu(text, static_cast<int>(m_sent.size())));
        m_sent.push_back(text);
    }

    // Every text stored and how often.
    std::map<std::string, int> StoredCounts() {
        std::map<std::string, int> counts;
        for (const auto& row : Rows())
            ++counts[row.text];
        return counts;
    }

    void RefuseWrites(bool refuse) {
        db.Execute(refuse ? "CREATE TRIGGER refuse_received BEFORE INSERT ON ReceivedSMS "
                            "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"
                          : "DROP TRIGGER refuse_received");
    }

    std::vector<std::string> m_sent;
};

TEST_P(ReceptionSafety, EveryAcceptedMessageIsStoredExactlyOnce) {
    const SafetyCase& c = GetParam();
    sim::SimScenario scenario;
    scenario.stored = {{1, 0, SinglePdu("kept before", 50)}};
    m_sent.push_back("kept before");
    if (c.event == Event::FailedListing)
        scenario.failListings = {2, 3, 4, 5, 6, 7}; // the next start's listing and its five repeats
    scenario.dropIndications = c.event == Event::DroppedIndication;
    StartModem(scenario);
    ASSERT_TRUE(reception->StartReception()) << ::testing::PrintToString(op.Texts());

    for (int i = 0; i < 3; ++i)
        Arrive("on " + std::to_string(i));
    if (c.moment == Moment::BetweenRuns) {
        ASSERT_TRUE(SimulatorLogged("incoming", 3));
        if (c.event != Event::DroppedIndication) {
            ASSERT_TRUE(TickUntil([&] { return Rows().size() == 4; }));
        }
    }

    switch (c.event) {
    case Event::NormalEnd:
    case Event::FailedListing:
    case Event::DroppedIndication:
        reception->StopReception();
        break;
    case Event::Abandoned:
        reception = nullptr;
        break;
    case Event::RefusedWrite:
        RefuseWrites(true);
        Arrive("refused");
        ASSERT_TRUE(TickUntil([&] { return !reception->IsReceptionActive(); }));
        ASSERT_EQ(op.Texts().size(), 1u) << "one message, not one per message";
        EXPECT_EQ(op.Texts()[0].rfind("Ошибка базы данных: ", 0), 0u) << op.Texts()[0];
        EXPECT_NE(op.Texts()[0].find(std::string("\r") + kReceptionRefusedWriteText), std::string::npos);
        EXPECT_EQ(op.Texts()[0].find("database or disk"), std::string::npos)
            << "SQLite's own text stays in the log";
        EXPECT_EQ(observer.events.back(), "off");
        RefuseWrites(false);
        break;
    }
    EXPECT_FALSE(reception != nullptr && reception->IsReceptionActive());

    // Messages that come while nobody reads stay with the modem.
    if (c.moment == Moment::BetweenRuns)
        for (int i = 0; i < 2; ++i)
            Arrive("off " + std::to_string(i));
    ASSERT_TRUE(SimulatorLogged("incoming", m_sent.size() - 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(30)); // the simulator stores right after logging
    const std::vector<int> keptMeanwhile = modem->Sim().StoredIndexes();

    MakeReception();
    ASSERT_TRUE(reception->StartReception());
    if (c.event == Event::FailedListing) {
        ASSERT_FALSE(op.Texts().empty());
        EXPECT_EQ(op.Texts().back(), kListingFailedText);
        EXPECT_EQ(modem->Sim().StoredIndexes(), keptMeanwhile) << "a failed listing deletes nothing";
        reception->StopReception();
        ASSERT_TRUE(reception->StartReception());
    }
    ASSERT_TRUE(TickUntil([&] { return modem->Sim().StoredIndexes().empty(); }))
        << ::testing::PrintToString(modem->Sim().StoredIndexes());

    std::map<std::string, int> expected;
    for (const auto& text : m_sent)
        expected[text] = 1;
    EXPECT_EQ(StoredCounts(), expected);
    EXPECT_EQ(CommandCount("AT+CMGD=1,4"), 0u) << "never the whole memory at once";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReceptionSafety,
    ::testing::Values(
        SafetyCase{"NormalEndWhileArriving", Event::NormalEnd, Moment::WhileArriving},
        SafetyCase{"NormalEndBetweenRuns", Event::NormalEnd, Moment::BetweenRuns},
        SafetyCase{"AbandonedWhileArriving", Event::Abandoned, Moment::WhileArriving},
        SafetyCase{"AbandonedBetweenRuns", Event::Abandoned, Moment::BetweenRuns},
        SafetyCase{"RefusedWriteWhileArriving", Event::RefusedWrite, Moment::WhileArriving},
        SafetyCase{"RefusedWriteBetweenRuns", Event::RefusedWrite, Moment::BetweenRuns},
        SafetyCase{"FailedListingWhileArriving", Event::FailedListing, Moment::WhileArriving},
        SafetyCase{"FailedListingBetweenRuns", Event::FailedListing, Moment::BetweenRuns},
        SafetyCase{"DroppedIndicationWhileArriving", Event::DroppedIndication, Moment::WhileArriving},
        SafetyCase{"DroppedIndicationBetweenRuns", Event::DroppedIndication, Moment::BetweenRuns}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReceptionSafety, MessagesWhoseIndicationWasDroppedAreListedAgainAfterAMinute) {
    sim::SimScenario scenario;
    scenario.dropIndications = true;
    StartModem(scenario);
    ASSERT_TRUE(reception->StartReception());
    Arrive("silent");
    ASSERT_TRUE(SimulatorLogged("incoming"));
    reception->PollTick();
    EXPECT_TRUE(Rows().empty());
    clock.shift = 60500;
    ASSERT_TRUE(TickUntil([&] { return modem->Sim().StoredIndexes().empty(); }));
    EXPECT_EQ(StoredCounts(), (std::map<std::string, int>{{"silent", 1}}));
}

} // namespace
} // namespace vexlor
