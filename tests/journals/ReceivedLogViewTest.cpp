/*
 * Checks the received journal as a view over stored message parts: what it shows, pages, counts,
 * deletes and exports. Test messages are encoded, parsed and stored through ReceivedStore with a
 * clock the test controls, so their arrival times and order are known. ReceivedLogView then reads
 * the same database under a filter, and a page goes on from the Hash of the last row before it.
 * Parts that wait for others are shown as one row with markers for the gaps, and much of the
 * checking is that such rows behave like whole messages in each of these operations.
 */
#include "journals/ReceivedLogView.h"

#include "QueryPlanProbe.h"
#include "base/Windows1251.h"
#include "journals/ReceivedStore.h"
#include "support/JournalFixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace vexlor {
namespace {

using test::At;
using test::DeliverSpec;

// Storing a message needs a notifier, but these tests read the result from the database, so the
// calls are dropped.
class NoNotifier : public ArrivalNotifier {
public:
    void NotifyArrival(const std::string&, const std::string&) override {}
};

constexpr const char* kA = "79161234567";
constexpr const char* kB = "79169999999";
// The incomplete message of the journal below as the view shows it.
constexpr const char* kLost = "Lost news[часть 3 из 3 не получена]";

// Journal: a single message from A, a three-part message from B, an incomplete message from A (2 of 3
// parts), a single message from B, stored in this order one minute apart.
class ReceivedLogViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        int minute = 0;
        const auto store = [&](const DeliverSpec& spec) {
            // The clock reads minute by reference, and minute grows only after the message is
            // stored: the first arrives at 12:00 and the seventh at 12:06.
            ReceivedStore store(m_db, m_notifier, {}, [&] { return At(2016, 5, 12, 12, minute); });
            store.StoreReceivedSMS(Parse(spec), {20, At(2016, 5, 12, 9, 0), "351234567890123"});
            ++minute;
        };
        const TDateTime t = At(2016, 5, 12, 11, 0);
        store({kA, "Hello world", t});
        // Parts 1, 3 and 2, in that order: the message is whole only with the third arrival, at
        // 12:03, and reads "Big today news " by part number rather than by arrival.
        store({kB, "Big ", t, 12, 1, 3, 1});
        store({kB, "news ", t, 12, 1, 3, 3});
        store({kB, "today ", t, 12, 1, 3, 2});
        // Parts 1 and 2 of three, at 12:04 and 12:05. The third is left out, so the two stay
        // waiting unless a test sends it.
        store({kA, "Lost ", t, 12, 2, 3, 1});
        store({kA, "news", t, 12, 2, 3, 2});
        store({kB, "it's \"fine\"; ok", t});
    }
    static TSMSDeliver Parse(const DeliverSpec& spec) {
        TSMSDeliver sms;
        // EXPECT and not ASSERT: a failed ASSERT returns without a value, which a function with a
        // result can't do.
        EXPECT_EQ(ParseReceivedSMS(test::MakeDeliverPdu(spec), 2026, sms), DeliverResult::Parsed);
        return sms;
    }
    std::vector<std::string> ViewTexts(const ReceivedLogFilter& filter) {
        std::vector<std::string> texts;
        ReceivedLogView(m_db, filter).ForEach([&](const ReceivedLogRow& row) {
            texts.push_back(row.TextSMS);
        });
        return texts;
    }
    // Reads the table and not the view, so parts appear one by one. The fixture's four messages
    // are seven rows here: "Big " and "news " stay stored beside the joined "Big today news ",
    // which takes the row of the last part to arrive.
    std::vector<std::string> AllRowTexts() {
        std::vector<std::string> texts;
        Statement query = m_db.Prepare("select TextSMS from receivedsms order by ReceiveTimeClient");
        while (query.Step())
            texts.push_back(query.Text("TextSMS"));
        return texts;
    }

    Database m_db = test::MemoryStore();
    NoNotifier m_notifier;
};

