/*
 * Loads the application settings from an INI file through QSettings and saves them back. Reading
 * starts from the defaults of AppSettings, lets each usable stored value replace one field, and
 * clamps the numbers at the end. Writing puts the fields back under the same keys, removes the
 * optional ones that are not in use, and flushes the file to learn whether it worked. The
 * overloads without a store choose the user's file and hand over to those that take one, so a key
 * added to reading needs its match in writing.
 */
#include "settings/SettingsStore.h"

#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <limits>
#include <optional>

namespace vexlor {
namespace {

constexpr const char* kOrganisation = "SMS Vexlor";

// The settings file of the program's folder in the user's configuration folder.
QSettings UserStore() {
    // QSettings cannot be copied or moved; returning it by value works because the object is built
    // directly in the caller's variable.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QString::fromUtf8(kOrganisation),
                     QString::fromUtf8(kOrganisation));
}

// Where versions before the program's own folder kept the settings: "SMS Vexlor.ini" beside it.
QSettings EarlierUserStore() {
    // Without an application name QSettings uses the organisation's name for the file itself
    // instead of for a folder.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QString::fromUtf8(kOrganisation));
}

// A stored 32-bit number; empty when absent or not a number.
std::optional<std::int64_t> ReadNumber(QSettings& store, const char* name) {
    const QVariant value = store.value(QString::fromLatin1(name));
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    // An INI value comes back as text, so the conversion decides whether it is a number. The range
    // test must come before callers narrow to 32 bits: 3000000000 counts as not stored and the
    // default stays.
    const qlonglong number = value.toLongLong(&ok);
    if (!ok || number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return number;
}

void ReadInt(QSettings& store, const char* name, std::int32_t& field) {
    // An absent or unusable value leaves the field alone, so the caller must have put the default
    // there first.
    if (const auto number = ReadNumber(store, name))
        field = static_cast<std::int32_t>(*number);
}

void ReadBool(QSettings& store, const char* name, bool& field) {
    // The text "true" in the file is not a number and therefore keeps the default; 0 gives false,
    // and 1 or 5 gives true.
    if (const auto number = ReadNumber(store, name))
        field = *number != 0;
}

void ReadText(QSettings& store, const char* name, std::string& field) {
    // A key that is present with an empty value counts as stored, so a text the user has cleared
    // stays empty instead of returning to its default.
    if (const QVariant value = store.value(QString::fromLatin1(name)); value.isValid())
        field = value.toString().toStdString();
}

// The popup's corner and appearance and the CSV encoding are stored as their enumerators' numbers; a number
// outside the enumeration (0..kLast) keeps what the field held (the default).
template <auto kLast> void ReadEnum(QSettings& store, const char* name, decltype(kLast)& field) {
    const auto number = ReadNumber(store, name);
    if (number && *number >= 0 && *number <= static_cast<std::int64_t>(kLast))
        field = static_cast<decltype(kLast)>(*number);
}

} // namespace

AppSettings ReadSettings(QSettings& store) {
    AppSettings settings;
    if (const QVariant port = store.value(QStringLiteral("COMPort")); port.isValid())
        settings.COMPort = port.toString().toStdString();
    if (const QVariant ports = store.value(QStringLiteral("MoreCOMPorts")); ports.isValid())
        for (const QString& port : ports.toStringList())
            settings.MoreCOMPorts.push_back(port.toStdString());
    ReadBool(store, "SameModemPerNumber", settings.SameModemPerNumber);
    if (const QVariant database = store.value(QStringLiteral("Database")); database.isValid())
        settings.Database = database.toString().toStdString();
    ReadInt(store, "SMSDelay", settings.SMSDelay);
    ReadBool(store, "ReportRequire", settings.ReportRequire);
    ReadInt(store, "ReportWaitForMins", settings.ReportWaitForMins);
    NotifyParams& notify = settings.Notify;
    ReadBool(store, "FlashOnToolBar", notify.FlashOnToolBar);
    ReadBool(store, "SoundNotify", notify.SoundNotify);
    ReadBool(store, "UsePopup", notify.UsePopup);
    ReadInt(store, "PopupWaitTimer", notify.PopupWaitTimer);
    ReadInt(store, "PopupWidth", notify.PopupWidth);
    ReadInt(store, "PopupHeight", notify.PopupHeight);
    ReadInt(store, "PopupOffset", notify.PopupOffset);
    ReadEnum<PopupAppearance::SlideHorizontally>(store, "PopupDirect", notify.PopupDirect);
    ReadEnum<PopupCorner::BottomRight>(store, "PopupPos", notify.PopupPos);
    ReadBool(store, "StopListByReplies", notify.StopListByReplies);
    ReadText(store, "StopListOptOutWords", notify.StopListOptOutWords);
    ReadText(store, "StopListOptInWords", notify.StopListOptInWords);
    ReadBool(store, "TrunkEightIsRussian", settings.TrunkEightIsRussian);
    ReadEnum<CsvEncoding::Windows1251>(store, "JournalCsvEncoding", settings.JournalCsvEncoding);
    ReadText(store, "RunOnReceive", notify.RunOnReceive);
    ReadText(store, "RunOnReport", settings.RunOnReport);
    ReadText(store, "RunOnMailEnd", settings.RunOnMailEnd);
    ReadBool(store, "QuietHours", settings.QuietHours);
    ReadInt(store, "QuietHoursFrom", settings.QuietHoursFrom);
    ReadInt(store, "QuietHoursTo", settings.QuietHoursTo);
    ReadInt(store, "DailySmsLimit", settings.DailySmsLimit);
    // Must follow the reads, since ReadInt lets through whatever fits 32 bits; a stored pause of
    // 500 becomes 60 here.
    ClampSettings(settings);
    return settings;
}

AppSettings ReadSettings() {
    QSettings store = UserStore();
    // Opening a QSettings creates no file, so this tells whether settings were saved here before.
    // The test is for the file alone, whatever it contains.
    if (!QFileInfo::exists(store.fileName())) {
        QSettings earlier = EarlierUserStore();
        return ReadSettings(earlier);
    }
    return ReadSettings(store);
}

std::string SettingsFileName() {
    // The path is worked out from the names, so it is given even while the file does not exist
    // yet.
    return UserStore().fileName().toStdString();
}

bool WriteSettings(QSettings& store, const AppSettings& settings) {
    const NotifyParams& notify = settings.Notify;
    store.setValue(QStringLiteral("COMPort"), QString::fromStdString(settings.COMPort));
    // An empty location means the embedded database, which the store expresses by having no key.
    // Removing matters as much as writing, because a key left from an earlier server would be read
    // again at the next start.
    if (settings.Database.empty())
        store.remove(QStringLiteral("Database"));
    else
        store.setValue(QStringLiteral("Database"), QString::fromStdString(settings.Database));
    if (settings.MoreCOMPorts.empty()) {
        store.remove(QStringLiteral("MoreCOMPorts"));
    } else {
        QStringList ports;
        for (const std::string& port : settings.MoreCOMPorts)
            ports.append(QString::fromStdString(port));
        store.setValue(QStringLiteral("MoreCOMPorts"), ports);
    }
    if (settings.SameModemPerNumber)
        store.setValue(QStringLiteral("SameModemPerNumber"), 1);
    else
        store.remove(QStringLiteral("SameModemPerNumber"));
    store.setValue(QStringLiteral("SMSDelay"), settings.SMSDelay);
    // Booleans go out as numbers because QSettings would write a bool as "true" or "false", which
    // ReadNumber does not accept.
    store.setValue(QStringLiteral("ReportRequire"), settings.ReportRequire ? 1 : 0);
    store.setValue(QStringLiteral("ReportWaitForMins"), settings.ReportWaitForMins);
    store.setValue(QStringLiteral("FlashOnToolBar"), notify.FlashOnToolBar ? 1 : 0);
    store.setValue(QStringLiteral("SoundNotify"), notify.SoundNotify ? 1 : 0);
    store.setValue(QStringLiteral("UsePopup"), notify.UsePopup ? 1 : 0);
    store.setValue(QStringLiteral("PopupWaitTimer"), notify.PopupWaitTimer);
    store.setValue(QStringLiteral("PopupWidth"), notify.PopupWidth);
    store.setValue(QStringLiteral("PopupHeight"), notify.PopupHeight);
    store.setValue(QStringLiteral("PopupOffset"), notify.PopupOffset);
    // The enumerators' numbers are the file format: renumbering them would change the meaning of
    // files already saved.
    store.setValue(QStringLiteral("PopupDirect"), static_cast<int>(notify.PopupDirect));
    store.setValue(QStringLiteral("PopupPos"), static_cast<int>(notify.PopupPos));
    store.setValue(QStringLiteral("StopListByReplies"), notify.StopListByReplies ? 1 : 0);
    store.setValue(QStringLiteral("StopListOptOutWords"), QString::fromStdString(notify.StopListOptOutWords));
    store.setValue(QStringLiteral("StopListOptInWords"), QString::fromStdString(notify.StopListOptInWords));
    store.setValue(QStringLiteral("TrunkEightIsRussian"), settings.TrunkEightIsRussian ? 1 : 0);
    store.setValue(QStringLiteral("JournalCsvEncoding"), static_cast<int>(settings.JournalCsvEncoding));
    store.setValue(QStringLiteral("RunOnReceive"), QString::fromStdString(notify.RunOnReceive));
    store.setValue(QStringLiteral("RunOnReport"), QString::fromStdString(settings.RunOnReport));
    store.setValue(QStringLiteral("RunOnMailEnd"), QString::fromStdString(settings.RunOnMailEnd));
    store.setValue(QStringLiteral("QuietHours"), settings.QuietHours ? 1 : 0);
    store.setValue(QStringLiteral("QuietHoursFrom"), settings.QuietHoursFrom);
    store.setValue(QStringLiteral("QuietHoursTo"), settings.QuietHoursTo);
    store.setValue(QStringLiteral("DailySmsLimit"), settings.DailySmsLimit);
    // setValue and remove work on the copy in memory; sync writes the file, and a failure to write
    // shows in the status after that, so this order is needed.
    store.sync();
    return store.status() == QSettings::NoError;
}

bool WriteSettings(const AppSettings& settings) {
    QSettings store = UserStore();
    return WriteSettings(store, settings);
}

} // namespace vexlor
