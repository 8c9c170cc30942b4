/*
 * Checks reading and writing of the program's settings through real INI files in a temporary
 * folder. Most tests put values into a file with QSettings, read them back as an AppSettings and
 * compare fields, or write a whole AppSettings and look at both the raw entries and the result of
 * reading. The two last tests use the calls without a store, which find the user's file
 * themselves, and so first point Qt's user folder at the temporary one. Writer and reader must
 * agree on entry names and number forms, since files from earlier versions stay in use.
 */
#include "settings/SettingsStore.h"

#include "support/TempDir.h"

#include <QSettings>
#include <QString>
#include <QVariant>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <ostream>
#include <utility>
#include <vector>

namespace vexlor {
namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    // The one path shared by the helpers and the tests. It is also where the earlier settings file
    // lies once Qt's user folder is set to this directory.
    QString File() const { return QString::fromStdString((dir / "SMS Vexlor.ini").string()); }
    // The QSettings object writes its changes when destroyed, so the value is in the file when
    // this returns. Calls add up: entries stored before under other names stay.
    void Store(const char* name, const QVariant& value) {
        QSettings store(File(), QSettings::IniFormat);
        store.setValue(QString::fromLatin1(name), value);
    }
    // Opens the file with an object of its own, so a test must have closed its writing store
    // first.
    AppSettings Read() {
        QSettings store(File(), QSettings::IniFormat);
        return ReadSettings(store);
    }
    test::TempDir dir;
};

// No file exists at this point, so each value comes from the reader's defaults.
TEST_F(SettingsStoreTest, FirstRunGivesTheDefaults) {
    const AppSettings settings = Read();
    EXPECT_EQ(settings.COMPort, "");
    EXPECT_EQ(settings.SMSDelay, 1);
    EXPECT_TRUE(settings.ReportRequire);
    EXPECT_EQ(settings.ReportWaitForMins, 5);
    const NotifyParams& n = settings.Notify;
    EXPECT_TRUE(n.FlashOnToolBar);
    EXPECT_TRUE(n.SoundNotify);
    EXPECT_TRUE(n.UsePopup);
    EXPECT_EQ(n.PopupWaitTimer, 10);
    EXPECT_EQ(n.PopupWidth, 200);
    EXPECT_EQ(n.PopupHeight, 200);
    EXPECT_EQ(n.PopupOffset, 0);
    EXPECT_EQ(n.PopupDirect, PopupAppearance::SlideVertically);
    EXPECT_EQ(n.PopupPos, PopupCorner::BottomRight);
    EXPECT_TRUE(settings.TrunkEightIsRussian);
    EXPECT_EQ(settings.JournalCsvEncoding, CsvEncoding::Utf8);
    // The mailing sends at any hour and as much as it can until these are set.
    EXPECT_FALSE(settings.QuietHours);
    // Hours of the day are held as minutes since midnight: 1260 for 21:00 and 540 for 9:00.
    EXPECT_EQ(settings.QuietHoursFrom, 21 * 60);
    EXPECT_EQ(settings.QuietHoursTo, 9 * 60);
    EXPECT_EQ(settings.DailySmsLimit, 0);
}

// One entry put into an otherwise empty file and the number the reader must make of it.
struct StoredValue {
    const char* name;
    // A variant, so that text can be stored where a number is expected.
    QVariant stored;
    // Picks the field to check. Enums, flags and counts all come out as one integer type, which
    // lets a single test body serve them.
    std::function<std::int64_t(const AppSettings&)> field;
    std::int64_t expected;
};

// Names the case in test listings.
void PrintTo(const StoredValue& c, std::ostream* os) {
    *os << c.name;
}

class StoredValueTest : public SettingsStoreTest, public ::testing::WithParamInterface<StoredValue> {};

TEST_P(StoredValueTest, AcceptanceRulesAndClamps) {
    Store(GetParam().name, GetParam().stored);
    EXPECT_EQ(GetParam().field(Read()), GetParam().expected);
}

