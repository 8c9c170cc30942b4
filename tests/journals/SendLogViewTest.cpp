#include "journals/SendLogView.h"

#include "journals/SendJournal.h"
#include "support/JournalFixture.h"
#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace vexlor {
namespace {

using test::At;

constexpr const char* kImei = "351234567890123";

struct Seed {
    std::string number;
    std::string text;
    std::string name;
    TDateTime sendTime;
    bool ok;
    std::optional<int> status;
    TDateTime delivered = 0;
    std::string imei = kImei;
};

class SendLogViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::vector<Seed> seeds = {
            {"79161234567", "Hello", "Клиенты", At(2016, 5, 12, 17, 30, 0), true, 0, At(2016, 5, 12, 17, 31)},
            {"79161234568", "it's", "Клиенты", At(2016, 5, 12, 17, 30, 1), true, 48},
            {"7916%", "100%_sure", "VIP", At(2016, 5, 13, 0, 0, 0), true, 70, At(2016, 5, 13, 0, 5)},
            {"79261234567", "a;b \"q\"", "VIP", At(2016, 5, 13, 0, 0, 1), false, std::nullopt},
            {"79161234567", "Привет\r\nмир", "", At(2016, 5, 14, 9, 0, 0), true, 200, 0, "35999999999999"},
            {"79161234569", "Hello", "Клиенты", At(2016, 5, 14, 9, 0, 0), true, std::nullopt},
        };
        for (const auto& s : seeds) {
            SendRecord r{s.number,
                         s.text,
                         s.ok ? 1 : kFailedSendMR,
                         s.sendTime,
                         s.name,
                         At(2016, 5, 12, 17, 0),
                         s.ok,
                         static_cast<std::int64_t>(m_ids.size() + 10),
                         3,
                         s.imei};
            m_ids.push_back(InsertSendRecord(m_db, r));
            Statement update = m_db.Prepare("update numberlog set StatusSC=:prmInt, ReceiveTimeClient=:prmDT "
                                            "where ID=:prmInt2");
            if (s.status)
                update.BindInt("prmInt", *s.status);
            else
                update.BindNull("prmInt");
            if (s.delivered != 0)
                update.BindDateTime("prmDT", s.delivered);
            else
                update.BindNull("prmDT");
            update.BindInt("prmInt2", m_ids.back());
            update.Execute();
        }
    }
    // Seed indexes of the view.
    std::vector<int> Selected(const SendLogFilter& filter) {
        std::vector<int> selected;
        SendLogView(m_db, filter).ForEach([&](const SendLogRow& row) {
            for (std::size_t i = 0; i < m_ids.size(); ++i)
                if (m_ids[i] == row.ID)
                    selected.push_back(static_cast<int>(i));
        });
        return selected;
    }

    Database m_db = test::MemoryStore();
    std::vector<std::int64_t> m_ids;
};

struct ViewCase {
    const char* name;
    std::function<void(SendLogFilter&)> set;
    std::vector<int> rows;
};

// Test listings show the case by its name.
void PrintTo(const ViewCase& c, std::ostream* os) {
    *os << c.name;
}

class SendViewFilterTest : public SendLogViewTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(SendViewFilterTest, SelectsAndDeletesExactlyTheView) {
    SendLogFilter filter;
    GetParam().set(filter);
    EXPECT_EQ(Selected(filter), GetParam().rows);
    SendLogView view(m_db, filter);
    EXPECT_EQ(view.Count(), static_cast<std::int64_t>(GetParam().rows.size()));

