#pragma once

#include "base/DateTime.h"
#include "base/Settings.h"
#include "lists/NumberRule.h"
#include "store/Database.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexlor {

// The stop list («Стоп-лист»): numbers a mailing never sends to. Kept in the table StopList (see
// store/StopListTable.h), one row per number.

// How a number came onto the list; the values are those the table keeps.
enum class StopListSource : std::int8_t { Manual = 0, Import = 1, Reply = 2 };

// "Вручную", "Импорт", "Ответ".
std::string StopListSourceText(StopListSource source);

struct StopListEntry {
    std::string number; // as NormalisedStopListNumber gives it
    TDateTime added = 0;
    StopListSource source = StopListSource::Manual;
    std::optional<std::int64_t> receivedHash; // the reply's ReceivedSMS key
    std::string note;
    bool operator==(const StopListEntry&) const = default;
};

// The form a number is kept and looked up in: the list number's normal form (NormalisedListNumber) without
// its "+", so that "+7 (916) 123-45-67", "89161234567" and the modem's "79161234567" are one number. An
// 11-digit number that starts with 8 always counts as its 7 form, whatever the lists' option: a refusal
// must hold however the number was written. Nothing for a text that is not a phone number (a sender's
// name such as "MTS", an empty cell).
std::optional<std::string> NormalisedStopListNumber(std::string_view text);

// Puts the number on the list; false when it was there already (its row is left as it was). The number
// must be in its normal form.
bool AddToStopList(Database& db, const StopListEntry& entry);
// Takes the number (normal form) off the list; false when it was not on it.
bool RemoveFromStopList(Database& db, const std::string& number);
bool IsOnStopList(Database& db, const std::string& number);
// The whole list in number order; with a filter, the rows whose number or note holds it (letter case
// ignored).
std::vector<StopListEntry> ReadStopList(Database& db, std::string_view filter = {});
int CountStopList(Database& db);

// Opt-out and opt-in by reply: a received message whose whole text, trimmed and without regard to letter
// case (Latin and Cyrillic), is one of the keywords.
struct ReplyKeywords {
    std::vector<std::string> optOut; // put the sender on the list
    std::vector<std::string> optIn;  // take the sender off
};

// Keywords from the setting's text: separated by commas or semicolons, blanks around each dropped.
std::vector<std::string> SplitKeywords(std::string_view text);

// What the reception and the mailing go by when a reply arrives; off unless the setting is on.
struct StopListReplySettings {
    bool enabled = false;
    ReplyKeywords keywords;
};
StopListReplySettings StopListReplySettingsFrom(const AppSettings& settings);

// The reply settings shared between the interface thread that changes them and the workers that read
// them at each arrival.
class SharedReplySettings {
public:
    void Set(StopListReplySettings settings);
    StopListReplySettings Get() const;

private:
    mutable std::mutex m_lock;
    StopListReplySettings m_settings;
};

enum class ReplyAction { None, OptOut, OptIn };
ReplyAction ClassifyReply(std::string_view text, const ReplyKeywords& keywords);

// What a stored reply did to the list.
enum class ReplyOutcome { Nothing, Added, Removed };

// Applies a whole received message: an opt-out keyword adds the sender (source Reply, with the message's
// key), an opt-in keyword removes it; anything else, or a sender that is not a number, changes nothing.
ReplyOutcome ApplyReply(Database& db, const std::string& sender, const std::string& text,
                        std::int64_t receivedHash, const ReplyKeywords& keywords, TDateTime now);

// Import: a list file (the formats the number lists read); field 1 is the number, field 2 an optional
// note. Numbers already on the list are kept as they are.
struct StopListImportResult {
    int added = 0;
    int alreadyListed = 0;
    std::vector<std::string> rejected; // fields 1 that are not numbers, as written
};
// Raises ListFileError (a refused file) or std::system_error (a file that cannot be read); the list is
// changed in one transaction, so an error leaves it as it was.
StopListImportResult ImportStopList(Database& db, const std::filesystem::path& file, TDateTime now);
// Export in the list-file form: "number;note;" lines in Windows-1251, the file replaced whole. False (no
// file written) when the list is empty.
bool ExportStopList(Database& db, const std::filesystem::path& file);

} // namespace vexlor
