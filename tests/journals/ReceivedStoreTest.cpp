/*
 * Checks how received SMS messages are put into the receivedsms table, joined when they arrive in
 * parts, and announced. Test PDUs are built from a DeliverSpec, parsed, and handed to a
 * ReceivedStore working on an in-memory database. The results are read back with direct SQL, from
 * the recorded notifications and from captured log lines. The clock is fixed, so time limits
 * between parts depend on the service-centre times written in the PDUs. Parts have to be stored in
 * the order a test lists them, because the arrival of the last missing one triggers the join.
 */
#include "journals/ReceivedStore.h"

#include "QueryPlanProbe.h"
#include "store/StoreError.h"
#include "support/JournalFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vexlor {
namespace {

using test::At;
using test::DeliverSpec;
using test::PlusMinutes;

// Keeps sender and text in call order, so a test can check both what was announced and how often.
class RecordingNotifier : public ArrivalNotifier {
public:
    void NotifyArrival(const std::string& sender, const std::string& text) override {
        arrivals.emplace_back(sender, text);
    }
    std::vector<std::pair<std::string, std::string>> arrivals;
};

// Copy of the columns the tests compare. Both hashes are widened to 64 bits but carry the signed
// 32-bit value from the table, so they can be negative.
struct StoredRow {
    std::int64_t hash;
    std::string text;
    int count;
    int no;
    bool full;
    int ref;
    std::int64_t mainHash;
};

// A constant reception time makes ReceiveTimeClient predictable: a stored row must show 20:00:00
// whatever time its PDU carries.
TDateTime Clock() {
    return At(2016, 5, 12, 20, 0, 0);
}

class ReceivedStoreTest : public ::testing::Test {
protected:
    // The log callback captures this and appends to m_log, so the fixture must outlive the store's
    // use of the callback. Holding the store as a member ensures that.
    ReceivedStoreTest()
        : m_store(
              m_db, m_notifier, [this](const std::string& line) { m_log.push_back(line); }, Clock) {}

    // Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failed
    // parse the test therefore goes on with whatever sms holds.
    static TSMSDeliver Parsed(const DeliverSpec& spec) {
        TSMSDeliver sms;
        EXPECT_EQ(ParseReceivedSMS(test::MakeDeliverPdu(spec), 2026, sms), DeliverResult::Parsed);
        return sms;
    }
    // Drops the result of StoreReceivedSMS. Tests that care whether a message was new or a
    // duplicate call m_store directly.
    void Store(const DeliverSpec& spec) { m_store.StoreReceivedSMS(Parsed(spec), m_context); }

    // Sorting by part number makes rows[0] part 1 whatever the arrival order. Hash merely breaks
    // ties between rows with the same number.
    std::vector<StoredRow> Rows() {
        std::vector<StoredRow> rows;
        Statement query = m_db.Prepare("select * from receivedsms order by SMSNo, Hash");
        while (query.Step())
            rows.push_back({query.Int("Hash"), query.Text("TextSMS"), static_cast<int>(query.Int("SMSCount")),
                            static_cast<int>(query.Int("SMSNo")), query.Bool("FullSMS"),
                            static_cast<int>(query.Int("RefNum")), query.Int("MainHash")});
        return rows;
    }
    // Returns texts of complete messages, so waiting parts and the earlier parts of a joined
    // message are left out. The result is sorted by text, and expected lists must be sorted the
    // same way.
    std::vector<std::string> WholeTexts() {
        std::vector<std::string> texts;
        Statement query = m_db.Prepare("select TextSMS from receivedsms where FullSMS=1 order by TextSMS");
        while (query.Step())
            texts.push_back(query.Text("TextSMS"));
        return texts;
    }