    EXPECT_EQ(view.Delete(), static_cast<int>(GetParam().rows.size()));
    std::vector<int> rest;
    for (int i = 0; i < static_cast<int>(m_ids.size()); ++i)
        if (std::find(GetParam().rows.begin(), GetParam().rows.end(), i) == GetParam().rows.end())
            rest.push_back(i);
    EXPECT_EQ(Selected(SendLogFilter{}), rest);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, SendViewFilterTest,
    ::testing::Values(
        ViewCase{"None", [](SendLogFilter&) {}, {0, 1, 2, 3, 4, 5}},
        ViewCase{"NumberEquality", [](SendLogFilter& f) { f.Number = "79161234567"; }, {0, 4}},
        ViewCase{"NumberPrefix", [](SendLogFilter& f) { f.Number = "7916%"; }, {0, 1, 2, 4, 5}},
        ViewCase{"NumberOneCharacter", [](SendLogFilter& f) { f.Number = "791612345_7"; }, {0, 4}},
        ViewCase{"PercentSignIsAWildcardNotALiteral",
                 [](SendLogFilter& f) { f.Number = "7916%"; },
                 {0, 1, 2, 4, 5}},
        ViewCase{"QuoteInText", [](SendLogFilter& f) { f.TextSMS = "it's"; }, {1}},
        ViewCase{"InjectionAttemptIsJustText", [](SendLogFilter& f) { f.TextSMS = "x' or '1'='1"; }, {}},
        ViewCase{"TextWithQuotesAndSemicolon", [](SendLogFilter& f) { f.TextSMS = "a;b \"q\""; }, {3}},
        ViewCase{"LikeIsCaseSensitive", [](SendLogFilter& f) { f.TextSMS = "hello%"; }, {}},
        ViewCase{"TwoNames",
                 [](SendLogFilter& f) {
                     f.Names = {"VIP", ""};
                 },
                 {2, 3, 4}},
        ViewCase{"Imei", [](SendLogFilter& f) { f.IMEIs = {kImei}; }, {0, 1, 2, 3, 5}},
        ViewCase{
            "SendToIncludesItsSecond", [](SendLogFilter& f) { f.SendTo = At(2016, 5, 12, 17, 30, 0); }, {0}},
        ViewCase{
            "SendToDateAtMidnight", [](SendLogFilter& f) { f.SendTo = At(2016, 5, 13, 0, 0, 0); }, {0, 1, 2}},
        ViewCase{"SendFrom", [](SendLogFilter& f) { f.SendFrom = At(2016, 5, 13, 0, 0, 1); }, {3, 4, 5}},
        ViewCase{"DeliveryWindow",
                 [](SendLogFilter& f) {
                     f.DeliveryFrom = At(2016, 5, 12, 17, 31);
                     f.DeliveryTo = At(2016, 5, 13, 0, 4, 59);
                 },
                 {0}},
        ViewCase{"DeliveredOrNoReport",
                 [](SendLogFilter& f) { f.StatusSet = kStatusDelivered | kStatusNoReport; },
                 {0, 3, 5}},
        ViewCase{"TemporaryOrFailed",
                 [](SendLogFilter& f) { f.StatusSet = kStatusTemporary | kStatusFailed; },
                 {1, 2}},
        ViewCase{"UnknownCodeMatchesNoClass", [](SendLogFilter& f) { f.StatusSet = 7; }, {0, 1, 2}},
        ViewCase{"SendErrors", [](SendLogFilter& f) { f.SendResultSet = kSendError; }, {3}},
        ViewCase{"SendSuccesses", [](SendLogFilter& f) { f.SendResultSet = kSendSuccess; }, {0, 1, 2, 4, 5}},
        ViewCase{"Combined",
                 [](SendLogFilter& f) {
                     f.Names = {"Клиенты"};
                     f.StatusSet = kStatusNoReport;
                 },
                 {5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SendLogViewTest, QueryTextFollowsTheFilter) {
    EXPECT_EQ(SendLogView(m_db, SendLogFilter{}).QueryText(),
              "select\nID, NUMID, Number, SendResultOK, SendTime,\n"
              "ReceiveTimeClient, StatusSC, TextSMS, Name, StartTime, IMEI, MR\nfrom numberlog\norder by ID");
    SendLogFilter filter;
    filter.Number = "7";
    EXPECT_EQ(SendLogView(m_db, filter).QueryText(), "select\nID, NUMID, Number, SendResultOK, SendTime,\n"
                                                     "ReceiveTimeClient, StatusSC, TextSMS, Name, StartTime, "
                                                     "IMEI, MR\nfrom numberlog\nwhere Number=:prmStr\n"
                                                     "order by ID");
}

TEST_F(SendLogViewTest, PagesFollowTheKey) {
    SendLogView view(m_db, SendLogFilter{});
    const auto first = view.Rows(0, 4);
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0].ID, m_ids[0]);
    const auto second = view.Rows(first.back().ID, 4);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].ID, m_ids[4]);
    EXPECT_EQ(second[1].ID, m_ids[5]);
    EXPECT_FALSE(second[1].StatusSC.has_value());
    EXPECT_FALSE(second[1].ReceiveTimeClient.has_value());
    EXPECT_EQ(second[0].StatusSC, 200);
}