// The incomplete message is one row at the time of its first part, between the others.
TEST_F(ReceivedLogViewTest, ShowsMessagesInArrivalOrder) {
    EXPECT_EQ(ViewTexts({}),
              (std::vector<std::string>{"Hello world", "Big today news ", kLost, "it's \"fine\"; ok"}));
    EXPECT_EQ(ReceivedLogView(m_db, {}).Count(), 4);
    const ReceivedLogView view(m_db, {});
    const auto first = view.Rows(std::nullopt, 1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].TextSMS, "Hello world");
    const auto page = view.Rows(first[0].Hash, 5);
    // Five rows were asked for and three are left after the first, so a short page marks the end
    // of the view.
    ASSERT_EQ(page.size(), 3u);
    EXPECT_EQ(page[0].TextSMS, "Big today news ");
    EXPECT_EQ(page[0].SMSCount, 3);
    EXPECT_EQ(page[1].TextSMS, kLost);
    EXPECT_EQ(page[1].SMSCount, 3);
    EXPECT_EQ(page[1].Number, kA);
    // The time of the first waiting part; the second came at 12:05.
    EXPECT_EQ(page[1].ReceiveTimeClient, At(2016, 5, 12, 12, 4));
    EXPECT_EQ(page[1].ReceiveTimeSC, At(2016, 5, 12, 13, 0));
    EXPECT_EQ(page[1].IMEI, "351234567890123");
    EXPECT_EQ(page[2].TextSMS, "it's \"fine\"; ok");
    EXPECT_TRUE(view.Rows(page[2].Hash, 5).empty());
    // The row after the incomplete one's key, found from either end.
    EXPECT_EQ(view.KeyAt(2, 4), page[1].Hash);
    // Positions count from zero over the whole view, while the page began after the first row:
    // position 1 is therefore page[0], and position 2, the incomplete message, is page[1].
    EXPECT_EQ(view.KeyAt(1, 4), page[0].Hash);
    EXPECT_EQ(view.Rows(view.KeyAt(2, 4), 5).front().TextSMS, "it's \"fine\"; ok");
}

// Messages that arrive in the same millisecond keep one order (by key), and the pages walk it without
// losing or repeating a row, under a filter too.
TEST(ReceivedLogViewPagingTest, PagesFollowArrivalTimeThenKey) {
    Database db = test::MemoryStore();
    NoNotifier notifier;
    // The clock runs against the order of storing: i from 0 to 2 arrive at 12:03 and i from 9 to
    // 11 at 12:00. A view that merely followed the table would show them the wrong way round.
    for (int i = 0; i < 12; ++i) {
        // Four arrivals, three messages each at the same instant.
        ReceivedStore store(db, notifier, {}, [i] { return At(2016, 5, 12, 12, 3 - i / 3); });
        TSMSDeliver sms;
        ASSERT_EQ(ParseReceivedSMS(test::MakeDeliverPdu(
                                       {i % 2 ? kA : kB, "m" + std::to_string(i), At(2016, 5, 12, 11, 0)}),
                                   2026, sms),
                  DeliverResult::Parsed);
        store.StoreReceivedSMS(sms, {20, At(2016, 5, 12, 9, 0), "351234567890123"});
    }
    // An empty number sets no condition and gives all 12 messages; kA sent the odd ones, 6.
    // Without the filter, a page of five ends inside a group of three with the same time, so the
    // next page has to continue by key within that group.
    for (const std::string number : {"", kA}) {
        ReceivedLogFilter filter;
        filter.Number = number;
        const ReceivedLogView view(db, filter);
        std::vector<std::string> all;
        view.ForEach([&](const ReceivedLogRow& row) { all.push_back(row.TextSMS); });
        ASSERT_EQ(all.size(), number.empty() ? 12u : 6u);

        std::vector<std::string> paged;
        std::optional<std::int64_t> after;
        for (;;) {
            const auto page = view.Rows(after, 5);
            for (const auto& row : page)
                paged.push_back(row.TextSMS);
            // Fewer rows than asked for means the end. A last page that happened to be full would
            // cost one more read, which comes back empty.
            if (page.size() < 5)
                break;
            // The key is exclusive: the next page begins with the row behind this one.
            after = page.back().Hash;
        }
        EXPECT_EQ(paged, all) << number;
    }
}

