#include "lists/StopList.h"

#include "base/Windows1251.h"
#include "lists/ListFile.h"
#include "store/Schema.h"
#include "store/StopListTable.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>

namespace vexlor {
namespace {

namespace fs = std::filesystem;

TDateTime MakeDateTime(int year, int month, int day, int hour, int minute, int second) {
    return EncodeDateTime({year, month, day, hour, minute, second, 0});
}

Database FreshStore() {
    Database db(":memory:");
    CreateMissingTables(db);
    return db;
}

TEST(StopListNumber, TakesEveryWrittenFormOfOneNumber) {
    struct Case {
        const char* written;
        std::optional<std::string> kept;
    };
    const Case cases[] = {
        {"+7 (916) 123-45-67", "79161234567"},
        {"8 916 123 45 67", "79161234567"},
        {"79161234567", "79161234567"},
        {"+79161234567", "79161234567"},
        {"  88005553535 ", "78005553535"},
        {"123", "123"},
        {"MTS", std::nullopt},
        {"", std::nullopt},
        {"7--916", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalisedStopListNumber(c.written), c.kept) << c.written;
}

TEST(StopListReplies, OnlyAWholeKeywordCounts) {
    const ReplyKeywords keywords{SplitKeywords("СТОП, STOP, ОТПИСАТЬСЯ, ОТПИСКА, UNSUBSCRIBE"),
                                 SplitKeywords("СТАРТ; START")};
    struct Case {
        const char* text;
        ReplyAction action;
    };
    const Case cases[] = {
        {"СТОП", ReplyAction::OptOut},        {"стоп", ReplyAction::OptOut},
        {"  Стоп \r\n", ReplyAction::OptOut}, {"stop", ReplyAction::OptOut},
        {"Отписаться", ReplyAction::OptOut},  {"UnSubscribe", ReplyAction::OptOut},
        {"ёотписка", ReplyAction::None},      {"Стоп, спасибо", ReplyAction::None},
        {"не стоп", ReplyAction::None},       {"стоп стоп", ReplyAction::None},
        {"СТОПП", ReplyAction::None},         {"", ReplyAction::None},
        {"старт", ReplyAction::OptIn},        {"Start", ReplyAction::OptIn},
        {"старт!", ReplyAction::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyReply(c.text, keywords), c.action) << c.text;
}

TEST(StopListReplies, KeywordsOfTheSettingAreSplitAtCommasAndSemicolons) {
    EXPECT_EQ(SplitKeywords(" СТОП ,STOP;;  не пишите ,"),
              (std::vector<std::string>{"СТОП", "STOP", "не пишите"}));
    EXPECT_TRUE(SplitKeywords(" , ").empty());
    // A user who empties the opt-out words gets no stop list from replies at all.
    EXPECT_EQ(ClassifyReply("", ReplyKeywords{}), ReplyAction::None);
    EXPECT_EQ(ClassifyReply("стоп", ReplyKeywords{}), ReplyAction::None);
}

TEST(StopListReplies, SettingsAreOffByDefault) {
    const StopListReplySettings replies = StopListReplySettingsFrom(AppSettings{});
    EXPECT_FALSE(replies.enabled);
    EXPECT_EQ(replies.keywords.optOut,
              (std::vector<std::string>{"СТОП", "STOP", "ОТПИСАТЬСЯ", "ОТПИСКА", "UNSUBSCRIBE"}));
    EXPECT_EQ(replies.keywords.optIn, (std::vector<std::string>{"СТАРТ", "START"}));
}

TEST(StopListStore, AddRemoveAndSearch) {
    Database db = FreshStore();
    const TDateTime when = MakeDateTime(2027, 1, 4, 10, 30, 0);
    EXPECT_TRUE(
        AddToStopList(db, {"79161234567", when, StopListSource::Manual, std::nullopt, "Просил не писать"}));
    EXPECT_FALSE(AddToStopList(db, {"79161234567", when + 1, StopListSource::Import, std::nullopt, "другая"}))
        << "a number is listed once; its first row stays";
    EXPECT_TRUE(AddToStopList(db, {"79031112233", when, StopListSource::Reply, -12345, ""}));
    EXPECT_EQ(CountStopList(db), 2);

    const std::vector<StopListEntry> all = ReadStopList(db);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], (StopListEntry{"79031112233", when, StopListSource::Reply, -12345, ""}));
    EXPECT_EQ(all[1],
              (StopListEntry{"79161234567", when, StopListSource::Manual, std::nullopt, "Просил не писать"}));

    EXPECT_EQ(ReadStopList(db, "ПРОСИЛ").size(), 1u) << "the note is searched without letter case";
    EXPECT_EQ(ReadStopList(db, " 7903 ").size(), 1u);
    EXPECT_TRUE(ReadStopList(db, "nothing").empty());

    EXPECT_TRUE(IsOnStopList(db, "79161234567"));
    EXPECT_TRUE(RemoveFromStopList(db, "79161234567"));
    EXPECT_FALSE(RemoveFromStopList(db, "79161234567"));
    EXPECT_FALSE(IsOnStopList(db, "79161234567"));
}

TEST(StopListStore, ApplyReplyAddsWithTheMessageKeyAndRemoves) {
    Database db = FreshStore();
    const ReplyKeywords keywords{{"СТОП"}, {"СТАРТ"}};
    const TDateTime when = MakeDateTime(2027, 1, 4, 11, 0, 0);
    EXPECT_EQ(ApplyReply(db, "79161234567", "Стоп", 777, keywords, when), ReplyOutcome::Added);
    EXPECT_EQ(ApplyReply(db, "79161234567", "стоп", 778, keywords, when), ReplyOutcome::Nothing);
    const auto entries = ReadStopList(db);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].source, StopListSource::Reply);
    EXPECT_EQ(entries[0].receivedHash, 777);
    EXPECT_EQ(entries[0].added, when);
    EXPECT_EQ(ApplyReply(db, "MTS", "СТОП", 1, keywords, when), ReplyOutcome::Nothing) << "not a number";
    EXPECT_EQ(ApplyReply(db, "79161234567", "Стоп, спасибо", 2, keywords, when), ReplyOutcome::Nothing);
    EXPECT_EQ(CountStopList(db), 1);
    EXPECT_EQ(ApplyReply(db, "79161234567", "старт", 3, keywords, when), ReplyOutcome::Removed);
    EXPECT_EQ(ApplyReply(db, "79161234567", "старт", 4, keywords, when), ReplyOutcome::Nothing);
    EXPECT_EQ(CountStopList(db), 0);
}