// The readers for the tables below. An enum gives its number and a flag 0 or 1.
const auto kDelay = [](const AppSettings& s) -> std::int64_t { return s.SMSDelay; };
const auto kWait = [](const AppSettings& s) -> std::int64_t { return s.ReportWaitForMins; };
const auto kDirect = [](const AppSettings& s) -> std::int64_t {
    return static_cast<int>(s.Notify.PopupDirect);
};
const auto kPos = [](const AppSettings& s) -> std::int64_t { return static_cast<int>(s.Notify.PopupPos); };
const auto kReport = [](const AppSettings& s) -> std::int64_t { return s.ReportRequire; };
const auto kSound = [](const AppSettings& s) -> std::int64_t { return s.Notify.SoundNotify; };
const auto kTimer = [](const AppSettings& s) -> std::int64_t { return s.Notify.PopupWaitTimer; };
const auto kOffset = [](const AppSettings& s) -> std::int64_t { return s.Notify.PopupOffset; };
const auto kTrunkEight = [](const AppSettings& s) -> std::int64_t { return s.TrunkEightIsRussian; };
const auto kCsvEncoding = [](const AppSettings& s) -> std::int64_t {
    return static_cast<int>(s.JournalCsvEncoding);
};

const auto kQuietFrom = [](const AppSettings& s) -> std::int64_t { return s.QuietHoursFrom; };
const auto kQuietTo = [](const AppSettings& s) -> std::int64_t { return s.QuietHoursTo; };
const auto kDailyLimit = [](const AppSettings& s) -> std::int64_t { return s.DailySmsLimit; };

// The last minute of a day is 1439, so 1440 is brought back to it and -5 becomes 0. A time written
// as "9:00" is accepted too and gives 9 * 60 = 540. The daily limit is held between 0 and 100000.
INSTANTIATE_TEST_SUITE_P(Mailing, StoredValueTest,
                         ::testing::Values(StoredValue{"QuietHoursFrom", 1439, kQuietFrom, 1439},
                                           StoredValue{"QuietHoursFrom", 1440, kQuietFrom, 1439},
                                           StoredValue{"QuietHoursTo", -5, kQuietTo, 0},
                                           StoredValue{"QuietHoursTo", "9:00", kQuietTo, 540},
                                           StoredValue{"DailySmsLimit", -1, kDailyLimit, 0},
                                           StoredValue{"DailySmsLimit", 250, kDailyLimit, 250},
                                           StoredValue{"DailySmsLimit", 100001, kDailyLimit, 100000}));

// Three rules are at work. Delays and waits are clamped: 100 becomes 60, and a wait of 0 becomes
// 1. An unknown popup number falls back to the default and not to the nearest one: an appearance
// of 3 gives 1, not 2. For flags a nonzero number counts as true, so 5 and -1 give 1, while text
// that is no number leaves the default, as "many" and "no" show.
INSTANTIATE_TEST_SUITE_P(
    Values, StoredValueTest,
    ::testing::Values(
        StoredValue{"SMSDelay", 100, kDelay, 60}, StoredValue{"SMSDelay", -3, kDelay, 0},
        StoredValue{"SMSDelay", 0, kDelay, 0}, StoredValue{"SMSDelay", 60, kDelay, 60},
        StoredValue{"SMSDelay", 17, kDelay, 17}, StoredValue{"SMSDelay", "many", kDelay, 1},
        StoredValue{"ReportWaitForMins", 61, kWait, 60}, StoredValue{"ReportWaitForMins", 0, kWait, 1},
        StoredValue{"ReportWaitForMins", 1, kWait, 1}, StoredValue{"PopupDirect", -1, kDirect, 1},
        StoredValue{"PopupDirect", 3, kDirect, 1}, StoredValue{"PopupDirect", 0, kDirect, 0},
        StoredValue{"PopupDirect", 2, kDirect, 2}, StoredValue{"PopupPos", 7, kPos, 3},
        StoredValue{"PopupPos", 0, kPos, 0}, StoredValue{"PopupPos", 4, kPos, 3},
        StoredValue{"ReportRequire", 0, kReport, 0}, StoredValue{"ReportRequire", 5, kReport, 1},
        StoredValue{"SoundNotify", -1, kSound, 1}, StoredValue{"SoundNotify", 0, kSound, 0},
        StoredValue{"PopupWaitTimer", 5000, kTimer, 5000}, // no range on reading
        StoredValue{"PopupOffset", -40, kOffset, -40}, StoredValue{"TrunkEightIsRussian", 0, kTrunkEight, 0},
        StoredValue{"TrunkEightIsRussian", 1, kTrunkEight, 1},
        StoredValue{"TrunkEightIsRussian", "no", kTrunkEight, 1},
        StoredValue{"JournalCsvEncoding", 1, kCsvEncoding, 1},
        StoredValue{"JournalCsvEncoding", 0, kCsvEncoding, 0},
        // An encoding this version does not know falls back to UTF-8.
        StoredValue{"JournalCsvEncoding", 2, kCsvEncoding, 0},
        StoredValue{"JournalCsvEncoding", -1, kCsvEncoding, 0},
        StoredValue{"JournalCsvEncoding", "cp1251", kCsvEncoding, 0}));

