/*
 * Fills a fresh in-memory journal with six send records before each test and checks what a
 * filtered view of them selects, counts, deletes, pages and writes as CSV. The rows go in through
 * InsertSendRecord, and the IDs it returns are kept in seed order, so expected results can be
 * written as seed indexes instead of database keys. The parameterised suite runs one filter at a
 * time through reading, counting and deleting. The CSV tests compare the output with literal bytes
 * or parse it back, adding rows dated after the seeds where they need special values.
 */
#include "journals/SendLogView.h"

#include "base/Windows1251.h"
#include "journals/SendJournal.h"
#include "support/CsvReader.h"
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

// Fifteen characters, the length the IMEI value list accepts. Seed 4 carries a 14-character one
// instead, so that the same data covers a value the list leaves out.
constexpr const char* kImei = "351234567890123";

// One journal row as the tests describe it. An empty status means no delivery report and a zero
// delivered time means no delivery time; SetUp stores both as null.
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
        // The values sit on the edges the filters have to get right. Seeds 0 and 1 are one second
        // apart, seed 2 falls exactly on midnight and seed 3 one second later, while seeds 4 and 5
        // share a send time, so only the ID orders them. Statuses 0, 48 and 70 fall into the
        // delivered, temporary and failed ranges, 200 into none, and seeds 3 and 5 have no report.
        // Changing or reordering a seed changes the expected indexes and CSV below.
        const std::vector<Seed> seeds = {
            {"79161234567", "Hello", "Клиенты", At(2016, 5, 12, 17, 30, 0), true, 0, At(2016, 5, 12, 17, 31)},
            {"79161234568", "it's", "Клиенты", At(2016, 5, 12, 17, 30, 1), true, 48},
            {"7916%", "100%_sure", "VIP", At(2016, 5, 13, 0, 0, 0), true, 70, At(2016, 5, 13, 0, 5)},
            {"79261234567", "a;b \"q\"", "VIP", At(2016, 5, 13, 0, 0, 1), false, std::nullopt},
            {"79161234567", "Привет\r\nмир", "", At(2016, 5, 14, 9, 0, 0), true, 200, 0, "35999999999999"},
            {"79161234569", "Hello", "Клиенты", At(2016, 5, 14, 9, 0, 0), true, std::nullopt},
        };
        for (const auto& s : seeds) {
            // The size of m_ids is read before the new ID is appended, so the number ID is the
            // seed index plus 10: seed 0 gets 10 and seed 5 gets 15, the values expected in the
            // CSV.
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
            // Appending in insertion order keeps m_ids[i] the key of seed i, which Selected and
            // the paging test rely on.
            m_ids.push_back(InsertSendRecord(m_db, r));
            // The delivery status and time are not among the values handed to InsertSendRecord, so
            // a second statement sets them on the row just added.
            Statement update = m_db.Prepare("update numberlog set StatusSC=:prmInt, ReceiveTimeClient=:prmDT "
                                            "where ID=:prmInt2");
            // Zero is a real status here, counted as delivered, so a missing report has to be
            // stored as null and not as 0.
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
        // Indexes are collected in the order the view yields its rows, so a comparison with the
        // result checks the order as well. A row whose ID is not in m_ids adds nothing, which
        // means Selected can't reveal rows a test inserted itself.
        SendLogView(m_db, filter).ForEach([&](const SendLogRow& row) {
            for (std::size_t i = 0; i < m_ids.size(); ++i)
                if (m_ids[i] == row.ID)
                    selected.push_back(static_cast<int>(i));
        });
        return selected;
    }

    // GoogleTest builds a new fixture object for each test, so the rows one case deletes are back
    // for the next.
    Database m_db = test::MemoryStore();
    // Journal keys by seed index.
    std::vector<std::int64_t> m_ids;
};

// One filter and what it should select. The indexes in rows must be ascending, because the view is
// ordered by ID and the vectors are compared element by element.
struct ViewCase {
    const char* name;
    std::function<void(SendLogFilter&)> set;
    std::vector<int> rows;
};

