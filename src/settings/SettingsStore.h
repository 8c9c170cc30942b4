#pragma once

#include "base/Settings.h"

#include <string>

class QSettings;

namespace vexlor {

// The settings store: QSettings in INI format, user scope, organisation and application "SMS Vexlor" (the
// file "SMS Vexlor/SMS Vexlor.ini" in the user's configuration folder, beside the window memory), one value
// per setting under the names the program has always used: "COMPort" (string), "MoreCOMPorts" (a list of
// strings, present only while further modems are chosen), "SameModemPerNumber" (present only while set),
// "SMSDelay", "ReportRequire",
// "ReportWaitForMins", "FlashOnToolBar", "SoundNotify", "UsePopup", "PopupWaitTimer", "PopupWidth",
// "PopupHeight", "PopupOffset", "PopupDirect", "PopupPos", "StopListByReplies", "StopListOptOutWords",
// "StopListOptInWords" (the keywords as text), "TrunkEightIsRussian", "JournalCsvEncoding", "QuietHours",
// "QuietHoursFrom", "QuietHoursTo", "DailySmsLimit" (32-bit integers; booleans as 0 or 1, any non-zero
// number reading as true; the CSV encoding 0 for UTF-8, 1 for Windows-1251; the quiet hours' bounds in
// minutes after midnight), "Database" (a string, present only while a server is chosen).
//
// `Desktop` reads all of them once at start and writes them whenever a window changed one, and once more
// when the main window closes. The command line reads them; only `stoplist auto` writes one.

// Every value present is taken (a value that is not a number where a number belongs keeps its default),
// "PopupDirect", "PopupPos" and "JournalCsvEncoding" only within their ranges, then "SMSDelay" is clamped to
// 0..60, "ReportWaitForMins" to 1..60, "QuietHoursFrom" and "QuietHoursTo" to 0..1439 and
// "DailySmsLimit" to 0..100000. A missing store gives the defaults.
AppSettings ReadSettings(QSettings& store);
// From the user's settings file; while only the file of earlier versions exists ("SMS Vexlor.ini" directly
// in the configuration folder), from that one. Nothing is written here.
AppSettings ReadSettings();
// The user's settings file, for messages.
std::string SettingsFileName();

// "RunOnReceive", "RunOnReport" and "RunOnMailEnd" are the event commands' lines (strings).
//
// Writes all twenty-five values, "MoreCOMPorts" when there are further ports, "SameModemPerNumber" when set
// and "Database" when a server is chosen (each removed otherwise, so that a file of the embedded database and
// one modem stays as it always was); false when the store could not be written (the caller says nothing).
bool WriteSettings(QSettings& store, const AppSettings& settings);
bool WriteSettings(const AppSettings& settings);

} // namespace vexlor