// Most values differ from their defaults, so an entry that is not written or not read shows up in
// the comparison after reading.
TEST_F(SettingsStoreTest, WritesAllTwentyFiveValuesAndTheServerAndReadsThemBack) {
    AppSettings settings;
    settings.COMPort = "ttyUSB0";
    settings.SMSDelay = 7;
    settings.ReportRequire = false;
    settings.ReportWaitForMins = 30;
    // Filled by position, in the order the members are declared: a member inserted among them
    // would shift the values after it. The members set by name below follow in separate lines.
    settings.Notify = NotifyParams{
        false, false, true, 25, 320, 140, 15, PopupAppearance::SlideHorizontally, PopupCorner::TopLeft, {}};
    settings.Notify.StopListByReplies = true;
    settings.Notify.StopListOptOutWords = "Хватит; ENOUGH";
    // An empty list of words must come back empty.
    settings.Notify.StopListOptInWords = "";
    settings.TrunkEightIsRussian = false;
    settings.JournalCsvEncoding = CsvEncoding::Windows1251;
    // The quotes, spaces, semicolon and dollar sign in these texts have to survive the escaping of
    // the INI format.
    settings.Notify.RunOnReceive = "'/opt/crm hook/sms' --from \"a b\"";
    settings.RunOnReport = "logger -t sms";
    settings.RunOnMailEnd = "sh -c 'echo $SMS_SENT'";
    settings.QuietHours = true;
    settings.QuietHoursFrom = 22 * 60 + 30;
    settings.QuietHoursTo = 8 * 60;
    settings.DailySmsLimit = 300;
    settings.Database = "postgresql://sms@db.office:5432/vexlor";
    {
        // The block closes the store before the file is read again below.
        QSettings store(File(), QSettings::IniFormat);
        ASSERT_TRUE(WriteSettings(store, settings));
        // The 25 regular entries and Database. A new setting changes this count and the ones in
        // the tests below.
        EXPECT_EQ(store.allKeys().size(), 26);
        // Flags are written as 1 and 0, not as the words true and false that QSettings would write
        // for a bool.
        EXPECT_EQ(store.value("QuietHours").toString(), "1");
        // 22 * 60 + 30 = 1350 minutes.
        EXPECT_EQ(store.value("QuietHoursFrom").toString(), "1350");
        EXPECT_EQ(store.value("Database").toString(), "postgresql://sms@db.office:5432/vexlor");
        EXPECT_EQ(store.value("StopListByReplies").toString(), "1");
        EXPECT_EQ(store.value("JournalCsvEncoding").toString(), "1");
        EXPECT_EQ(store.value("ReportRequire").toString(), "0");
        EXPECT_EQ(store.value("TrunkEightIsRussian").toString(), "0");
        EXPECT_EQ(store.value("UsePopup").toString(), "1");
    }
    // Compares the whole structure, so fields without a check of their own above are covered as
    // well.
    EXPECT_EQ(Read(), settings);

    // The embedded database chosen again: the file has no such entry, as before servers.
    settings.Database.clear();
    {
        QSettings store(File(), QSettings::IniFormat);
        ASSERT_TRUE(WriteSettings(store, settings));
        // The entry is removed, not left empty: the file already held one from the first write.
        EXPECT_FALSE(store.contains("Database"));
        EXPECT_EQ(store.allKeys().size(), 25);
    }
    EXPECT_EQ(Read(), settings);
}

