/*
 * Reads and changes application settings by name, with each value passing as text in both
 * directions. One table of entries drives it: a name is looked up there, and its entry gives
 * either a reference to a string field or a pair of number functions with a range. Writing checks
 * the text fully before it touches the settings, so a refused value leaves them as they were.
 * Failures in the name or the value reach the caller as SettingValueError with a message in
 * Russian.
 */
#include "settings/SettingsByName.h"

#include "base/EventCommand.h"
#include "base/TextTrim.h"

#include <charconv>
#include <cstdint>
#include <functional>
#include <limits>

namespace vexlor {
namespace {

// Both ends belong to the range: 1 to 600 takes 1 and 600 and refuses 0 and 601.
struct Range {
    std::int64_t low;
    std::int64_t high;
};

constexpr Range kAnyInt{std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};
constexpr Range kNonNegative{0, std::numeric_limits<std::int32_t>::max()};

// A setting: how it reads as a number from the settings and how a checked number goes back.
struct Entry {
    std::string name;
    bool boolean = false;
    // When this is set, get and set stay empty, so callers must test it before calling either.
    std::string& (*text)(AppSettings&) = nullptr; // the text settings: the port and the event commands
    Range range = kAnyInt;
    std::function<std::int64_t(const AppSettings&)> get;
    std::function<void(AppSettings&, std::int64_t)> set;
};

// The cast to 32 bits loses nothing because SetSettingText checks RANGE first; a RANGE given here
// must itself fit 32 bits.
#define VEXLOR_INT_ENTRY(NAME, FIELD, RANGE)                                                                 \
    Entry {                                                                                                  \
        NAME, false, {}, RANGE, [](const AppSettings& s) -> std::int64_t { return s.FIELD; },                \
            [](AppSettings& s, std::int64_t v) { s.FIELD = static_cast<std::int32_t>(v); }                   \
    }
#define VEXLOR_BOOL_ENTRY(NAME, FIELD)                                                                       \
    Entry {                                                                                                  \
        NAME, true, {}, Range{0, 1}, [](const AppSettings& s) -> std::int64_t { return s.FIELD ? 1 : 0; },   \
            [](AppSettings& s, std::int64_t v) { s.FIELD = v != 0; }                                         \
    }
// LAST gives both the upper bound and the type to cast to, so the enumeration must run from 0 to
// LAST without gaps, and a new last enumerator has to be named in its row.
#define VEXLOR_ENUM_ENTRY(NAME, FIELD, LAST)                                                                 \
    Entry {                                                                                                  \
        NAME, false, {}, Range{0, static_cast<std::int64_t>(LAST)},                                          \
            [](const AppSettings& s) -> std::int64_t { return static_cast<std::int64_t>(s.FIELD); },         \
            [](AppSettings& s, std::int64_t v) { s.FIELD = static_cast<decltype(LAST)>(v); }                 \
    }

const std::vector<Entry>& Entries() {
    // Built at the first call and kept until the program ends, so the references Find returns stay
    // valid. The order of the rows is the order SettingNames reports.
    static const std::vector<Entry> entries = {
        Entry{"COMPort", false, [](AppSettings& s) -> std::string& { return s.COMPort; }, kAnyInt, nullptr,
              nullptr},
        VEXLOR_INT_ENTRY("SMSDelay", SMSDelay, (Range{kMinSMSDelay, kMaxSMSDelay})),
        VEXLOR_BOOL_ENTRY("ReportRequire", ReportRequire),
        VEXLOR_INT_ENTRY("ReportWaitForMins", ReportWaitForMins,
                         (Range{kMinReportWaitForMins, kMaxReportWaitForMins})),
        VEXLOR_BOOL_ENTRY("FlashOnToolBar", Notify.FlashOnToolBar),
        VEXLOR_BOOL_ENTRY("SoundNotify", Notify.SoundNotify),
        VEXLOR_BOOL_ENTRY("UsePopup", Notify.UsePopup),
        VEXLOR_INT_ENTRY("PopupWaitTimer", Notify.PopupWaitTimer, (Range{1, 600})),
        VEXLOR_INT_ENTRY("PopupWidth", Notify.PopupWidth, kNonNegative),
        VEXLOR_INT_ENTRY("PopupHeight", Notify.PopupHeight, kNonNegative),
        VEXLOR_INT_ENTRY("PopupOffset", Notify.PopupOffset, kAnyInt),
        VEXLOR_ENUM_ENTRY("PopupDirect", Notify.PopupDirect, PopupAppearance::SlideHorizontally),
        VEXLOR_ENUM_ENTRY("PopupPos", Notify.PopupPos, PopupCorner::BottomRight),
        VEXLOR_BOOL_ENTRY("TrunkEightIsRussian", TrunkEightIsRussian),
        VEXLOR_ENUM_ENTRY("JournalCsvEncoding", JournalCsvEncoding, CsvEncoding::Windows1251),
        Entry{"RunOnReceive", false, [](AppSettings& s) -> std::string& { return s.Notify.RunOnReceive; },
              kAnyInt, nullptr, nullptr},
        Entry{"RunOnReport", false, [](AppSettings& s) -> std::string& { return s.RunOnReport; }, kAnyInt,
              nullptr, nullptr},
        Entry{"RunOnMailEnd", false, [](AppSettings& s) -> std::string& { return s.RunOnMailEnd; }, kAnyInt,
              nullptr, nullptr},
    };
    return entries;
}

#undef VEXLOR_INT_ENTRY
#undef VEXLOR_BOOL_ENTRY
#undef VEXLOR_ENUM_ENTRY

const Entry& Find(const std::string& name) {
    // Names compare exactly, so "comport" does not find "COMPort".
    for (const Entry& entry : Entries())
        if (entry.name == name)
            return entry;
    throw SettingValueError("Неизвестная настройка \"" + name + "\".");
}

} // namespace

const std::vector<std::string>& SettingNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const Entry& entry : Entries())
            list.push_back(entry.name);
        return list;
    }();
    return names;
}

