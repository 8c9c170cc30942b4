#include "journals/ReceivedLogView.h"

#include "JournalFixture.h"
#include "QueryPlanProbe.h"
#include "journals/ReceivedStore.h"

#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace vexlor {
namespace {

using test::At;
using test::DeliverSpec;

class NoNotifier : public ArrivalNotifier {
public:
    void NotifyArrival(const std::string&, const std::string&) override {}
};

constexpr const char* kA = "79161234567";
constexpr const char* kB = "79169999999";

// Journal: a single message from A, a three-part message from B, an incomplete message from A (2 of 3
// parts), a single message from B, stored in this order one minute apart.
class ReceivedLogViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        int minute = 0;
        const auto store = [&](const DeliverSpec& spec) {
            ReceivedStore store(m_db, m_notifier, {}, [&] { return At(2016, 5, 12, 12, minute); });
            store.StoreReceivedSMS(Parse(spec), {20, At(2016, 5, 12, 9, 0), "351234567890123"});
            ++minute;
        };
        const TDateTime t = At(2016, 5, 12, 11, 0);
        store({kA, "Hello world", t});
        store({kB, "Big ", t, 12, 1, 3, 1});
        store({kB, "news ", t, 12, 1, 3, 3});
        store({kB, "today ", t, 12, 1, 3, 2});
        store({kA, "Lost ", t, 12, 2, 3, 1});
        store({kA, "news", t, 12, 2, 3, 2});
        store({kB, "it's \"fine\"; ok", t});
    }
    static TSMSDeliver Parse(const DeliverSpec& spec) {
        TSMSDeliver sms;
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

TEST_F(ReceivedLogViewTest, ShowsWholeMessagesInArrivalOrder) {
    EXPECT_EQ(ViewTexts({}),
              (std::vector<std::string>{"Hello world", "Big today news ", "it's \"fine\"; ok"}));
    EXPECT_EQ(ReceivedLogView(m_db, {}).Count(), 3);
    const ReceivedLogView view(m_db, {});
    const auto first = view.Rows(std::nullopt, 1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].TextSMS, "Hello world");
    const auto page = view.Rows(first[0].Hash, 5);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].TextSMS, "Big today news ");
    EXPECT_EQ(page[0].SMSCount, 3);
    EXPECT_EQ(page[1].TextSMS, "it's \"fine\"; ok");
    EXPECT_TRUE(view.Rows(page[1].Hash, 5).empty());
}

// Messages that arrive in the same millisecond keep one order (by key), and the pages walk it without
// losing or repeating a row, under a filter too.
TEST(ReceivedLogViewPagingTest, PagesFollowArrivalTimeThenKey) {
    Database db = test::MemoryStore();
    NoNotifier notifier;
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
            if (page.size() < 5)
                break;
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
    EXPECT_TRUE(view.Rows(first[0].Hash, 5).empty());
    EXPECT_EQ(view.Rows(std::nullopt, 5).size(), 2u);
}

TEST_F(ReceivedLogViewTest, APageAfterAKeySearchesTheIndex) {
    const ReceivedLogView view(m_db, {});
    const auto first = view.Rows(std::nullopt, 1);
    ASSERT_EQ(first.size(), 1u);
    test::QueryPlanProbe probe(m_db);
    EXPECT_EQ(view.Rows(first[0].Hash, 2).size(), 2u);
    EXPECT_GE(probe.StatementCount(), 1u);
    EXPECT_EQ(probe.FullScans(), std::vector<std::string>{});
}

struct ReceivedViewCase {
    const char* name;
    std::function<void(ReceivedLogFilter&)> set;
    std::vector<std::string> view;
    std::vector<std::string> rowsLeftAfterDelete;
};

// Test listings show the case by its name.
void PrintTo(const ReceivedViewCase& c, std::ostream* os) {
    *os << c.name;
}

class ReceivedViewFilterTest : public ReceivedLogViewTest,
                               public ::testing::WithParamInterface<ReceivedViewCase> {};