// Test listings show the case by its name.
void PrintTo(const ViewCase& c, std::ostream* os) {
    *os << c.name;
}

// Takes the seeded journal from the fixture and adds only the parameter, so each filter case
// starts with SetUp's six rows.
class SendViewFilterTest : public SendLogViewTest, public ::testing::WithParamInterface<ViewCase> {};

// Uses one filter for reading, counting and deleting, so the three can't disagree about which rows
// belong to the view. Deleting comes last because it removes the rows the other two steps need.
TEST_P(SendViewFilterTest, SelectsAndDeletesExactlyTheView) {
    SendLogFilter filter;
    GetParam().set(filter);
    EXPECT_EQ(Selected(filter), GetParam().rows);
    SendLogView view(m_db, filter);
    EXPECT_EQ(view.Count(), static_cast<std::int64_t>(GetParam().rows.size()));

    EXPECT_EQ(view.Delete(), static_cast<int>(GetParam().rows.size()));
    std::vector<int> rest;
    // Builds the complement of the expected rows: for {0, 4} it is {1, 2, 3, 5}.
    for (int i = 0; i < static_cast<int>(m_ids.size()); ++i)
        if (std::find(GetParam().rows.begin(), GetParam().rows.end(), i) == GetParam().rows.end())
            rest.push_back(i);
    // An empty filter reads the whole journal, so this catches both a row deleted by mistake and
    // one left behind.
    EXPECT_EQ(Selected(SendLogFilter{}), rest);
}

// Some expectations need a second look. "7916%" also matches seed 2, whose stored number is that
// very text. A SendTo of midnight covers only that one second, so seed 2 at 00:00:00 is in and
// seed 3 at 00:00:01 is out. Status set 7 leaves out the rows without a report as well as code
// 200, which belongs to no class. The case name becomes part of the test name, so it must be
// unique and made of letters and digits.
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
                     // An empty string in the list is a value to match, not a blank to skip: it
                     // selects seed 4, which has no list name.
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
                     // Seed 0 was delivered exactly at the lower bound, which is included. The
                     // upper bound covers the whole second 00:04:59 and ends before 00:05:00, when
                     // seed 2 was delivered. Rows with a null delivery time match neither bound.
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
                     // Conditions on different fields must all hold: the name gives seeds 0, 1 and
                     // 5, the missing report gives 3 and 5, and only 5 is in both.
                     f.Names = {"Клиенты"};
                     f.StatusSet = kStatusNoReport;
                 },
                 {5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SendLogViewTest, QueryTextFollowsTheFilter) {
    // With no filter set there must be no "where" at all, while the order by ID stays.
    EXPECT_EQ(SendLogView(m_db, SendLogFilter{}).QueryText(),
              "select\nID, NUMID, Number, SendResultOK, SendTime,\n"
              "ReceiveTimeClient, StatusSC, TextSMS, Name, StartTime, IMEI, MR\nfrom numberlog\norder by ID");
    SendLogFilter filter;
    // The text shows the parameter's name and not the value 7, because values are bound
    // separately.
    filter.Number = "7";
    EXPECT_EQ(SendLogView(m_db, filter).QueryText(), "select\nID, NUMID, Number, SendResultOK, SendTime,\n"
                                                     "ReceiveTimeClient, StatusSC, TextSMS, Name, StartTime, "
                                                     "IMEI, MR\nfrom numberlog\nwhere Number=:prmStr\n"
                                                     "order by ID");
}