TEST_F(SendLogViewTest, FilterValueLists) {
    const SendFilterValues values = ReadSendFilterValues(m_db);
    EXPECT_EQ(values.Names, (std::vector<std::string>{"VIP", "Клиенты"}));
    EXPECT_EQ(values.StartTimes, std::vector<std::string>{"2016.05.12 17:00:00"});
    EXPECT_EQ(values.IMEIs, std::vector<std::string>{kImei}) << "14 characters are not an IMEI";
}

TEST_F(SendLogViewTest, CsvByteForByte) {
    std::ostringstream out;
    SendLogView(m_db, SendLogFilter{}).WriteCsv(out);
    const std::string expected =
        // Номер;Время отправки;Результат отправки;Время доставки;Результат доставки;Текст СМС;ИД номера;
        // Имя списка;Время старта рассылки;IMEI шлюза
        "\xCD\xEE\xEC\xE5\xF0;\xC2\xF0\xE5\xEC\xFF \xEE\xF2\xEF\xF0\xE0\xE2\xEA\xE8;"
        "\xD0\xE5\xE7\xF3\xEB\xFC\xF2\xE0\xF2 \xEE\xF2\xEF\xF0\xE0\xE2\xEA\xE8;"
        "\xC2\xF0\xE5\xEC\xFF \xE4\xEE\xF1\xF2\xE0\xE2\xEA\xE8;"
        "\xD0\xE5\xE7\xF3\xEB\xFC\xF2\xE0\xF2 \xE4\xEE\xF1\xF2\xE0\xE2\xEA\xE8;"
        "\xD2\xE5\xEA\xF1\xF2 \xD1\xCC\xD1;\xC8\xC4 \xED\xEE\xEC\xE5\xF0\xE0;"
        "\xC8\xEC\xFF \xF1\xEF\xE8\xF1\xEA\xE0;"
        "\xC2\xF0\xE5\xEC\xFF \xF1\xF2\xE0\xF0\xF2\xE0 \xF0\xE0\xF1\xF1\xFB\xEB\xEA\xE8;IMEI "
        "\xF8\xEB\xFE\xE7\xE0\r\n"
        // Успех, Доставлено, Клиенты
        "79161234567;\"12.05.2016 17:30:00\";\xD3\xF1\xEF\xE5\xF5;\"12.05.2016 17:31:00\";"
        "\xC4\xEE\xF1\xF2\xE0\xE2\xEB\xE5\xED\xEE;Hello;10;\xCA\xEB\xE8\xE5\xED\xF2\xFB;\"2016.05.12 "
        "17:00:00\";"
        "351234567890123\r\n"
        // Временная ошибка
        "79161234568;\"12.05.2016 17:30:01\";\xD3\xF1\xEF\xE5\xF5;;"
        "\"\xC2\xF0\xE5\xEC\xE5\xED\xED\xE0\xFF "
        "\xEE\xF8\xE8\xE1\xEA\xE0\";it's;11;\xCA\xEB\xE8\xE5\xED\xF2\xFB;"
        "\"2016.05.12 17:00:00\";351234567890123\r\n"
        // Не доставлено
        "7916%;\"13.05.2016 00:00:00\";\xD3\xF1\xEF\xE5\xF5;\"13.05.2016 00:05:00\";"
        "\"\xCD\xE5 \xE4\xEE\xF1\xF2\xE0\xE2\xEB\xE5\xED\xEE\";100%_sure;12;VIP;\"2016.05.12 17:00:00\";"
        "351234567890123\r\n"
        // Ошибка, Отчет не получен
        "79261234567;\"13.05.2016 00:00:01\";\xCE\xF8\xE8\xE1\xEA\xE0;;"
        "\"\xCE\xF2\xF7\xE5\xF2 \xED\xE5 \xEF\xEE\xEB\xF3\xF7\xE5\xED\";\"a;b \"\"q\"\"\";13;VIP;"
        "\"2016.05.12 17:00:00\";351234567890123\r\n"
        // Неизвестный код 200, Привет\r\nмир
        "79161234567;\"14.05.2016 09:00:00\";\xD3\xF1\xEF\xE5\xF5;;"
        "\"\xCD\xE5\xE8\xE7\xE2\xE5\xF1\xF2\xED\xFB\xE9 \xEA\xEE\xE4 200\";\"\xCF\xF0\xE8\xE2\xE5\xF2\r\n"
        "\xEC\xE8\xF0\";14;;\"2016.05.12 17:00:00\";35999999999999\r\n"
        "79161234569;\"14.05.2016 09:00:00\";\xD3\xF1\xEF\xE5\xF5;;"
        "\"\xCE\xF2\xF7\xE5\xF2 \xED\xE5 "
        "\xEF\xEE\xEB\xF3\xF7\xE5\xED\";Hello;15;\xCA\xEB\xE8\xE5\xED\xF2\xFB;"
        "\"2016.05.12 17:00:00\";351234567890123\r\n";
    EXPECT_EQ(out.str(), expected);
}

