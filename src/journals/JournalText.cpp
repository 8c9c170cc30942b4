#include "journals/JournalText.h"

#include <algorithm>

namespace vexlor {
namespace {

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The UTF-8 text split into its characters.
std::vector<std::string> Characters(const std::string& text) {
    std::vector<std::string> characters;
    for (const char c : text) {
        if (IsContinuationByte(c) && !characters.empty())
            characters.back() += c;
        else
            characters.emplace_back(1, c);
    }
    return characters;
}

// The part count of a concatenated message is one octet of its header: a larger stored count is not
// from a modem, and it must not make the journal write millions of markers.
constexpr std::int64_t kMostParts = 255;

} // namespace

std::size_t CharacterCount(const std::string& text) {
    std::size_t count = 0;
    for (const char c : text)
        count += IsContinuationByte(c) ? 0 : 1;
    return count;
}

std::string StartTimeForDisplay(const std::string& stored) {
    const std::vector<std::string> c = Characters(stored);
    if (c.size() != 19)
        return stored;
    // Characters 9-10, ".", 6-7, ".", 1-4, " ", 12-19 (counted from 1).
    std::string shown = c[8] + c[9] + "." + c[5] + c[6] + "." + c[0] + c[1] + c[2] + c[3] + " ";
    for (std::size_t i = 11; i < 19; ++i)
        shown += c[i];
    return shown;
}

std::string JournalTimeText(std::optional<TDateTime> value) {
    return value ? FormatDisplayDateTime(*value) : std::string();
}

std::string JournalTimeTextOrEmpty(std::optional<TDateTime> value) {
    return value && *value != 0 ? FormatDisplayDateTime(*value) : std::string();
}

bool StoredTimeToDisplay(const std::string& stored, std::string& shown) {
    // Positions of the digits of "YYYY-MM-DD HH:MM:SS" and the separators between them.
    static constexpr char kShape[] = "0000-00-00 00:00:00";
    if (stored.size() < 19)
        return false;
    for (std::size_t i = 0; i < 19; ++i) {
        const bool digit = stored[i] >= '0' && stored[i] <= '9';
        if (kShape[i] == '0' ? !digit : stored[i] != kShape[i])
            return false;
    }
    shown.assign(19, ' ');
    shown[0] = stored[8];
    shown[1] = stored[9];
    shown[2] = '.';
    shown[3] = stored[5];
    shown[4] = stored[6];
    shown[5] = '.';
    shown.replace(6, 4, stored, 0, 4);
    shown.replace(11, 8, stored, 11, 8);
    return true;
}

std::vector<std::string> KeepNonBlank(const std::vector<std::string>& values) {
    std::vector<std::string> kept;
    for (const auto& value : values)
        if (!TrimBlanks(value).empty())
            kept.push_back(value);
    return kept;
}

std::vector<std::string> KeepImeis(const std::vector<std::string>& values) {
    std::vector<std::string> kept;
    for (const auto& value : values)
        if (CharacterCount(TrimBlanks(value)) > 14)
            kept.push_back(value);
    return kept;
}

std::string MissingPartText(std::int64_t part, std::int64_t count) {
    return "[часть " + std::to_string(part) + " из " + std::to_string(count) + " не получена]";
}

std::string JoinWaitingParts(std::int64_t count, std::vector<WaitingPart> parts) {
    std::stable_sort(parts.begin(), parts.end(),
                     [](const WaitingPart& a, const WaitingPart& b) { return a.SMSNo < b.SMSNo; });
    const std::int64_t shownCount = std::min(count, kMostParts);
    std::string text;
    std::int64_t next = 1; // the first part number not yet accounted for
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const WaitingPart& part = parts[i];
        for (; next <= shownCount && next < part.SMSNo; ++next)
            text += MissingPartText(next, count);
        // A part received twice with the same text (another service-centre time) is shown once.
        bool repeated = false;
        for (std::size_t j = i; j > 0 && parts[j - 1].SMSNo == part.SMSNo; --j)
            repeated = repeated || parts[j - 1].TextSMS == part.TextSMS;
        if (!repeated)
            text += part.TextSMS;
        next = std::max(next, std::min(part.SMSNo, kMostParts) + 1);
    }
    for (; next <= shownCount; ++next)
        text += MissingPartText(next, count);
    return text;
}

} // namespace vexlor