// Rows takes the last ID already seen and a row limit, not an offset. Starting from 0 with a limit
// of 4, the six seeds make a page of four and a page of two.
TEST_F(SendLogViewTest, PagesFollowTheKey) {
    SendLogView view(m_db, SendLogFilter{});
    const auto first = view.Rows(0, 4);
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0].ID, m_ids[0]);
    // The key is exclusive: passing the ID of seed 3 must start the next page at seed 4, without
    // repeating or skipping a row.
    const auto second = view.Rows(first.back().ID, 4);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].ID, m_ids[4]);
    EXPECT_EQ(second[1].ID, m_ids[5]);
    // Seed 5 has nulls in both columns, and they must come back as empty optionals, distinct from
    // status 0 or a zero time.
    EXPECT_FALSE(second[1].StatusSC.has_value());
    EXPECT_FALSE(second[1].ReceiveTimeClient.has_value());
    EXPECT_EQ(second[0].StatusSC, 200);
}

TEST_F(SendLogViewTest, FilterValueLists) {
    // Each value is listed once however many rows share it: three seeds have the name "Клиенты"
    // and all six the same start time. Seed 4's empty name is not offered. The start time comes as
    // text in the form the StartTimes filter takes.
    const SendFilterValues values = ReadSendFilterValues(m_db);
    EXPECT_EQ(values.Names, (std::vector<std::string>{"VIP", "Клиенты"}));
    EXPECT_EQ(values.StartTimes, std::vector<std::string>{"2016.05.12 17:00:00"});
    EXPECT_EQ(values.IMEIs, std::vector<std::string>{kImei}) << "14 characters are not an IMEI";
}

// UTF-8 after a byte-order mark; one date form for every time, the mailing's start included; the
// numbers and IMEIs as text formulas.
TEST_F(SendLogViewTest, CsvByteForByte) {
    std::ostringstream out;
    // The result is the number of characters that had to be replaced, which is 0 because UTF-8 can
    // hold them all.
    EXPECT_EQ(SendLogView(m_db, SendLogFilter{}).WriteCsv(out, CsvEncoding::Utf8), 0u);
    // A number made only of digits is written as the formula ="79161234567", so that a spreadsheet
    // keeps it as text. Its quotes are then doubled inside a quoted field, giving
    // "=""79161234567""". The value 7916% is not all digits and stays plain. Fields with a space,
    // semicolon, quote or line break are quoted, and nulls leave the field empty, seen as two
    // semicolons in a row.
    const std::string expected =
        "\xEF\xBB\xBF"
        "Номер;Время отправки;Результат отправки;Время доставки;Результат доставки;Текст СМС;ИД номера;"
        "Имя списка;Время старта рассылки;IMEI шлюза\r\n"
        "\"=\"\"79161234567\"\"\";\"12.05.2016 17:30:00\";Успех;\"12.05.2016 17:31:00\";Доставлено;Hello;10;"
        "Клиенты;\"12.05.2016 17:00:00\";\"=\"\"351234567890123\"\"\"\r\n"
        "\"=\"\"79161234568\"\"\";\"12.05.2016 17:30:01\";Успех;;\"Временная ошибка\";it's;11;Клиенты;"
        "\"12.05.2016 17:00:00\";\"=\"\"351234567890123\"\"\"\r\n"
        "7916%;\"13.05.2016 00:00:00\";Успех;\"13.05.2016 00:05:00\";\"Не доставлено\";100%_sure;12;VIP;"
        "\"12.05.2016 17:00:00\";\"=\"\"351234567890123\"\"\"\r\n"
        "\"=\"\"79261234567\"\"\";\"13.05.2016 00:00:01\";Ошибка;;\"Отчет не получен\";\"a;b "
        "\"\"q\"\"\";13;VIP;"
        "\"12.05.2016 17:00:00\";\"=\"\"351234567890123\"\"\"\r\n"
        "\"=\"\"79161234567\"\"\";\"14.05.2016 09:00:00\";Успех;;\"Неизвестный код "
        "200\";\"Привет\r\nмир\";14;;"
        "\"12.05.2016 17:00:00\";\"=\"\"35999999999999\"\"\"\r\n"
        "\"=\"\"79161234569\"\"\";\"14.05.2016 09:00:00\";Успех;;\"Отчет не получен\";Hello;15;Клиенты;"
        "\"12.05.2016 17:00:00\";\"=\"\"351234567890123\"\"\"\r\n";
    EXPECT_EQ(out.str(), expected);
}