TEST_F(SendLogViewTest, UnknownResultIsShownAsSuchAndCountsAsAnError) {
    SendRecord r{"79160000009",
                 "Hi",
                 kUnknownResultMR,
                 At(2016, 5, 15, 8, 0),
                 "VIP",
                 At(2016, 5, 12, 17, 0),
                 false,
                 20,
                 3,
                 kImei};
    const std::int64_t id = InsertSendRecord(m_db, r);

    SendLogFilter errors;
    errors.SendResultSet = kSendError;
    std::vector<std::int64_t> ids;
    int unknownMR = 0;
    SendLogView(m_db, errors).ForEach([&](const SendLogRow& row) {
        ids.push_back(row.ID);
        if (row.ID == id)
            unknownMR = row.MR;
    });
    EXPECT_EQ(ids, (std::vector<std::int64_t>{m_ids[3], id}));
    EXPECT_EQ(unknownMR, kUnknownResultMR);

    errors.Number = "79160000009";
    std::ostringstream out;
    SendLogView(m_db, errors).WriteCsv(out);
    const std::string csv = out.str();
    // "Результат неизвестен" in Windows-1251, quoted for its space.
    EXPECT_NE(csv.find("79160000009;\"15.05.2016 08:00:00\";\"\xD0\xE5\xE7\xF3\xEB\xFC\xF2\xE0\xF2 "
                       "\xED\xE5\xE8\xE7\xE2\xE5\xF1\xF2\xE5\xED\";;"),
              std::string::npos)
        << csv;
}

TEST_F(SendLogViewTest, CsvOfAFilteredViewToAFile) {
    const test::TempDir dir;
    const auto file = dir / "send.csv";
    SendLogFilter filter;
    filter.SendResultSet = kSendError;
    SendLogView(m_db, filter).ExportCsv(file);
    std::ifstream in(file, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in), {}};
    const auto firstLineEnd = written.find("\r\n");
    EXPECT_EQ(written.substr(firstLineEnd + 2, 12), "79261234567;");
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 2);
}

} // namespace
} // namespace vexlor
