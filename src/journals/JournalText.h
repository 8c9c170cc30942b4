#pragma once

#include "base/DateTime.h"
#include "base/TextTrim.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexlor {

// Characters (code points) of a UTF-8 text.
std::size_t CharacterCount(const std::string& text);

// A stored start time "yyyy.mm.dd hh:nn:ss" as the journals show it, "dd.mm.yyyy hh:nn:ss"; a text of
// any other length is shown as stored.
std::string StartTimeForDisplay(const std::string& stored);

// "dd.mm.yyyy hh:nn:ss", or empty when the column is empty.
std::string JournalTimeText(std::optional<TDateTime> value);
// The same, also empty for the value 0 (a delivery time in the CSV export).
std::string JournalTimeTextOrEmpty(std::optional<TDateTime> value);

// A date-time column as the store keeps it ("YYYY-MM-DD HH:MM:SS.zzz") straight into
// "dd.mm.yyyy hh:nn:ss", without a detour through the number; false when the text has another form.
bool StoredTimeToDisplay(const std::string& stored, std::string& shown);

// The values offered by the filter dialogs: names and start times whose trimmed text is not empty,
// IMEIs whose trimmed text is longer than 14 characters; the values themselves stay untrimmed.
std::vector<std::string> KeepNonBlank(const std::vector<std::string>& values);
std::vector<std::string> KeepImeis(const std::vector<std::string>& values);

// A stored part of a concatenated message still waiting for the others.
struct WaitingPart {
    std::int64_t SMSNo = 0;
    std::string TextSMS;
};

// What the journal shows in place of a part that has not arrived: "[часть k из N не получена]".
std::string MissingPartText(std::int64_t part, std::int64_t count);

// The text of a concatenated message of `count` parts from the parts there are, given in order of
// arrival: the parts in order of their numbers, each missing one as MissingPartText. A part that came
// again with another text shows each of its texts, so that nothing received stays hidden.
std::string JoinWaitingParts(std::int64_t count, std::vector<WaitingPart> parts);

} // namespace vexlor