// Awkward values go into the file and come back, read as RFC 4180 and shown as a spreadsheet shows them,
// equal to what the journal holds.
TEST_F(SendLogViewTest, AwkwardValuesReadBackAsTheJournalHoldsThem) {
    // The values of one inserted row; what only labels a failure.
    struct Case {
        const char* what;
        std::string number;
        std::string text;
        std::string name;
        std::string imei;
    };
    const std::vector<Case> cases = {
        {"quote", "79160000001", "say \"hi\"", "\"VIP\"", "351234567890123"},
        {"separator", "79160000002", "a;b;", ";", "351234567890123"},
        {"line break", "79160000003", "line1\r\nline2\nline3", "two\nlines", "351234567890123"},
        {"emoji", "79160000004", "😀 ok 👍", "😀", "351234567890123"},
        {"Cyrillic", "89160000005", "Привет, мир", "Клиенты ёЁ", "351234567890123"},
        {"plus number and long IMEI", "+79161234567", "x", "n", "359999999999999"},
        {"leading zeros", "0079160000007", "0012", "007", "012345678901234"},
        {"comma and apostrophe", "7 916", "a,b 'c'", "", ""},
        {"empty", "", "", "", ""},
    };
    // These rows are all sent on 1 June, after the last seed of 14 May, so a lower bound on the
    // send time is enough to pick them out.
    for (const Case& c : cases) {
        InsertSendRecord(m_db, {c.number, c.text, 1, At(2016, 6, 1, 10, 0), c.name, At(2016, 6, 1, 9, 0),
                                true, 1, 3, c.imei});
    }
    // A stranger's formula is never run: it shows as text, marked with an apostrophe.
    InsertSendRecord(m_db, {"=1+2", "=HYPERLINK(\"x\")", 1, At(2016, 6, 1, 10, 0), "-list",
                            At(2016, 6, 1, 9, 0), true, 1, 3, "+"});
    SendLogFilter mine;
    mine.SendFrom = At(2016, 6, 1, 0, 0);
    std::ostringstream out;
    SendLogView(m_db, mine).WriteCsv(out, CsvEncoding::Utf8);
    const std::string written = out.str();
    // The mark is checked before its three bytes are cut off; left in place, it would become part
    // of the first header field.
    ASSERT_TRUE(written.starts_with("\xEF\xBB\xBF"));
    const auto records = test::ReadCsv(std::string_view(written).substr(3));
    // Nine cases, the header and the formula row make 11 records. A line break inside a quoted
    // field must not start another record, or the count would be higher.
    ASSERT_EQ(records.size(), cases.size() + 2);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Record 0 is the header, so case i is at i + 1. This also needs the rows to come out in
        // the order they were inserted.
        const std::vector<std::string>& record = records[i + 1];
        ASSERT_EQ(record.size(), 10u) << c.what;
        // Only the number and IMEI columns may hold text formulas, so only they are turned back
        // into what a spreadsheet displays. The text and the name are compared exactly as parsed.
        EXPECT_EQ(test::SpreadsheetText(record[0]), c.number) << c.what;
        EXPECT_EQ(record[1], "01.06.2016 10:00:00") << c.what;
        EXPECT_EQ(record[5], c.text) << c.what;
        EXPECT_EQ(record[7], c.name) << c.what;
        EXPECT_EQ(record[8], "01.06.2016 09:00:00") << c.what;
        EXPECT_EQ(test::SpreadsheetText(record[9]), c.imei) << c.what;
    }
    // The formula row was inserted last and therefore has the highest ID. Its four text columns
    // begin with an equals sign, a minus or a plus, and each must get the apostrophe, even the
    // lone "+".
    const std::vector<std::string>& formulas = records.back();
    ASSERT_EQ(formulas.size(), 10u);
    EXPECT_EQ(formulas[0], "'=1+2");
    EXPECT_EQ(formulas[5], "'=HYPERLINK(\"x\")");
    EXPECT_EQ(formulas[7], "'-list");
    EXPECT_EQ(formulas[9], "'+");
}