TEST_F(ReceivedLogViewTest, APageAfterAGoneRowIsEmpty) {
    const ReceivedLogView view(m_db, {});
    const auto first = view.Rows(std::nullopt, 1);
    ASSERT_EQ(first.size(), 1u);
    ReceivedLogFilter filter;
    filter.TextSMS = "Hello world";
    ASSERT_EQ(ReceivedLogView(m_db, filter).Delete(), 1);
    // With its row deleted, the key no longer marks a place in the order. The page comes back
    // empty instead of starting again from the top, so a reader has to begin anew without a key,
    // as the next line does.
    EXPECT_TRUE(view.Rows(first[0].Hash, 5).empty());
    EXPECT_EQ(view.Rows(std::nullopt, 5).size(), 3u);
}

// Whole and incomplete messages alike, with a text condition too (the incomplete messages' texts exist
// only as shown), and the texts of the incomplete messages on the page.
TEST_F(ReceivedLogViewTest, APageAfterAKeySearchesTheIndex) {
    // Without a text the view goes on from "Hello world" to two more rows; with %news% it goes on
    // from "Big today news " to the incomplete message alone. Either way that message ends the
    // page.
    for (const std::string text : {"", "%news%"}) {
        ReceivedLogFilter filter;
        filter.TextSMS = text;
        const auto first = ReceivedLogView(m_db, filter).Rows(std::nullopt, 1);
        ASSERT_EQ(first.size(), 1u);
        // Created after the first page was read, so it records only the statements of the second.
        test::QueryPlanProbe probe(m_db);
        // A fresh view, so that its search for the incomplete messages matching the text is seen too.
        const auto page = ReceivedLogView(m_db, filter).Rows(first[0].Hash, 2);
        ASSERT_EQ(page.size(), text.empty() ? 2u : 1u);
        EXPECT_EQ(page.back().TextSMS, kLost);
        // Guards the check below: a probe that had recorded nothing would report no full scans
        // either. The text condition must add statements, as the incomplete messages are searched
        // for it separately.
        EXPECT_GE(probe.StatementCount(), text.empty() ? 3u : 5u);
        EXPECT_EQ(probe.FullScans(), std::vector<std::string>{}) << text;
    }
}

struct ReceivedViewCase {
    // Also becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    // Sets the conditions of the case; a field left alone doesn't narrow the view.
    std::function<void(ReceivedLogFilter&)> set;
    std::vector<std::string> view;
    // Rows of the table in order of arrival, with each stored part on its own, as AllRowTexts
    // reads them.
    std::vector<std::string> rowsLeftAfterDelete;
};