TEST(StopListStore, UpgradeOfAnOlderDatabaseKeepsEveryRow) {
    test::TempDir dir;
    const fs::path file = dir / "old.sqlite3";
    {
        Database db(file);
        CreateMissingTables(db);
        db.Execute("DROP TABLE StopList");
        db.Execute("INSERT INTO List (Name, TextSMS, Active) VALUES ('Клиенты', 'Привет', 0)");
        db.Execute("INSERT INTO NumberList (ListID, Number) VALUES (1, '79161234567')");
        db.Execute("INSERT INTO NumberLog (Number, MR, SendResultOK) VALUES ('79161234567', 5, 1)");
    }
    Database db(file);
    CreateMissingTables(db);
    EXPECT_EQ(CountStopList(db), 0);
    for (const char* table : {"List", "NumberList", "NumberLog"}) {
        Statement count = db.Prepare(std::string("select count(*) from ") + table);
        ASSERT_TRUE(count.Step());
        EXPECT_EQ(count.IntAt(0), 1) << table;
    }
    // A second start finds the table and changes nothing.
    EXPECT_TRUE(AddToStopList(db, {"79161234567", 0, StopListSource::Manual, std::nullopt, ""}));
    CreateStopListTable(db);
    EXPECT_EQ(CountStopList(db), 1);
}

TEST(StopListFile, ImportTakesNumbersAndNotesAndReportsTheRest) {
    test::TempDir dir;
    const fs::path file = dir / "stop.csv";
    std::ofstream(file, std::ios::binary) << Utf8ToWindows1251("Номер;Примечание\r\n"
                                                               "8 (916) 123-45-67;жалоба\r\n"
                                                               "+79031112233\r\n"
                                                               "не номер;x\r\n"
                                                               "79161234567;снова\r\n");
    Database db = FreshStore();
    AddToStopList(db, {"79031112233", 0, StopListSource::Manual, std::nullopt, "был"});
    const StopListImportResult result = ImportStopList(db, file, MakeDateTime(2027, 1, 4, 12, 0, 0));
    EXPECT_EQ(result.added, 1);
    EXPECT_EQ(result.alreadyListed, 2);
    EXPECT_EQ(result.rejected, (std::vector<std::string>{"не номер"}));
    const auto entries = ReadStopList(db);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].number, "79161234567");
    EXPECT_EQ(entries[1].note, "жалоба");
    EXPECT_EQ(entries[1].source, StopListSource::Import);
    EXPECT_EQ(entries[0].note, "был");

    // The export reads back as the same numbers and notes.
    const fs::path out = dir / "out.txt";
    ASSERT_TRUE(ExportStopList(db, out));
    std::ifstream in(out, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(Windows1251ToUtf8(bytes), "79031112233;был;\r\n79161234567;жалоба;");
    Database other = FreshStore();
    EXPECT_EQ(ImportStopList(other, out, 0).added, 2);
    EXPECT_EQ(ReadStopList(other)[1].note, "жалоба");
}

TEST(StopListFile, RefusedFileChangesNothing) {
    test::TempDir dir;
    const fs::path file = dir / "empty.csv";
    std::ofstream(file) << "\r\n";
    Database db = FreshStore();
    EXPECT_THROW(ImportStopList(db, file, 0), ListFileError);
    EXPECT_THROW(ImportStopList(db, dir / "missing.csv", 0), std::system_error);
    EXPECT_FALSE(ExportStopList(db, dir / "out.txt")) << "an empty list writes no file";
    EXPECT_FALSE(fs::exists(dir / "out.txt"));
}

} // namespace
} // namespace vexlor