// The Windows-1251 file: readable, each character the code page lacks written as "?" and counted.
TEST_F(SendLogViewTest, Windows1251CsvCountsTheReplacedCharacters) {
    InsertSendRecord(m_db, {"79160000001", "Привет 😀 👍", 1, At(2016, 6, 1, 10, 0), "Список ★",
                            At(2016, 6, 1, 9, 0), true, 1, 3, kImei});
    SendLogFilter filter;
    filter.SendFrom = At(2016, 6, 1, 0, 0);
    std::ostringstream out;
    // Two emoji in the text and the star in the list name make 3; the count runs over all columns
    // of the file.
    EXPECT_EQ(SendLogView(m_db, filter).WriteCsv(out, CsvEncoding::Windows1251), 3u);
    const std::string written = out.str();
    EXPECT_FALSE(written.starts_with("\xEF\xBB\xBF"));
    const auto records = test::ReadCsv(written);
    ASSERT_EQ(records.size(), 2u);
    // The header goes through the same conversion as the data, so it too has to be decoded before
    // it is compared with a UTF-8 literal.
    EXPECT_EQ(Windows1251ToUtf8(records[0][0]), "Номер");
    EXPECT_EQ(Windows1251ToUtf8(records[1][5]), "Привет ? ?");
    EXPECT_EQ(Windows1251ToUtf8(records[1][7]), "Список ?");
    EXPECT_EQ(test::SpreadsheetText(records[1][9]), kImei);
}

// A row whose outcome is unknown is stored as not sent, with kUnknownResultMR in the MR column to
// tell it from an ordinary failure. The error filter must therefore return it next to seed 3,
// while the CSV names it differently.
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
    // The IDs are collected directly, because Selected would pass over a row that is not a seed.
    SendLogView(m_db, errors).ForEach([&](const SendLogRow& row) {
        ids.push_back(row.ID);
        if (row.ID == id)
            unknownMR = row.MR;
    });
    EXPECT_EQ(ids, (std::vector<std::int64_t>{m_ids[3], id}));
    EXPECT_EQ(unknownMR, kUnknownResultMR);

    // Narrows the same filter to the new row, leaving seed 3 out of the CSV.
    errors.Number = "79160000009";
    std::ostringstream out;
    SendLogView(m_db, errors).WriteCsv(out, CsvEncoding::Utf8);
    const std::string csv = out.str();
    // Quoted for its space.
    EXPECT_NE(csv.find("\"15.05.2016 08:00:00\";\"Результат неизвестен\";;"), std::string::npos) << csv;
}

// Exports through a path instead of a stream, with a filter that only seed 3 passes.
TEST_F(SendLogViewTest, CsvOfAFilteredViewToAFile) {
    const test::TempDir dir;
    const auto file = dir / "send.csv";
    SendLogFilter filter;
    filter.SendResultSet = kSendError;
    EXPECT_EQ(SendLogView(m_db, filter).ExportCsv(file, CsvEncoding::Utf8), 0u);
    // Binary mode keeps the "\r\n" line ends as they were written on every platform.
    std::ifstream in(file, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in), {}};
    // Skips the header together with its two-character line end, so the text that follows must
    // start with seed 3's number.
    const auto firstLineEnd = written.find("\r\n");
    EXPECT_TRUE(written.substr(firstLineEnd + 2).starts_with("\"=\"\"79261234567\"\"\";")) << written;
    // One line feed ends the header and one the single record. Seed 3's text has no line break of
    // its own, so the count equals the number of records.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 2);
}

} // namespace
} // namespace vexlor