// Further modems: one entry per port, in the order chosen; a one-modem file has no such entry at all.
TEST_F(SettingsStoreTest, FurtherModemsAreWrittenOnlyWhileThereAreSome) {
    AppSettings settings;
    settings.COMPort = "ttyUSB0";
    // Deliberately not in sorted order, and one is a full path: both the order and the spelling
    // must be kept.
    settings.MoreCOMPorts = {"ttyUSB2", "/dev/pts/7", "ttyUSB1"};
    settings.SameModemPerNumber = true;
    {
        QSettings store(File(), QSettings::IniFormat);
        ASSERT_TRUE(WriteSettings(store, settings));
        // The 25 regular entries, the list of ports as a single entry, and SameModemPerNumber.
        // Database is empty here and so is not written.
        EXPECT_EQ(store.allKeys().size(), 27);
        EXPECT_EQ(store.value("SameModemPerNumber").toString(), "1");
    }
    EXPECT_EQ(Read(), settings);

    settings.MoreCOMPorts.clear();
    settings.SameModemPerNumber = false;
    {
        QSettings store(File(), QSettings::IniFormat);
        ASSERT_TRUE(WriteSettings(store, settings));
        // Both entries were in the file a moment ago, so the writer has to remove them when they
        // go back to their defaults.
        EXPECT_FALSE(store.contains("MoreCOMPorts"));
        EXPECT_FALSE(store.contains("SameModemPerNumber"));
        EXPECT_EQ(store.allKeys().size(), 25);
    }
    EXPECT_EQ(Read(), settings);
}