// Test listings show the case by its name.
void PrintTo(const ReceivedViewCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring that base in a second time.
class ReceivedViewFilterTest : public ReceivedLogViewTest,
                               public ::testing::WithParamInterface<ReceivedViewCase> {};

// One filter is used for showing and then for deleting, so the deletion has to take what was
// shown, and with each message the parts stored for it. Under %news% the row "Big " goes too,
// although its own text doesn't match, because the message it belongs to does.
TEST_P(ReceivedViewFilterTest, ViewAndDeletion) {
    ReceivedLogFilter filter;
    GetParam().set(filter);
    EXPECT_EQ(ViewTexts(filter), GetParam().view);
    ReceivedLogView(m_db, filter).Delete();
    EXPECT_EQ(AllRowTexts(), GetParam().rowsLeftAfterDelete);
}

// A text condition is compared with the text as shown. "Lost news" therefore finds nothing, as the
// shown text goes on with the marker, and "Hello" finds nothing because without wildcards the
// whole text must match. Where a case shows nothing, all seven rows must survive the deletion.
INSTANTIATE_TEST_SUITE_P(
    Filters, ReceivedViewFilterTest,
    ::testing::Values(
        ReceivedViewCase{"NoFilterEmptiesTheTable",
                         [](ReceivedLogFilter&) {},
                         {"Hello world", "Big today news ", kLost, "it's \"fine\"; ok"},
                         {}},
        ReceivedViewCase{"WordBetweenPercentSignsMatchesTheShownTexts",
                         [](ReceivedLogFilter& f) { f.TextSMS = "%news%"; },
                         {"Big today news ", kLost},
                         {"Hello world", "it's \"fine\"; ok"}},
        ReceivedViewCase{"MarkerFindsIncompleteMessages",
                         [](ReceivedLogFilter& f) { f.TextSMS = "%не получена]"; },
                         {kLost},
                         {"Hello world", "Big ", "news ", "Big today news ", "it's \"fine\"; ok"}},
        ReceivedViewCase{
            "TextOfThePartsAloneIsNotTheShownText",
            [](ReceivedLogFilter& f) { f.TextSMS = "Lost news"; },
            {},
            {"Hello world", "Big ", "news ", "Big today news ", "Lost ", "news", "it's \"fine\"; ok"}},
        ReceivedViewCase{
            "TextWithoutWildcardsMatchesTheWholeText",
            [](ReceivedLogFilter& f) { f.TextSMS = "Hello"; },
            {},
            {"Hello world", "Big ", "news ", "Big today news ", "Lost ", "news", "it's \"fine\"; ok"}},
        ReceivedViewCase{"WholeTextWithQuotes",
                         [](ReceivedLogFilter& f) { f.TextSMS = "it's \"fine\"; ok"; },
                         {"it's \"fine\"; ok"},
                         {"Hello world", "Big ", "news ", "Big today news ", "Lost ", "news"}},
        ReceivedViewCase{"NumberTakesIncompleteMessagesWithTheirParts",
                         [](ReceivedLogFilter& f) { f.Number = kA; },
                         {"Hello world", kLost},
                         {"Big ", "news ", "Big today news ", "it's \"fine\"; ok"}},
        ReceivedViewCase{
            "ScaEquality",
            [](ReceivedLogFilter& f) { f.SCA = "7916899910"; },
            {},
            {"Hello world", "Big ", "news ", "Big today news ", "Lost ", "news", "it's \"fine\"; ok"}},
        ReceivedViewCase{"ScaWildcard",
                         [](ReceivedLogFilter& f) {
                             // The underscore stands for one character, so the pattern fits
                             // 79168999100, while the same digits without it match nothing in the
                             // case above. All the messages share this centre, so the time bound
                             // narrows the view to the last one.
                             f.SCA = "7916899910_";
                             f.ReceivedFrom = At(2016, 5, 12, 12, 6);
                         },
                         {"it's \"fine\"; ok"},
                         {"Hello world", "Big ", "news ", "Big today news ", "Lost ", "news"}},
        ReceivedViewCase{"ReceivedToIncludesItsSecond",
                         [](ReceivedLogFilter& f) { f.ReceivedTo = At(2016, 5, 12, 12, 0); },
                         {"Hello world"},
                         {"Big ", "news ", "Big today news ", "Lost ", "news", "it's \"fine\"; ok"}},
        // The incomplete message is at the time of its first part: a bound between its
        // parts takes it whole or leaves it whole.
        ReceivedViewCase{"ReceivedToTakesTheIncompleteMessageByItsFirstPart",
                         [](ReceivedLogFilter& f) { f.ReceivedTo = At(2016, 5, 12, 12, 4); },
                         {"Hello world", "Big today news ", kLost},
                         {"it's \"fine\"; ok"}},
        ReceivedViewCase{"ReceivedFromItsSecondPartLeavesItOut",
                         [](ReceivedLogFilter& f) { f.ReceivedFrom = At(2016, 5, 12, 12, 5); },
                         {"it's \"fine\"; ok"},
                         {"Hello world", "Big ", "news ", "Big today news ", "Lost ", "news"}},
        ReceivedViewCase{
            "TextWithATimeAfterTheFirstPart",
            [](ReceivedLogFilter& f) {
                // The text fits the incomplete message, but its row stands at 12:04. The part that
                // came at 12:05 doesn't bring it into the range, and nothing is deleted.
                f.TextSMS = "%не получена%";
                f.ReceivedFrom = At(2016, 5, 12, 12, 5);
            },
            {},
            {"Hello world", "Big ", "news ", "Big today news ", "Lost ", "news", "it's \"fine\"; ok"}},
        ReceivedViewCase{"TextWithATimeUpToTheFirstPart",
                         [](ReceivedLogFilter& f) {
                             // The bound equals the time of the first part and still includes it.
                             // Deletion then takes the part of 12:05 as well, although that one
                             // lies beyond the bound.
                             f.TextSMS = "%не получена%";
                             f.ReceivedTo = At(2016, 5, 12, 12, 4);
                         },
                         {kLost},
                         {"Hello world", "Big ", "news ", "Big today news ", "it's \"fine\"; ok"}},
        ReceivedViewCase{
            "ServiceCentreTimeOutside",
            [](ReceivedLogFilter& f) { f.SCTo = At(2016, 5, 12, 12, 59, 59); },
            {},
            {"Hello world", "Big ", "news ", "Big today news ", "Lost ", "news", "it's \"fine\"; ok"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The missing part arrives: the reception joins the message, and the journal shows the whole one
// instead, at the time of its last part.
TEST_F(ReceivedLogViewTest, TheWholeMessageReplacesTheIncompleteOne) {
    // Later than all arrivals of SetUp, so the joined message moves from third place to the end of
    // the view.
    ReceivedStore store(m_db, m_notifier, {}, [] { return At(2016, 5, 12, 12, 7); });
    // The sender, the reference 2 and the count 3 are those of the two waiting parts, which makes
    // this the third one they lack.
    store.StoreReceivedSMS(Parse({kA, " today", At(2016, 5, 12, 11, 0), 12, 2, 3, 3}),
                           {20, At(2016, 5, 12, 9, 0), "351234567890123"});
    EXPECT_EQ(ViewTexts({}), (std::vector<std::string>{"Hello world", "Big today news ", "it's \"fine\"; ok",
                                                       "Lost news today"}));
    // Still four: the whole message has taken the place of the incomplete one and isn't listed
    // beside it. The marker pattern below then finds nothing.
    EXPECT_EQ(ReceivedLogView(m_db, {}).Count(), 4);
    ReceivedLogFilter filter;
    filter.TextSMS = "%не получена]";
    EXPECT_EQ(ReceivedLogView(m_db, filter).Count(), 0);
}

// Each series of waiting parts (sender, part count and reference alike) is one row at the time of its
// earliest part, whatever kept the reception from joining it.
struct IncompleteCase {
    const char* name;
    std::vector<DeliverSpec> parts;                // stored one a minute from 12:00
    std::vector<std::pair<int, std::string>> rows; // minute of arrival and text of each row shown
};

void PrintTo(const IncompleteCase& c, std::ostream* os) {
    *os << c.name;
}

class IncompleteMessageTest : public ::testing::TestWithParam<IncompleteCase> {};

TEST_P(IncompleteMessageTest, OneRowWithThePartsThereAre) {
    Database db = test::MemoryStore();
    NoNotifier notifier;
    int minute = 0;
    for (const DeliverSpec& spec : GetParam().parts) {
        // A store for each part, with its clock fixed at the minute of that arrival.
        ReceivedStore store(db, notifier, {}, [minute] { return At(2016, 5, 12, 12, minute); });
        TSMSDeliver sms;
        ASSERT_EQ(ParseReceivedSMS(test::MakeDeliverPdu(spec), 2026, sms), DeliverResult::Parsed);
        store.StoreReceivedSMS(sms, {20, At(2016, 5, 12, 9, 0), "351234567890123"});
        ++minute;
    }
    std::vector<std::pair<int, std::string>> shown;
    ReceivedLogView(db, {}).ForEach([&](const ReceivedLogRow& row) {
        // The minute is enough to tell the rows apart, since the parts of a case all arrive within
        // a few minutes of 12:00.
        shown.emplace_back(DecodeDateTime(*row.ReceiveTimeClient).minute, row.TextSMS);
    });
    EXPECT_EQ(shown, GetParam().rows);
    // Count has to agree with the rows walked, so several waiting parts of one series count as
    // one.
    EXPECT_EQ(ReceivedLogView(db, {}).Count(), static_cast<std::int64_t>(GetParam().rows.size()));
}

// The two-hour window for joining is measured on this time and not on the arrivals, which are a
// minute apart: 121 minutes more puts a part just outside it.
const TDateTime kSent = At(2016, 5, 12, 11, 0);

// A row without markers can still be one that was never joined: when the window has passed or a
// part came twice with different texts, every part is there, and the row keeps the minute of the
// first. After a successful join a repeat starts a series of its own: parts 1 and 2 give the whole
// message at minute 1, and the second part 2 gives a row at minute 2 that lacks part 1.
INSTANTIATE_TEST_SUITE_P(
    Series, IncompleteMessageTest,
    ::testing::Values(
        IncompleteCase{"MiddlePartMissing",
                       {{kA, "Текст1", kSent, 12, 5, 3, 1}, {kA, "Текст3", kSent, 12, 5, 3, 3}},
                       {{0, "Текст1[часть 2 из 3 не получена]Текст3"}}},
        IncompleteCase{"LaterPartArrivedFirst",
                       {{kA, "Текст2", kSent, 12, 5, 3, 2}, {kA, "Текст1", kSent, 12, 5, 3, 1}},
                       {{0, "Текст1Текст2[часть 3 из 3 не получена]"}}},
        // The reception joins only parts within two hours of each other.
        IncompleteCase{
            "PartAfterTheTwoHourWindow",
            {{kA, "Текст1", kSent, 12, 5, 2, 1}, {kA, "Текст2", test::PlusMinutes(kSent, 121), 12, 5, 2, 2}},
            {{0, "Текст1Текст2"}}},
        // More parts than the message has: the reception never joins it.
        IncompleteCase{"PartRepeatedWithAnotherText",
                       {{kA, "Текст1", kSent, 12, 5, 3, 1},
                        {kA, "Текст2", kSent, 12, 5, 3, 2},
                        {kA, "Другой2", kSent, 12, 5, 3, 2},
                        {kA, "Текст3", kSent, 12, 5, 3, 3}},
                       {{0, "Текст1Текст2Другой2Текст3"}}},
        IncompleteCase{"RepeatAfterTheMessageWasJoined",
                       {{kA, "Текст1", kSent, 12, 5, 2, 1},
                        {kA, "Текст2", kSent, 12, 5, 2, 2},
                        {kA, "Другой2", kSent, 12, 5, 2, 2}},
                       {{1, "Текст1Текст2"}, {2, "[часть 1 из 2 не получена]Другой2"}}},
        IncompleteCase{"OtherReferenceOtherMessage",
                       {{kA, "Текст1", kSent, 12, 5, 2, 1}, {kA, "Текст2", kSent, 12, 6, 2, 2}},
                       {{0, "Текст1[часть 2 из 2 не получена]"}, {1, "[часть 1 из 2 не получена]Текст2"}}},
        IncompleteCase{"OtherSenderOtherMessage",
                       {{kA, "Текст1", kSent, 12, 5, 2, 1}, {kB, "Текст2", kSent, 12, 5, 2, 2}},
                       {{0, "Текст1[часть 2 из 2 не получена]"}, {1, "[часть 1 из 2 не получена]Текст2"}}},
        IncompleteCase{"OtherPartCountOtherMessage",
                       {{kA, "Текст1", kSent, 12, 5, 2, 1}, {kA, "Текст2", kSent, 12, 5, 3, 2}},
                       {{0, "Текст1[часть 2 из 2 не получена]"},
                        {1, "[часть 1 из 3 не получена]Текст2[часть 3 из 3 не получена]"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Incomplete messages among whole ones, several rows at each instant: pages, positions and counts agree
// with the whole view, under filters too.
TEST(ReceivedLogViewPagingTest, IncompleteMessagesPageLikeAnyRow) {
    Database db = test::MemoryStore();
    NoNotifier notifier;
    // Minutes go down from 12:10 to 12:01 as i grows, one for every four messages, so storing
    // order and arrival order are opposed here too.
    for (int i = 0; i < 40; ++i) {
        // Ten arrivals, four messages each at the same instant, later ones stored first.
        ReceivedStore store(db, notifier, {}, [i] { return At(2016, 5, 12, 12, 10 - i / 4); });
        DeliverSpec spec{i % 2 ? kA : kB, "m" + std::to_string(i), At(2016, 5, 12, 11, 0)};
        if (i % 3 != 0) {
            // Parts 1 and 2 of four-part messages: none of them is ever whole.
            spec.reference = i % 7;
            // Odd i is part 2 from kA and even i is part 1 from kB, so a series can only gather
            // repeats of one part. For example, i 1 and 29 share sender, reference 1 and part 2,
            // and make a single row.
            spec.parts = 4;
            spec.part = 1 + i % 2;
        }
        TSMSDeliver sms;
        ASSERT_EQ(ParseReceivedSMS(test::MakeDeliverPdu(spec), 2026, sms), DeliverResult::Parsed);
        store.StoreReceivedSMS(sms, {20, At(2016, 5, 12, 9, 0), "351234567890123"});
    }
    // Counts the filters, to name the failing one in the messages; the functions themselves have
    // nothing to print.
    int filtered = 0;
    // The last pattern takes whole messages such as m12 and also incomplete ones by their shown
    // text. From kB, i 2 and 16 are both part 1 of reference 2; 16 arrives first, so their row
    // begins with "m16m2" and fits.
    for (const auto& set : std::vector<std::function<void(ReceivedLogFilter&)>>{
             [](ReceivedLogFilter&) {}, [](ReceivedLogFilter& f) { f.Number = kA; },
             [](ReceivedLogFilter& f) { f.TextSMS = "%не получена]"; },
             [](ReceivedLogFilter& f) { f.TextSMS = "m1%"; }}) {
        ReceivedLogFilter filter;
        set(filter);
        const ReceivedLogView view(db, filter);
        std::vector<std::int64_t> all;
        std::vector<std::string> texts;
        view.ForEach([&](const ReceivedLogRow& row) {
            all.push_back(row.Hash);
            texts.push_back(row.TextSMS);
        });
        const auto incomplete = std::count_if(texts.begin(), texts.end(), [](const std::string& text) {
            return text.find("не получена") != std::string::npos;
        });
        // Makes sure that the filter really leaves incomplete rows in the view, without which the
        // comparisons below would say nothing about them.
        EXPECT_GT(incomplete, 0) << filtered;
        ASSERT_EQ(view.Count(), static_cast<std::int64_t>(all.size())) << filtered;

        std::vector<std::int64_t> paged;
        std::optional<std::int64_t> after;
        for (;;) {
            const auto page = view.Rows(after, 3);
            for (const auto& row : page)
                paged.push_back(row.Hash);
            if (page.size() < 3)
                break;
            after = page.back().Hash;
        }
        // The keys must come in the same order as in the full walk; a row lost, repeated or moved
        // at a page border would show here.
        EXPECT_EQ(paged, all) << filtered;
        // Each position from 0 to the count less one must lead to the key the full walk found
        // there.
        for (std::size_t position = 0; position < all.size(); ++position)
            EXPECT_EQ(view.KeyAt(static_cast<std::int64_t>(position), view.Count()), all[position])
                << position;
        ++filtered;
    }
}

// Deleting an incomplete message takes all its parts, a repeated one too, and nothing else.
TEST(ReceivedLogViewDeleteTest, AnIncompleteMessageGoesWithAllItsParts) {
    Database db = test::MemoryStore();
    NoNotifier notifier;
    int minute = 0;
    // Reference 5 gets four parts for a count of three, as part 2 comes twice with different
    // texts, so it stays a waiting series. The part b1 of reference 6 arrives between them and
    // must survive.
    for (const DeliverSpec& spec : std::vector<DeliverSpec>{{kA, "a1", kSent, 12, 5, 3, 1},
                                                            {kA, "b1", kSent, 12, 6, 2, 1},
                                                            {kA, "a2", kSent, 12, 5, 3, 2},
                                                            {kA, "a2'", kSent, 12, 5, 3, 2},
                                                            {kA, "a3", kSent, 12, 5, 3, 3}}) {
        ReceivedStore store(db, notifier, {}, [minute] { return At(2016, 5, 12, 12, minute); });
        TSMSDeliver sms;
        ASSERT_EQ(ParseReceivedSMS(test::MakeDeliverPdu(spec), 2026, sms), DeliverResult::Parsed);
        store.StoreReceivedSMS(sms, {20, At(2016, 5, 12, 9, 0), "351234567890123"});
        ++minute;
    }
    ReceivedLogFilter filter;
    // The shown text has no markers, since each of the three numbers is present, and holds both
    // versions of part 2 in order of arrival.
    filter.TextSMS = "a1a2a2'a3";
    ASSERT_EQ(ReceivedLogView(db, filter).Count(), 1);
    // Four stored rows go for the one row counted above.
    EXPECT_EQ(ReceivedLogView(db, filter).Delete(), 4);
    std::vector<std::string> left;
    ReceivedLogView(db, {}).ForEach([&](const ReceivedLogRow& row) { left.push_back(row.TextSMS); });
    EXPECT_EQ(left, std::vector<std::string>{"b1[часть 2 из 2 не получена]"});
    // Asks the table itself as well: five parts were stored and four deleted, so one row has to
    // remain.
    Statement rows = db.Prepare("select count(*) from receivedsms");
    ASSERT_TRUE(rows.Step());
    EXPECT_EQ(rows.IntAt(0), 1);
}

TEST_F(ReceivedLogViewTest, FilterValueLists) {
    // All seven stored rows carry the same start and IMEI, yet each list offers its value once.
    // The start comes with the year first, unlike the times in the export below.
    const ReceivedFilterValues values = ReadReceivedFilterValues(m_db);
    EXPECT_EQ(values.StartTimes, std::vector<std::string>{"2016.05.12 09:00:00"});
    EXPECT_EQ(values.IMEIs, std::vector<std::string>{"351234567890123"});
}

TEST_F(ReceivedLogViewTest, CsvShortAndFullByteForByte) {
    ReceivedLogFilter filter;
    filter.Number = kB;
    std::ostringstream shortCsv;
    // The joined message is a single line at 12:03, without its parts. Quotes within a text are
    // doubled and the field is quoted, which also protects the semicolon in it: "fine" becomes
    // ""fine"".
    ReceivedLogView(m_db, filter).WriteCsv(shortCsv, ReceivedViewMode::Short, CsvEncoding::Utf8);
    EXPECT_EQ(shortCsv.str(),
              "\xEF\xBB\xBFНомер;Время получения;Текст СМС\r\n"
              "\"=\"\"79169999999\"\"\";\"12.05.2016 12:03:00\";\"Big today news \"\r\n"
              "\"=\"\"79169999999\"\"\";\"12.05.2016 12:06:00\";\"it's \"\"fine\"\"; ok\"\r\n");
    std::ostringstream fullCsv;
    // The full form keeps the three columns of the short one in front and adds the others behind
    // the text.
    ReceivedLogView(m_db, filter).WriteCsv(fullCsv, ReceivedViewMode::Full, CsvEncoding::Utf8);
    // The start of the reception in the form of the other times; the centre's number and the IMEI as text.
    EXPECT_EQ(
        fullCsv.str(),
        "\xEF\xBB\xBFНомер;Время получения;Текст СМС;Время получения СЦ;Время старта приема;Номер СЦ;"
        "IMEI шлюза\r\n"
        "\"=\"\"79169999999\"\"\";\"12.05.2016 12:03:00\";\"Big today news \";\"12.05.2016 13:00:00\";"
        "\"12.05.2016 09:00:00\";\"=\"\"79168999100\"\"\";\"=\"\"351234567890123\"\"\"\r\n"
        "\"=\"\"79169999999\"\"\";\"12.05.2016 12:06:00\";\"it's \"\"fine\"\"; ok\";\"12.05.2016 13:00:00\";"
        "\"12.05.2016 09:00:00\";\"=\"\"79168999100\"\"\";\"=\"\"351234567890123\"\"\"\r\n");
}

// The incomplete message is exported as the journal shows it, at the time of its first part; in
// Windows-1251 when asked, with nothing to replace.
TEST_F(ReceivedLogViewTest, CsvHoldsTheIncompleteMessage) {
    ReceivedLogFilter filter;
    filter.Number = kA;
    std::ostringstream csv;
    // The result is the number of characters the encoding lacked. Cyrillic letters and the
    // brackets of the marker all exist in Windows-1251, so it is 0.
    EXPECT_EQ(ReceivedLogView(m_db, filter).WriteCsv(csv, ReceivedViewMode::Full, CsvEncoding::Windows1251),
              0u);
    const std::string written = csv.str();
    // The header ends at the first "\r\n"; the rest must be the two messages from kA, with the
    // incomplete one at 12:04.
    EXPECT_EQ(written.substr(written.find("\r\n") + 2),
              Utf8ToWindows1251(
                  "\"=\"\"79161234567\"\"\";\"12.05.2016 12:00:00\";\"Hello world\";\"12.05.2016 13:00:00\";"
                  "\"12.05.2016 09:00:00\";\"=\"\"79168999100\"\"\";\"=\"\"351234567890123\"\"\"\r\n"
                  "\"=\"\"79161234567\"\"\";\"12.05.2016 12:04:00\";\"Lost news[часть 3 из 3 не получена]\";"
                  "\"12.05.2016 13:00:00\";\"12.05.2016 09:00:00\";\"=\"\"79168999100\"\"\";"
                  "\"=\"\"351234567890123\"\"\"\r\n"));
}

} // namespace
} // namespace vexlor