    // Members are constructed in declaration order and destroyed in reverse. The database,
    // notifier and log must stay above m_store, which is built with the first two and whose
    // callback writes to the third.
    Database m_db = test::MemoryStore();
    RecordingNotifier m_notifier;
    std::vector<std::string> m_log;
    ReceivedStore m_store;
    // The 20 is the local time zone in quarter hours, +5 h. The specs use the same unit, where 12
    // means +3 h.
    ReceptionContext m_context{20, At(2016, 5, 12, 9, 0, 0), "351234567890123"};
};

TEST_F(ReceivedStoreTest, SingleMessageRow) {
    const DeliverSpec spec{"79161234567", "Привет", At(2016, 5, 12, 17, 30, 5), 12};
    const TSMSDeliver sms = Parsed(spec);
    m_store.StoreReceivedSMS(sms, m_context);
    Statement row = m_db.Prepare("select * from receivedsms");
    ASSERT_TRUE(row.Step());
    // The table holds the hash as a signed 32-bit number, hence the cast: 0xFFFFFFFF would be
    // expected as -1.
    EXPECT_EQ(row.Int("Hash"), static_cast<std::int32_t>(sms.Hash));
    // A message in one piece is its own main message, so both hashes agree.
    EXPECT_EQ(row.Int("MainHash"), static_cast<std::int32_t>(sms.Hash));
    EXPECT_EQ(row.Text("SCA"), "79168999100");
    EXPECT_EQ(row.Text("Number"), "79161234567");
    // Zone 12 to zone 20 is 8 quarter hours, so 17:30:05 moves forward two hours to 19:30:05.
    EXPECT_EQ(row.Text("ReceiveTimeSC"), "2016-05-12 19:30:05.000") << "moved from +3 h to +5 h";
    EXPECT_EQ(row.Text("ReceiveTimeClient"), "2016-05-12 20:00:00.000");
    EXPECT_EQ(row.Text("TextSMS"), "Привет");
    EXPECT_EQ(row.Text("PDU"), sms.PDU);
    // StartTime has a format of its own, with dots and no milliseconds, unlike the two receive
    // times.
    EXPECT_EQ(row.Text("StartTime"), "2016.05.12 09:00:00");
    EXPECT_EQ(row.Text("IMEI"), "351234567890123");
    EXPECT_EQ(row.Int("SMSCount"), 1);
    EXPECT_EQ(row.Int("SMSNo"), 1);
    EXPECT_TRUE(row.Bool("FullSMS"));
    EXPECT_EQ(row.Int("RefNum"), 0);
    // A second Step returning false proves that there is exactly one row.
    EXPECT_FALSE(row.Step());
    EXPECT_THAT(m_notifier.arrivals,
                ::testing::ElementsAre(std::pair<std::string, std::string>("79161234567", "Привет")));
}

TEST_F(ReceivedStoreTest, SamePduTwiceGivesOneRowAndOneNotification) {
    const DeliverSpec spec{"79161234567", "Hi", At(2016, 5, 12, 17, 30)};
    TSMSDeliver lower;
    std::string pdu = test::MakeDeliverPdu(spec);
    // The second copy differs in letter case and a trailing line break. It must still count as the
    // same message, so parsing and storing together may not depend on either. The cast to unsigned
    // char is needed because std::tolower is undefined for negative values other than EOF.
    for (char& c : pdu)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_EQ(ParseReceivedSMS(pdu + "\r\n", 2026, lower), DeliverResult::Parsed);
    Store(spec);
    m_store.StoreReceivedSMS(lower, m_context);
    EXPECT_EQ(Rows().size(), 1u);
    EXPECT_EQ(m_notifier.arrivals.size(), 1u);
}

TEST_F(ReceivedStoreTest, HeaderAnnouncingOnePartIsASingleMessage) {
    // The last three values are reference 9, one part announced, part 1. With nothing to wait for,
    // the row is full at once and its reference is stored as 0, as for a message without such a
    // header.
    Store({"79161234567", "One", At(2016, 5, 12, 17, 30), 12, 9, 1, 1});
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].full);
    EXPECT_EQ(rows[0].count, 1);
    EXPECT_EQ(rows[0].ref, 0);
    EXPECT_EQ(rows[0].mainHash, rows[0].hash);
    EXPECT_EQ(m_notifier.arrivals.size(), 1u);
}

TEST_F(ReceivedStoreTest, PartsOutOfOrderJoinInPartOrder) {
    const TDateTime t = At(2016, 5, 12, 17, 30);
    // Part 2 comes before part 1, so joining by arrival would give "two one three". Nothing may be
    // announced until part 3 is there.
    Store({"79161234567", "two ", PlusMinutes(t, 1), 12, 7, 3, 2});
    Store({"79161234567", "one ", t, 12, 7, 3, 1});
    EXPECT_TRUE(m_notifier.arrivals.empty());
    EXPECT_EQ(WholeTexts(), std::vector<std::string>{});
    // Parsed separately from storing because its hash is needed below as the expected key of the
    // whole message.
    const TSMSDeliver last = Parsed({"79161234567", "three", PlusMinutes(t, 2), 12, 7, 3, 3});
    m_store.StoreReceivedSMS(last, m_context);

    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    const std::int64_t mainHash = static_cast<std::int32_t>(last.Hash);
    // After the join the three rows share one MainHash, that of part 3, which here is also the
    // last to arrive. This ties the parts to the row holding the full text.
    for (const auto& row : rows)
        EXPECT_EQ(row.mainHash, mainHash) << row.no;
    EXPECT_EQ(rows[0].text, "one ");
    EXPECT_FALSE(rows[0].full);
    EXPECT_EQ(rows[1].text, "two ");
    EXPECT_FALSE(rows[1].full);
    // The joined text replaces the text of part 3, while parts 1 and 2 keep their own text and
    // stay marked as not full.
    EXPECT_EQ(rows[2].text, "one two three");
    EXPECT_TRUE(rows[2].full);
    EXPECT_EQ(rows[2].hash, mainHash);
    EXPECT_THAT(m_notifier.arrivals,
                ::testing::ElementsAre(std::pair<std::string, std::string>("79161234567", "one two three")));
}