std::string SettingText(const AppSettings& settings, const std::string& name) {
    const Entry& entry = Find(name);
    // The accessor wants a mutable object because SetSettingText writes through it; here the
    // string is just copied out, so casting const away changes nothing.
    if (entry.text != nullptr)
        return entry.text(const_cast<AppSettings&>(settings));
    return std::to_string(entry.get(settings));
}

void SetSettingText(AppSettings& settings, const std::string& name, const std::string& value) {
    const Entry& entry = Find(name);
    if (entry.text != nullptr) {
        if (value.find_first_of("\r\n") != std::string::npos)
            throw SettingValueError("Значение настройки " + name + " не может содержать перевод строки.");
        // An event command must split into arguments; an empty one runs nothing.
        if (entry.name != "COMPort" && !TrimBlanks(value).empty()) {
            try {
                // Called for the exception it raises on a line it cannot split; the arguments are
                // dropped and the text is stored as typed.
                SplitCommandLine(value);
            } catch (const EventCommandLineError& error) {
                throw SettingValueError("Неверное значение настройки " + name + ": " + error.what());
            }
        }
        entry.text(settings) = value;
        return;
    }
    std::int64_t number = 0;
    // The words count for booleans alone and in lower case; "True" goes on to the number parser
    // and is refused there.
    if (entry.boolean && (value == "true" || value == "false")) {
        number = value == "true" ? 1 : 0;
    } else {
        // from_chars takes no leading blank or plus sign and reports a value too large for 64
        // bits. For "15x" it stops at the x, so comparing end with the end of the text is what
        // refuses such a value.
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        if (error != std::errc() || end != value.data() + value.size() || value.empty())
            throw SettingValueError("Неверное значение настройки " + name + ": \"" + value + "\" (нужно " +
                                    (entry.boolean ? "0, 1, true или false" : "целое число") + ").");
    }
    // Checked while still 64 bits wide, so 3000000000 is refused here instead of being cut to 32
    // bits in the setter.
    if (number < entry.range.low || number > entry.range.high)
        throw SettingValueError("Значение настройки " + name + " должно быть от " +
                                std::to_string(entry.range.low) + " до " + std::to_string(entry.range.high) +
                                ": \"" + value + "\".");
    entry.set(settings, number);
}

} // namespace vexlor
