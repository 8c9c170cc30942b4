#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexlor {

// The corner of the work area the arrival popup stands in. The numbers are those the settings file holds
// ("PopupPos") and the order of the settings dialog's list.
enum class PopupCorner : std::uint8_t { TopLeft = 0, TopRight = 1, BottomLeft = 2, BottomRight = 3 };

// How the arrival popup comes in. The numbers are those the settings file holds ("PopupDirect") and the
// order of the settings dialog's list.
enum class PopupAppearance : std::uint8_t { Instant = 0, SlideVertically = 1, SlideHorizontally = 2 };

// The encoding of the journals' CSV exports. The numbers are those the settings file holds
// ("JournalCsvEncoding"). UTF-8 (with a byte-order mark) loses nothing and is what LibreOffice and current
// Excel read right; Windows-1251 is kept for programs that read nothing else.
enum class CsvEncoding : std::uint8_t { Utf8 = 0, Windows1251 = 1 };

// Arrival notification settings, in the order the settings dialog shows them.
struct NotifyParams {
    bool FlashOnToolBar = true;       // "Мерцание на панели задач"
    bool SoundNotify = true;          // "Звуковое уведомление"
    bool UsePopup = true;             // "Всплывающее окно"
    std::int32_t PopupWaitTimer = 10; // seconds until the popup closes by itself
    std::int32_t PopupWidth = 200;
    std::int32_t PopupHeight = 200;
    std::int32_t PopupOffset = 0; // horizontal offset in pixels
    PopupAppearance PopupDirect = PopupAppearance::SlideVertically;
    PopupCorner PopupPos = PopupCorner::BottomRight;
    // "Выполнять при получении СМС": the command run on every whole message stored (empty: none), split
    // into arguments as base/EventCommand.h says.
    std::string RunOnReceive;
    // "Стоп-лист по ответам": a received message that is exactly an opt-out keyword puts its sender on
    // the stop list, one that is exactly an opt-in keyword takes it off. Keywords are separated by commas.
    bool StopListByReplies = false;
    std::string StopListOptOutWords = "СТОП, STOP, ОТПИСАТЬСЯ, ОТПИСКА, UNSUBSCRIBE";
    std::string StopListOptInWords = "СТАРТ, START";
    bool operator==(const NotifyParams&) const = default;
};

// The settings the main window holds for the whole run; the defaults are those of a first start.
struct AppSettings {
    std::string COMPort; // empty when no port was chosen
    // The further modems that mail a list together with COMPort's; empty: one modem, as always.
    std::vector<std::string> MoreCOMPorts;
    // "Отправлять номеру всегда с одного модема": with several modems a number goes through the same one.
    bool SameModemPerNumber = false;
    std::int32_t SMSDelay = 1;          // seconds between two messages of a mailing, 0..60
    bool ReportRequire = true;          // ask for delivery reports
    std::int32_t ReportWaitForMins = 5; // minutes to wait for outstanding reports, 1..60
    NotifyParams Notify;
    bool TrunkEightIsRussian = true; // "Номера вида 8XXXXXXXXXX считать российскими"
    CsvEncoding JournalCsvEncoding = CsvEncoding::Utf8; // the last one chosen in the CSV save dialog
    // The commands run on a delivery report and at the end of a mailing (empty: none), as RunOnReceive.
    std::string RunOnReport;
    std::string RunOnMailEnd;
    // When a mailing sends: nothing in the quiet hours (local time, a span over midnight when "from" is
    // the later), at most DailySmsLimit SMS parts a calendar day from one modem (0: no limit).
    bool QuietHours = false;
    std::int32_t QuietHoursFrom = 21 * 60; // minutes after midnight, 0..1439
    std::int32_t QuietHoursTo = 9 * 60;
    std::int32_t DailySmsLimit = 0;
    // "База данных": empty for the embedded database, else a PostgreSQL address, never with a password
    // (SMSVEXLOR_DATABASE overrides it).
    std::string Database;
    bool operator==(const AppSettings&) const = default;
};

inline constexpr std::int32_t kMinSMSDelay = 0;
inline constexpr std::int32_t kMaxSMSDelay = 60;
inline constexpr std::int32_t kMinReportWaitForMins = 1;
inline constexpr std::int32_t kMaxReportWaitForMins = 60;
inline constexpr std::int32_t kMaxMinuteOfDay = 24 * 60 - 1;
inline constexpr std::int32_t kMaxDailySmsLimit = 100000;
// A 16-port modem pool: COMPort and fifteen more.
inline constexpr std::size_t kMaxMoreCOMPorts = 15;

// The clamps applied after reading, to stored values and defaults alike. Of the further ports an empty
// name, a repeated one and COMPort's own are dropped, and only the first kMaxMoreCOMPorts are kept.
void ClampSettings(AppSettings& settings);

} // namespace vexlor