// Sequences of parts (minutes after a base time) and what they must leave behind.
struct AssemblyCase {
    const char* name;
    struct Part {
        std::string number;
        std::string text;
        // Fractions are allowed so that a case can sit just below a limit, as 119.99 does.
        double minutes;
        int ref;
        int parts;
        int part;
    };
    std::vector<Part> parts;
    std::vector<std::string> wholeTexts; // sorted
    // Compared exactly, including the carriage return that ends a line.
    std::vector<std::string> log;
};

// Test listings show the case by its name.
void PrintTo(const AssemblyCase& c, std::ostream* os) {
    *os << c.name;
}

// gtest builds a new fixture for each case, so every case starts with an empty table, log and
// notifier.
class AssemblyTest : public ReceivedStoreTest, public ::testing::WithParamInterface<AssemblyCase> {};

TEST_P(AssemblyTest, WholeMessagesAndLogLines) {
    const TDateTime base = At(2016, 5, 12, 10, 0);
    // List order is arrival order and may differ from time order; minutes sets just the
    // service-centre time.
    for (const auto& p : GetParam().parts)
        Store({p.number, p.text, PlusMinutes(base, p.minutes), 12, p.ref, p.parts, p.part});
    EXPECT_EQ(WholeTexts(), GetParam().wholeTexts);
    EXPECT_EQ(m_log, GetParam().log);
    // One notification per whole message: waiting parts and over-count series must stay silent.
    EXPECT_EQ(m_notifier.arrivals.size(), GetParam().wholeTexts.size());
}

const char* const kA = "79161234567";
const char* const kB = "79169999999";