TEST_F(SettingsStoreTest, FurtherPortsAreClampedOnReading) {
    struct Case {
        const char* what;
        QVariant stored;
        std::vector<std::string> expected;
    };
    QStringList pool;
    std::vector<std::string> firstFifteen;
    // Twenty names are offered and fifteen expected. With COMPort that makes sixteen ports at
    // most.
    for (int i = 1; i <= 20; ++i) {
        pool.append(QString("ttyUSB%1").arg(i));
        if (i <= 15)
            firstFifteen.push_back("ttyUSB" + std::to_string(i));
    }
    // In the second case the list ttyUSB1, empty, ttyUSB0, ttyUSB2, ttyUSB1 loses the empty name,
    // COMPort's ttyUSB0 and the second ttyUSB1. What remains keeps its order.
    const Case cases[] = {
        {"one port, written as a plain string", QString("ttyUSB1"), {"ttyUSB1"}},
        {"empty names, repeats and COMPort's own dropped",
         QStringList{"ttyUSB1", "", "ttyUSB0", "ttyUSB2", "ttyUSB1"},
         {"ttyUSB1", "ttyUSB2"}},
        {"a pool of twenty: the first fifteen", pool, firstFifteen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // COMPort must be in the file too, since the reader drops it from the further ports. Each
        // round overwrites the list of the one before.
        Store("COMPort", "ttyUSB0");
        Store("MoreCOMPorts", c.stored);
        EXPECT_EQ(Read().MoreCOMPorts, c.expected);
    }
}

// Files written by every earlier version hold these numbers: each corner and appearance is written as its
// own number and read back as itself.
TEST_F(SettingsStoreTest, PopupCornerAndAppearanceKeepTheirStoredNumbers) {
    // The numbers are written out and not cast from the enums, so reordering an enum fails here
    // instead of changing the meaning of existing files.
    const std::pair<PopupCorner, int> corners[] = {{PopupCorner::TopLeft, 0},
                                                   {PopupCorner::TopRight, 1},
                                                   {PopupCorner::BottomLeft, 2},
                                                   {PopupCorner::BottomRight, 3}};
    const std::pair<PopupAppearance, int> appearances[] = {{PopupAppearance::Instant, 0},
                                                           {PopupAppearance::SlideVertically, 1},
                                                           {PopupAppearance::SlideHorizontally, 2}};
    for (std::size_t i = 0; i < std::size(corners); ++i) {
        // Each corner once, each appearance at least once.
        const auto [corner, storedCorner] = corners[i];
        // Four corners share three appearances: index 3 wraps round to 0 and uses Instant a second
        // time.
        const auto [appearance, storedAppearance] = appearances[i % std::size(appearances)];
        AppSettings settings;
        settings.Notify.PopupPos = corner;
        settings.Notify.PopupDirect = appearance;
        {
            QSettings store(File(), QSettings::IniFormat);
            ASSERT_TRUE(WriteSettings(store, settings));
            // Checks the raw entry. Reading back alone would also pass if writer and reader had
            // both changed to other numbers.
            EXPECT_EQ(store.value("PopupPos").toString(), QString::number(storedCorner));
            EXPECT_EQ(store.value("PopupDirect").toString(), QString::number(storedAppearance));
        }
        EXPECT_EQ(Read().Notify.PopupPos, corner);
        EXPECT_EQ(Read().Notify.PopupDirect, appearance);
    }
}

TEST_F(SettingsStoreTest, AStoreThatCannotBeWrittenReportsFailure) {
    // A folder where the INI file should be.
    std::filesystem::create_directory(dir / "SMS Vexlor.ini");
    // Creating the object does not fail on such a path. The error must come out as the result of
    // WriteSettings.
    QSettings store(File(), QSettings::IniFormat);
    EXPECT_FALSE(WriteSettings(store, AppSettings{}));
}

TEST_F(SettingsStoreTest, UserScopeFileIsInTheProgramsFolderBesideTheWindowMemory) {
    // Qt reads the configuration folder once a process: the folder of this test is given directly.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString(dir.Path().string()));
    AppSettings settings;
    settings.COMPort = "ttyS1";
    // The call without a store chooses the file itself, and it also has to create the program's
    // folder, which does not exist yet.
    ASSERT_TRUE(WriteSettings(settings));
    EXPECT_TRUE(std::filesystem::exists(dir / "SMS Vexlor" / "SMS Vexlor.ini"));
    // Nothing may be written to the earlier place, directly in the configuration folder.
    EXPECT_FALSE(std::filesystem::exists(dir / "SMS Vexlor.ini"));
    EXPECT_EQ(SettingsFileName(), (dir / "SMS Vexlor" / "SMS Vexlor.ini").string());
    EXPECT_EQ(ReadSettings().COMPort, "ttyS1");
}

// A user of an earlier version keeps the settings: the old file is read until the new one is written,
// and from then on the new one counts.
TEST_F(SettingsStoreTest, TheEarlierFileIsReadUntilTheNewOneExists) {
    // Qt reads the configuration folder once a process: the folder of this test is given directly.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString(dir.Path().string()));
    // These go to the earlier place, directly in the configuration folder. The program's own
    // folder does not exist yet.
    Store("COMPort", "ttyUSB3");
    Store("SMSDelay", 7);
    EXPECT_EQ(ReadSettings().COMPort, "ttyUSB3");
    EXPECT_EQ(ReadSettings().SMSDelay, 7);

    // Starts from what was read, so the delay of 7 is carried into the new file together with the
    // changed port. Starting from a default AppSettings would lose it.
    AppSettings changed = ReadSettings();
    changed.COMPort = "ttyACM0";
    ASSERT_TRUE(WriteSettings(changed));
    // If the earlier file still counted, ttyUSB3 would come back here.
    EXPECT_EQ(ReadSettings().COMPort, "ttyACM0");
    EXPECT_EQ(ReadSettings().SMSDelay, 7);
}

} // namespace
} // namespace vexlor