TEST_P(ReceivedViewFilterTest, ViewAndDeletion) {
    ReceivedLogFilter filter;
    GetParam().set(filter);
    EXPECT_EQ(ViewTexts(filter), GetParam().view);
    ReceivedLogView(m_db, filter).Delete();
    EXPECT_EQ(AllRowTexts(), GetParam().rowsLeftAfterDelete);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, ReceivedViewFilterTest,
    ::testing::Values(ReceivedViewCase{"NoFilterEmptiesTheTable",
                                       [](ReceivedLogFilter&) {},
                                       {"Hello world", "Big today news ", "it's \"fine\"; ok"},
                                       {}},
                      ReceivedViewCase{"WordBetweenPercentSignsGoesThroughJoinedRows",
                                       [](ReceivedLogFilter& f) { f.TextSMS = "%news%"; },
                                       {"Big today news "},
                                       {"Hello world", "Lost ", "news", "it's \"fine\"; ok"}},
                      ReceivedViewCase{"TextWithoutWildcardsMatchesTheWholeText",
                                       [](ReceivedLogFilter& f) { f.TextSMS = "Hello"; },
                                       {},
                                       {"Hello world", "Big ", "news ", "Big today news ", "Lost ", "news",
                                        "it's \"fine\"; ok"}},
                      ReceivedViewCase{"WholeTextWithQuotes",
                                       [](ReceivedLogFilter& f) { f.TextSMS = "it's \"fine\"; ok"; },
                                       {"it's \"fine\"; ok"},
                                       {"Hello world", "Big ", "news ", "Big today news ", "Lost ", "news"}},
                      ReceivedViewCase{"NumberTakesPartsOfIncompleteMessages",
                                       [](ReceivedLogFilter& f) { f.Number = kA; },
                                       {"Hello world"},
                                       {"Big ", "news ", "Big today news ", "it's \"fine\"; ok"}},
                      ReceivedViewCase{"ScaEquality",
                                       [](ReceivedLogFilter& f) { f.SCA = "7916899910"; },
                                       {},
                                       {"Hello world", "Big ", "news ", "Big today news ", "Lost ", "news",
                                        "it's \"fine\"; ok"}},
                      ReceivedViewCase{"ScaWildcard",
                                       [](ReceivedLogFilter& f) {
                                           f.SCA = "7916899910_";
                                           f.ReceivedFrom = At(2016, 5, 12, 12, 6);
                                       },
                                       {"it's \"fine\"; ok"},
                                       {"Hello world", "Big ", "news ", "Big today news ", "Lost ", "news"}},
                      ReceivedViewCase{
                          "ReceivedToIncludesItsSecond",
                          [](ReceivedLogFilter& f) { f.ReceivedTo = At(2016, 5, 12, 12, 0); },
                          {"Hello world"},
                          {"Big ", "news ", "Big today news ", "Lost ", "news", "it's \"fine\"; ok"}},
                      ReceivedViewCase{"ServiceCentreTimeOutside",
                                       [](ReceivedLogFilter& f) { f.SCTo = At(2016, 5, 12, 12, 59, 59); },
                                       {},
                                       {"Hello world", "Big ", "news ", "Big today news ", "Lost ", "news",
                                        "it's \"fine\"; ok"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReceivedLogViewTest, FilterValueLists) {
    const ReceivedFilterValues values = ReadReceivedFilterValues(m_db);
    EXPECT_EQ(values.StartTimes, std::vector<std::string>{"2016.05.12 09:00:00"});
    EXPECT_EQ(values.IMEIs, std::vector<std::string>{"351234567890123"});
}

TEST_F(ReceivedLogViewTest, CsvShortAndFullByteForByte) {
    ReceivedLogFilter filter;
    filter.Number = kB;
    std::ostringstream shortCsv;
    ReceivedLogView(m_db, filter).WriteCsv(shortCsv, ReceivedViewMode::Short);
    // Номер;Время получения;Текст СМС
    EXPECT_EQ(shortCsv.str(),
              "\xCD\xEE\xEC\xE5\xF0;\xC2\xF0\xE5\xEC\xFF \xEF\xEE\xEB\xF3\xF7\xE5\xED\xE8\xFF;"
              "\xD2\xE5\xEA\xF1\xF2 \xD1\xCC\xD1\r\n"
              "79169999999;\"12.05.2016 12:03:00\";\"Big today news \"\r\n"
              "79169999999;\"12.05.2016 12:06:00\";\"it's \"\"fine\"\"; ok\"\r\n");
    std::ostringstream fullCsv;
    ReceivedLogView(m_db, filter).WriteCsv(fullCsv, ReceivedViewMode::Full);
    // ...;Время получения СЦ;Время старта приема;Номер СЦ;IMEI шлюза
    EXPECT_EQ(fullCsv.str(),
              "\xCD\xEE\xEC\xE5\xF0;\xC2\xF0\xE5\xEC\xFF \xEF\xEE\xEB\xF3\xF7\xE5\xED\xE8\xFF;"
              "\xD2\xE5\xEA\xF1\xF2 \xD1\xCC\xD1;"
              "\xC2\xF0\xE5\xEC\xFF \xEF\xEE\xEB\xF3\xF7\xE5\xED\xE8\xFF \xD1\xD6;"
              "\xC2\xF0\xE5\xEC\xFF \xF1\xF2\xE0\xF0\xF2\xE0 \xEF\xF0\xE8\xE5\xEC\xE0;"
              "\xCD\xEE\xEC\xE5\xF0 \xD1\xD6;IMEI \xF8\xEB\xFE\xE7\xE0\r\n"
              "79169999999;\"12.05.2016 12:03:00\";\"Big today news \";\"12.05.2016 13:00:00\";"
              "\"2016.05.12 09:00:00\";79168999100;351234567890123\r\n"
              "79169999999;\"12.05.2016 12:06:00\";\"it's \"\"fine\"\"; ok\";\"12.05.2016 13:00:00\";"
              "\"2016.05.12 09:00:00\";79168999100;351234567890123\r\n");
}

} // namespace
} // namespace vexlor