// In the first case a2 (minute 1) is one minute from a1 but 179 from b1, so time separates two
// series with the same reference. The limit is exclusive: 119.99 minutes joins, 120 does not.
// Repeated parts differ in time, so their PDUs differ and each gets a row: p1, p1, p2 makes 3 rows
// against 2 announced, which is logged and not joined. In the last case the joined q1 and q2 no
// longer count, otherwise the late q2 would also cause a log line. Reference 300 does not fit in
// one byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, AssemblyTest,
    ::testing::Values(
        AssemblyCase{"SameReferenceThreeHoursApart",
                     {{kA, "a1", 0, 7, 2, 1},
                      {kA, "b1", 180, 7, 2, 1},
                      {kA, "a2", 1, 7, 2, 2},
                      {kA, "b2", 181, 7, 2, 2}},
                     {"a1a2", "b1b2"},
                     {}},
        AssemblyCase{
            "JustInsideTwoHours", {{kA, "x1", 0, 7, 2, 1}, {kA, "x2", 119.99, 7, 2, 2}}, {"x1x2"}, {}},
        AssemblyCase{
            "ExactlyTwoHoursApartNotJoined", {{kA, "x1", 0, 7, 2, 1}, {kA, "x2", 120, 7, 2, 2}}, {}, {}},
        AssemblyCase{
            "OtherSenderOrReferenceOrCountNotJoined",
            {{kA, "x1", 0, 7, 2, 1}, {kB, "x2", 1, 7, 2, 2}, {kA, "y2", 1, 8, 2, 2}, {kA, "z2", 1, 7, 3, 2}},
            {},
            {}},
        // A part received twice must not complete the message while another part is missing; when the
        // missing part comes, the parts are more than announced and the line is logged.
        AssemblyCase{"SamePartTwiceThenMissingPartIsOverCount",
                     {{kA, "p1", 0, 7, 2, 1}, {kA, "p1", 0.5, 7, 2, 1}, {kA, "p2", 1, 7, 2, 2}},
                     {},
                     {"Error: smscount(3) > SMS.IED2(2); RefNum 7\r"}},
        AssemblyCase{"SamePartTwiceNeverCompletes",
                     {{kA, "p1", 0, 7, 3, 1}, {kA, "p2", 1, 7, 3, 2}, {kA, "p2", 2, 7, 3, 2}},
                     {},
                     {}},
        AssemblyCase{"PartAgainAfterCompletionWaitsAlone",
                     {{kA, "q1", 0, 300, 2, 1}, {kA, "q2", 1, 300, 2, 2}, {kA, "q2", 3, 300, 2, 2}},
                     {"q1q2"},
                     {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReceivedStoreTest, StoringAndJoiningAreOneTransaction) {
    const TDateTime t = At(2016, 5, 12, 17, 30);
    Store({kA, "one", t, 12, 7, 2, 1});
    // A part is inserted and the join then updates rows, so a trigger on update fails the second
    // step after the first has succeeded. The insert must be rolled back with it.
    m_db.Execute("create temp trigger fail_join before update on receivedsms begin select raise(abort, 'join "
                 "failed'); end");
    EXPECT_THROW(Store({kA, "two", PlusMinutes(t, 1), 12, 7, 2, 2}), StoreError);
    EXPECT_EQ(Rows().size(), 1u) << "the last part must not stay stored without its join";
    EXPECT_TRUE(m_notifier.arrivals.empty());
    m_db.Execute("drop trigger fail_join");
    // The same part is sent again once the trigger is gone. Had its row survived the failure, this
    // would be taken for a duplicate and the join would never run.
    Store({kA, "two", PlusMinutes(t, 1), 12, 7, 2, 2});
    EXPECT_EQ(WholeTexts(), std::vector<std::string>{"onetwo"});
}

TEST_F(ReceivedStoreTest, PerMessageStatementsSearchIndexes) {
    // Thirty unfinished series with references 0 to 29 give the lookups something to choose from.
    // Number 5 is sent at 10:05, and the part "end" below completes it.
    for (int i = 0; i < 30; ++i)
        Store({kA, "n" + std::to_string(i), At(2016, 5, 12, 10, i), 12, i, 2, 1});
    test::QueryPlanProbe probe(m_db);
    Store({kA, "single", At(2016, 5, 12, 11, 0)});
    Store({kA, "end", At(2016, 5, 12, 10, 5), 12, 5, 2, 2});
    // A lower bound on the statements seen keeps the scan check from passing on an empty list.
    // WholeTexts runs after the checks so that its own query does not count.
    EXPECT_GE(probe.StatementCount(), 3u);
    EXPECT_EQ(probe.FullScans(), std::vector<std::string>{});
    EXPECT_EQ(WholeTexts(), (std::vector<std::string>{"n5end", "single"}));
}

TEST_F(ReceivedStoreTest, SameCrcAnotherPduIsStoredUnderTheNextKeyAndOnlyTheSamePduIsADuplicate) {
    TSMSDeliver first = Parsed({kA, "first", At(2016, 5, 12, 8, 0)});
    TSMSDeliver second = Parsed({kA, "second", At(2016, 5, 12, 8, 1)});
    // One in about 100,000 messages shares its CRC-32 with another: forced here.
    second.Hash = first.Hash;
    // A third message with the same hash, this time part 1 of 2, so that joining is also tried on
    // a row that could not use its own hash as key.
    TSMSDeliver part = Parsed({kB, "part one ", At(2016, 5, 12, 8, 2), 12, 9, 2, 1});
    part.Hash = first.Hash;
    EXPECT_TRUE(m_store.StoreReceivedSMS(first, m_context));
    EXPECT_TRUE(m_store.StoreReceivedSMS(second, m_context));
    EXPECT_TRUE(m_store.StoreReceivedSMS(part, m_context));
    // Equal hashes are not enough to reject a message; the PDU decides. The later two must also be
    // recognised although they lie under keys other than their hash.
    EXPECT_FALSE(m_store.StoreReceivedSMS(first, m_context)) << "the very same PDU again";
    EXPECT_FALSE(m_store.StoreReceivedSMS(second, m_context));
    EXPECT_FALSE(m_store.StoreReceivedSMS(part, m_context));
    // The part that completes the series finds its partner under the key it was given.
    Store({kB, "two", At(2016, 5, 12, 8, 3), 12, 9, 2, 2});
    EXPECT_EQ(WholeTexts(), (std::vector<std::string>{"first", "part one two", "second"}));
    const auto rows = Rows();
    // Four rows: first, second and the two parts. Three arrivals: first, second and the joined
    // text, with none for the duplicates or the waiting part.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(m_notifier.arrivals.size(), 3u);
}

TEST_F(ReceivedStoreTest, NulInATextIsNotStoredNorAnnounced) {
    using namespace std::string_literals;
    TSMSDeliver sms = Parsed({kA, "placeholder", At(2016, 5, 12, 8, 0)});
    // The s suffix builds a std::string of four characters. From a plain literal the string would
    // end at the first NUL and hold just "a".
    sms.Text = "a\0b\0"s; // what a UCS2 message with U+0000 in it decodes to
    ASSERT_TRUE(m_store.StoreReceivedSMS(sms, m_context));
    // Both NULs are dropped and the text after them is kept, in the table as well as in the
    // notification.
    EXPECT_EQ(WholeTexts(), std::vector<std::string>{"ab"});
    ASSERT_EQ(m_notifier.arrivals.size(), 1u);
    EXPECT_EQ(m_notifier.arrivals[0].second, "ab");
}

} // namespace
} // namespace vexlor
